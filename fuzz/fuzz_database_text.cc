// moxdb's text form of a database on arbitrary input, read both as a text and as a file:
// - a text that reads gives tables whose dump reads back to the same tables and tail, and
//   whose file, when the loader accepts it (build writes only such), dumps to the same text;
// - a text refused is refused with a reason and a line of the text;
// - a file that the loader accepts dumps to a text that builds it again byte for byte.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/format.h"
#include "tools/moxdb/text_form/database_text.h"

namespace {

QuoteDatabase fromText, readBack, fromFile;
uint8_t image[MAX_DATABASE_BYTES];

[[noreturn]] void fail(const char* what, const TextError* error = nullptr) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  if (error != nullptr) std::fprintf(stderr, "line %d: %s\n", error->line, error->message.c_str());
  std::abort();
}

// What build writes for the tables: the save's layout, then the tail.
std::vector<uint8_t> fileOf(const QuoteDatabase& db, const std::vector<uint8_t>& tail) {
  std::vector<uint8_t> bytes(image, image + serializeDatabase(db, image));
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

std::vector<uint8_t> tailOf(const std::vector<uint8_t>& file, const DatabaseCheck& check) {
  return std::vector<uint8_t>(file.begin() + static_cast<long>(check.used), file.end());
}

// Reads `text`, which a dump wrote, back into `readBack`.
std::vector<uint8_t> readDump(const std::string& text) {
  std::vector<uint8_t> tail;
  TextError error;
  if (!readDatabaseText(text, readBack, tail, error)) fail("a dump is refused", &error);
  return tail;
}

void checkText(const std::string& text) {
  std::vector<uint8_t> tail;
  TextError error;
  if (!readDatabaseText(text, fromText, tail, error)) {
    size_t lines = 1;
    for (char ch : text) lines += ch == '\n';
    if (error.message.empty()) fail("a text is refused without a reason");
    if (error.line < 0 || static_cast<size_t>(error.line) > lines)
      fail("a text is refused at a line it does not have", &error);
    return;
  }
  const std::string dump = databaseText(fromText, tail);
  if (readDump(dump) != tail || std::memcmp(&readBack, &fromText, sizeof readBack) != 0)
    fail("the dump of a text's tables reads back to other tables");

  const std::vector<uint8_t> file = fileOf(fromText, tail);
  const DatabaseCheck built = parseDatabase(file.data(), file.size(), fromFile);
  if (built.damage != DatabaseDamage::none) return;
  if (databaseText(fromFile, tailOf(file, built)) != dump)
    fail("the file built from a text dumps to another text");
}

void checkFile(const uint8_t* data, size_t size) {
  const DatabaseCheck check = parseDatabase(data, size, fromFile);
  if (check.damage != DatabaseDamage::none) return;
  const std::vector<uint8_t> file(data, data + size);
  const std::vector<uint8_t> tail = readDump(databaseText(fromFile, tailOf(file, check)));
  if (fileOf(readBack, tail) != file) fail("dump then build does not give the file back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkText(std::string(data, data + size));
  checkFile(data, size);
  return 0;
}
