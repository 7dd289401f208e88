// One results-file reader on arbitrary file contents, against every fixed database: it either
// refuses the file or leaves an import that saves and loads again.
#pragma once

#include <cstring>

#include "fuzz/fuzz_support.h"
#include "import/import_rules.h"

inline void fuzzReader(const uint8_t* data, size_t size, void (*reader)(), bool asksForName) {
  enterScratchDirectory();
  writeScratchFile("RESULTS.TXT", data, size);
  for (const FixedDatabase& database : fixedDatabases()) {
    std::vector<const char*> answers;
    if (asksForName)
      answers.push_back("RESULTS.TXT");
    else
      std::strcpy(importFileName, "RESULTS.TXT");
    if (runOperation(&database.tables, answers, reader)) checkImportSaves(database.tables);
  }
}
