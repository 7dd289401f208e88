// The table of moxdb value, as rows, for the terminal and for the report page.
#pragma once

#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/portfolio.h"
#include "tools/moxdb/text_table.h"

// The heading, one row per holding and the totals ("Razem") last, of the holdings as
// valueHoldings valued them at the newest session (MissingPrice::leftOut).
TextTable valueTable(const QuoteDatabase& db, const std::vector<Holding>& holdings,
                     const Valuation& valuation);
