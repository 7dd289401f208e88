// The report's part of the journal, as data the page lays out: the returns beside WIG, the
// year's realized gains and dividends, and the open lots.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/journal/journal_source.h"
#include "tools/moxdb/journal/returns.h"
#include "tools/moxdb/pictures/text_table.h"

struct JournalReport {
  std::string path;  // the journal's
  int year = 0;
  TextTable returns;  // empty without two dated sessions
  TextTable gains;    // the year's amounts, then its dividends
  TextTable lots;     // one row an open lot, oldest first within each code
};

// The journal's part of the report on `year`; none when its amounts at the database's prices do
// not fit. `window`: the walk over the dated sessions the view made already, when it did.
std::optional<JournalReport> journalReport(const QuoteDatabase& db, const Journal& journal,
                                           int year, const WalkedSessions* window = nullptr);
