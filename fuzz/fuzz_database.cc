// The database layout on arbitrary bytes: the parser never leaves its tables, a file it accepts
// is written back byte for byte, and the loader accepts exactly what the parser does.
#include <cstdlib>
#include <cstring>

#include "database/format.h"
#include "fuzz/fuzz_support.h"
#include "shell/database_run.h"

namespace {
QuoteDatabase parsed;
uint8_t written[MAX_DATABASE_BYTES];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DatabaseCheck check = parseDatabase(data, size, parsed);
  if (check.damage == DatabaseDamage::none) {
    size_t length = serializeDatabase(parsed, written);
    // Bytes after the last company block are ignored; everything before them must survive.
    if (length > size || std::memcmp(written, data, length) != 0) std::abort();
  }
  if (check.damage == DatabaseDamage::truncated && check.needed <= size) std::abort();

  enterScratchDirectory();
  writeScratchFile("MOX.DAT", data, size);
  bool loaded = runOperation(nullptr, {}, loadDatabase);
  // The loader reads at most the largest file the counts can describe.
  size_t prefix = size < MAX_DATABASE_BYTES ? size : MAX_DATABASE_BYTES;
  DatabaseCheck prefixCheck = parseDatabase(data, prefix, parsed);
  if (loaded != (prefixCheck.damage == DatabaseDamage::none)) std::abort();
  if (loaded && std::memcmp(&parsed, &quoteDatabase, sizeof parsed) != 0) std::abort();
  return 0;
}
