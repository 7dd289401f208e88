// The journal's holdings at the newest session as a table, as moxdb journal shows them and the
// report lays them out: per code the count, average cost, cost, value, unrealized gain, and the
// year's realized gains and dividends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/pictures/text_table.h"

// The average cost a share, to the grosz; "-" for none.
std::string averageCostText(const Position& position);

// `ledger` holds the entries applied through the newest session; the year's dividends are
// those among them. None when an amount does not fit.
std::optional<TextTable> journalHoldingsTable(const QuoteDatabase& db,
                                              const std::vector<JournalEntry>& entries,
                                              const Ledger& ledger, int year);
