// MOX.DAT as line-oriented text (docs/moxdb.md): a dump that carries every byte the loader
// reads, and the reading of such a text back into the tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/quote_database.h"

// `db` as parseDatabase left it for a good file; `tail` the bytes after its last company block.
std::string databaseText(const QuoteDatabase& db, const std::vector<uint8_t>& tail);

struct TextError {
  int line = 0;  // 0 when the text as a whole is at fault
  std::string message;
};

// Fills `db` (window flags 0) and `tail` from the text, or says what is wrong and where.
bool readDatabaseText(const std::string& text, QuoteDatabase& db, std::vector<uint8_t>& tail,
                      TextError& error);
