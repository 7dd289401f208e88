// What the journal's holdings are worth at a session, by the valuation rule of the views: a
// holding without a close at the session is valued at its last close in the window (marked
// with that close's session), one never quoted in the window is outside the total.
#pragma once

#include <optional>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/portfolio/money.h"
#include "tools/moxdb/portfolio/portfolio.h"

// The close that values a position is the views' own (valuingClose).
using SessionClose = ValuingClose;

// The newest dated session's date; none without one.
std::optional<Date> newestSessionDate(const QuoteDatabase& db);

// The codes held at some time from the first dated session to the newest: those held at the
// first and those of the lines dated between; every code of the journal without dated sessions.
// A code sold out before the window is no part of any figure the views show.
std::vector<CompanyCode> codesHeldInWindow(const QuoteDatabase& db,
                                           const std::vector<JournalEntry>& entries);

// The company a position names, as the portfolio file names it; -1 when the database lacks it.
int companyOf(const QuoteDatabase& db, const Position& position);

struct PositionWorth {
  bool priced = false;
  SessionClose close;
  Grosze value = 0;
};

struct HoldingsWorth {
  Grosze value = 0;  // the sum of the priced positions
  bool fits = true;  // false when an amount would not fit in 64 bits of grosze
};

// New shares per old of the splits of `code` that `ledger` has not applied yet, up to the newest
// session, in lowest terms: stored prices are adjusted for them, so a count before them is
// valued in today's units.
// None when the product does not fit.
struct ShareFactor {
  uint64_t numerator = 1, denominator = 1;
};
std::optional<ShareFactor> laterSplits(const QuoteDatabase& db,
                                       const std::vector<JournalEntry>& entries,
                                       const Ledger& ledger, const CompanyCode& code);

// The holdings of `ledger` (the entries applied through some date) at session `row`.
PositionWorth positionWorth(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                            const Ledger& ledger, const Position& position, int row, bool& fits);
HoldingsWorth holdingsWorth(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                            const Ledger& ledger, int row);

// The same with the splits `ledger` has not applied yet given, as a walk over the sessions keeps
// them: found at each session, they would cost a scan of the rest of the journal there.
using Splits = std::vector<const JournalEntry*>;
// The splits of `entries` up to the newest session, in order; and those of them after the
// entries `ledger` has applied.
Splits journalSplits(const QuoteDatabase& db, const std::vector<JournalEntry>& entries);
Splits splitsAhead(const Splits& splits, const std::vector<JournalEntry>& entries,
                   const Ledger& ledger);
PositionWorth positionWorth(const QuoteDatabase& db, const Splits& ahead, const Position& position,
                            int row, bool& fits);
HoldingsWorth holdingsWorth(const QuoteDatabase& db, const Splits& ahead, const Ledger& ledger,
                            int row);

// A position of `ledger` (the entries applied through some date) in the portfolio's form, so
// that a view of MERKASTO.PFL can value it by its own rules: its count in today's units (rounded
// down where sales before a reverse split leave a fraction) and its average cost (to the grosz)
// as the purchase price. None for a company the database lacks and a position sold out.
std::optional<Holding> portfolioHolding(const QuoteDatabase& db,
                                        const std::vector<JournalEntry>& entries,
                                        const Ledger& ledger, const Position& position);

// The journal's holdings after every entry dated on or before `date`, in the portfolio's form:
// one a position portfolioHolding gives. The entries are those of a journal read whole
// (readJournal), whose replay cannot fail.
std::vector<Holding> journalHoldingsAt(const QuoteDatabase& db,
                                       const std::vector<JournalEntry>& entries, Date date);
