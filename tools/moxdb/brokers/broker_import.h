// A broker's rows made journal lines: each share's name turned into a database code, the lines
// the journal already holds left out, the rest placed among the journal's own lines in its
// date order, and the whole checked by the journal's own reader before anything is written.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/brokers/broker_file.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/readers/name_map.h"

// The code of a row's share: the name itself when the database holds a company of that code
// (a ticker's ".PL" left out), else the map's by ISIN, then by name; nullopt when none says.
std::optional<std::string> codeOfShare(const BrokerRow& row, const QuoteDatabase* db,
                                       const NameMap& map);

// A row as the journal line it becomes.
struct ImportLine {
  const BrokerRow* row = nullptr;
  std::string code;     // as the journal writes it: '_' for a blank
  std::string remarks;  // Uwagi: the broker, its id, the row's own remarks
  std::string account;  // Rachunek
  size_t file = 0;      // which of the imported files
};

// The journal's lines and the new ones merged.
struct MergedJournal {
  std::string text;
  std::vector<const ImportLine*> added;      // in date order
  std::vector<size_t> addedOf, duplicateOf;  // by file
};

// Merges `lines` into the journal `existing` (its bytes, empty when the file is absent, and its
// entries as parseJournal read them). A line is already there when the journal holds one of the
// same date and time, kind, code, count, price, fee and remarks, counted: the journal's two equal
// lines stand for two equal fills. False with `problem` set when the journal's header lacks a
// column the lines need.
bool mergeIntoJournal(std::string_view existing, const std::vector<JournalEntry>& entries,
                      std::vector<ImportLine>& lines, size_t files, const std::string& path,
                      MergedJournal& merged, std::string& problem);

// The text of one journal line in the columns of a new journal (for --dry-run).
std::string journalLineText(const ImportLine& line);
// The header of a journal this import creates.
extern const char* const NEW_JOURNAL_HEADER;

// The codes that some sale or delivery of `entries` takes more of than the account holds: a
// right received free (mBank's "-PP" lines) sold with no line that brought it in. Each once,
// as "CODE (rachunek R, DATE: sprzedaz N, posiadane M)".
std::vector<std::string> soldWithoutHolding(const std::vector<JournalEntry>& entries);
