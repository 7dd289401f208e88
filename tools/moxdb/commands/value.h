// The table of moxdb value, as rows, for the terminal and for the report page.
#pragma once

#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/pictures/text_table.h"
#include "tools/moxdb/portfolio/portfolio.h"

// The heading, one row per holding and the totals ("Razem") last, of the holdings as
// valueHoldings valued them at the newest session; a holding valued at an earlier close is
// marked with its date ("kurs z 2026-12-18"), one without any close "brak kursu".
TextTable valueTable(const QuoteDatabase& db, const std::vector<Holding>& holdings,
                     const Valuation& valuation);

// The advice value gives on the valued holdings (each one without a close at the newest
// session), for standard error and for the report's page; `portfolio` names the file.
std::vector<PortfolioProblem> unpricedProblems(const std::string& portfolio,
                                               const QuoteDatabase& db,
                                               const std::vector<Holding>& holdings,
                                               const Valuation& valuation);

// The same advice printed, by the views over the window: a holding without a close up to the
// newest session has none in the window and is outside every total there.
void printUnpriced(const std::string& portfolio, const QuoteDatabase& db,
                   const std::vector<Holding>& holdings);
