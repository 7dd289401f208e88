// What the fuzz targets share: a few fixed databases, a scratch directory for the input file, and
// running one operation of the program until it returns or ends the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "database/quote_database.h"

// Databases with 0, 1, 3 and 300 stored sessions (the last with a moved window and companies
// that start late), all with the codes of the test fixtures: ALFA, BOREX, ZETA, DROMAR, EKOPOL,
// BETAGAMMAX, KORONA, WEKTORPLUS, MOSTPOL-, MOSTPOL-A and OMEGA.
struct FixedDatabase {
  std::string bytes;
  QuoteDatabase tables;  // as loaded, copied in before each operation
};
const std::vector<FixedDatabase>& fixedDatabases();

// Makes a fresh scratch directory the working directory, once per process.
void enterScratchDirectory();
void writeScratchFile(const char* name, const uint8_t* data, size_t size);

// Puts `start` (unless null) into the one QuoteDatabase, resets the run's flags, and runs
// `operation` with `answers` as the typed input. False when the operation ended the run (always
// with status 1) instead of returning.
bool runOperation(const QuoteDatabase* start, std::vector<const char*> answers,
                  void (*operation)());

// After an import returned: the database as the save writes it loads again, with the window
// advanced by one session and the incoming row as its newest session.
void checkImportSaves(const QuoteDatabase& start);
