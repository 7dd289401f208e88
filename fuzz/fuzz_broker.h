// One broker's reader on arbitrary bytes: a file it does not detect is left alone; one it reads
// is refused naming the file, or gives rows that each count once, hold a positive count and
// price, and make, under any code, lines the journal's own reader takes back.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/moxdb/brokers/broker_file.h"
#include "tools/moxdb/brokers/broker_import.h"

inline void brokerFuzzFailed(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void fuzzBroker(const char* broker, const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const BrokerReader* reader = nullptr;
  for (const BrokerReader& each : brokerReaders())
    if (std::strcmp(each.broker, broker) == 0) reader = &each;
  if (reader == nullptr) brokerFuzzFailed("no such broker");
  if (!reader->detects(bytes)) return;
  BrokerFile file;
  std::string problem;
  if (!reader->read(bytes, "b.csv", file, problem)) {
    if (problem.rfind("b.csv:", 0) != 0) brokerFuzzFailed("a refusal does not name the file");
    return;
  }
  size_t skipped = 0;
  for (int count : file.skipped) skipped += static_cast<size_t>(count);
  if (static_cast<size_t>(file.rowsRead) != file.rows.size() + skipped)
    brokerFuzzFailed("a row is neither kept nor counted as skipped");
  std::vector<ImportLine> lines;
  for (const BrokerRow& row : file.rows) {
    if (row.count == 0 || row.price.significand <= 0 || row.fee < 0)
      brokerFuzzFailed("a row without shares, price or with a negative fee");
    if (row.kind != EntryKind::buy && row.kind != EntryKind::sale)
      brokerFuzzFailed("a trade table gave a row that is no trade");
    // The import refuses a price finer than the journal's four places before it merges.
    if (row.price.exponent < -4) continue;
    ImportLine line;
    line.row = &row;
    line.code = "ALFA";
    line.remarks = file.broker + " " + row.id;
    line.account = file.broker;
    lines.push_back(line);
  }
  MergedJournal merged;
  if (!mergeIntoJournal("", {}, lines, 1, "j.csv", merged, problem))
    brokerFuzzFailed("an empty journal refused the lines");
  std::vector<JournalEntry> entries;
  if (!parseJournal(merged.text, "j.csv", entries, problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    brokerFuzzFailed("the journal's reader refuses what the import writes");
  }
  if (entries.size() != lines.size()) brokerFuzzFailed("a line was lost on the way");
}
