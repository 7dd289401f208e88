// One reader of a broker's trades or cash history on arbitrary bytes: a file it does not detect
// is left alone; one it reads is refused naming the file, or gives rows that each count once (a
// dividend and its withheld tax as one), trades with a positive count and price and dividends
// with cash, all making, under any code, lines the journal's own reader takes back.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/moxdb/brokers/broker_file.h"
#include "tools/moxdb/brokers/broker_import.h"

inline void readerFuzzFailed(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void fuzzBrokerReader(const BrokerReader& reader, const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!reader.detects(bytes)) return;
  BrokerFile file;
  std::string problem;
  if (!reader.read(bytes, "b.csv", file, problem)) {
    if (problem.find("b.csv") == std::string::npos)
      readerFuzzFailed("a refusal does not name the file");
    return;
  }
  size_t skipped = 0;
  for (int count : file.skipped) skipped += static_cast<size_t>(count);
  if (static_cast<size_t>(file.rowsRead) != file.rows.size() + skipped)
    readerFuzzFailed("a row is neither kept nor counted as skipped");
  std::vector<ImportLine> lines;
  for (const BrokerRow& row : file.rows) {
    if (row.kind == EntryKind::dividend) {
      if (row.count != 0 || row.cash <= 0) readerFuzzFailed("a dividend without its cash");
    } else if (row.kind == EntryKind::buy || row.kind == EntryKind::sale) {
      if (row.count == 0 || row.price.significand <= 0 || row.fee < 0)
        readerFuzzFailed("a trade without shares, price or with a negative fee");
    } else {
      readerFuzzFailed("a row that is neither a trade nor a dividend");
    }
    // The import refuses a price finer than the journal's four places before it merges.
    if (row.price.exponent < -4) continue;
    ImportLine line;
    line.row = &row;
    line.code = "ALFA";
    line.remarks = file.broker + " " + row.id + (row.remarks.empty() ? "" : " " + row.remarks);
    line.account = file.broker;
    lines.push_back(line);
  }
  MergedJournal merged;
  if (!mergeIntoJournal("", {}, lines, 1, "j.csv", merged, problem))
    readerFuzzFailed("an empty journal refused the lines");
  std::vector<JournalEntry> entries;
  if (!parseJournal(merged.text, "j.csv", entries, problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    readerFuzzFailed("the journal's reader refuses what the import writes");
  }
  if (entries.size() != lines.size()) readerFuzzFailed("a line was lost on the way");
}
