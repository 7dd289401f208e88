// The figure tables of moxdb history, as rows, for the terminal and for the report page.
#pragma once

#include "database/quote_database.h"
#include "tools/moxdb/pictures/text_table.h"
#include "tools/moxdb/portfolio/portfolio_history.h"

// The returns over RETURN_REACHES for the portfolio (time-weighted with a journal) and WIG side
// by side, and their difference.
TextTable returnsTable(const QuoteDatabase& db, const PortfolioHistory& history,
                       const Amounts& wig);
// The largest fall from a peak and the best and the worst session of each; `portfolio` is
// returnAmounts of `history`.
TextTable movesTable(const QuoteDatabase& db, const PortfolioHistory& history,
                     const Amounts& portfolio, const Amounts& wig);
