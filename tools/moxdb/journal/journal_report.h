// The report's part of the journal, as data the page lays out: the returns beside WIG, the
// year's realized gains and dividends, and the open lots.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/pictures/text_table.h"

struct JournalReport {
  std::string path;  // the journal's
  int year = 0;
  TextTable returns;  // empty without two dated sessions
  TextTable gains;    // the year's amounts, then its dividends
  TextTable lots;     // one row an open lot, oldest first within each code
};

// None without a journal (no --journal and no transakcje.csv beside the database); false with
// `problem` set for a journal that cannot be read or has a bad line.
bool journalReport(const Arguments& arguments, const QuoteDatabase& db,
                   std::optional<JournalReport>& report, std::string& problem);
