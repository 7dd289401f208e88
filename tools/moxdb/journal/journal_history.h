// The journal's holdings over every stored session, in the form history, chart --portfolio and
// the report draw: each session values the lots after every entry dated on or before it, as
// moxdb returns values them, and carries the session's time-weighted growth.
#pragma once

#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/returns.h"
#include "tools/moxdb/portfolio/portfolio_history.h"

// The returns count from the first dated session, where moxdb returns starts the window. A
// session whose label is no date keeps the holdings of the dated one before it and adds nothing
// to the chain. The entries are those of a journal read whole (readJournal). The codes the
// returns left out go to `leftOut` when given, and the walk over the dated sessions to `walked`,
// for the returns to share (journalReturns).
PortfolioHistory journalHistory(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                                std::vector<LeftOut>* leftOut = nullptr,
                                WalkedSessions* walked = nullptr);

// The growth of 100 from the history's start, as the chart of the returns draws it: the
// portfolio's by its time-weighted return, chained as returnsOver chains it, and WIG's by its
// change from the same session (from its first value when it has none there); no value before
// the start. The last values are 100 x (1 + the returns of the whole window).
std::vector<ChartSeries> growthLines(const PortfolioHistory& history, const std::string& portfolio,
                                     const std::string& wig);

// The points from `from` on, counted from it, at which the journal bought and sold: those of
// the lines dated after the dated session before and on or before the point's own.
struct TradePoints {
  std::vector<size_t> buys, sales;
};
TradePoints tradePoints(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                        const PortfolioHistory& history, size_t from);
