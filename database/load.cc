#include "database/format.h"
#include "database/quote_database.h"
#include "platform/files.h"

namespace {
uint8_t fileBytes[MAX_DATABASE_BYTES];
}  // namespace

// An unopenable file and a damaged one are told apart: the program prints its loading line
// between the two messages.
LoadStatus readDatabase(const char* path, QuoteDatabase& db, DatabaseCheck& check) {
  size_t fileSize = 0;
  FileStatus status = readFilePrefix(path, fileBytes, sizeof fileBytes, &fileSize);
  if (status == FileStatus::cannotOpen) return LoadStatus::cannotOpen;
  check = DatabaseCheck{};
  if (status != FileStatus::ok) {
    check.damage = DatabaseDamage::truncated;
    return LoadStatus::damaged;
  }
  check = parseDatabase(fileBytes, fileSize, db);
  return check.damage == DatabaseDamage::none ? LoadStatus::ok : LoadStatus::damaged;
}
