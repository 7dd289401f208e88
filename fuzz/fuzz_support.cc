/*
 * Sets up and judges a single operation of the program for the fuzz targets. A target enters the
 * scratch directory, writes its input there under a relative name and calls runOperation, which
 * works on the global quoteDatabase until the operation returns or jumps back through runEndJump.
 * checkImportSaves then reads that same global, so it must come before the next run. A failed
 * expectation aborts the process, which the fuzzer reports as a crash.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "database/format.h"
#include "database/quote_database.h"
#include "fuzz/fuzz_console.h"
#include "import/import_rules.h"
#include "mox_builder.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

MoxFile withCodes(int sessions, int16_t droppedCount) {
  static const char* const codes[] = {"ALFA",     "BOREX",      "ZETA",   "DROMAR",
                                      "EKOPOL",   "BETAGAMMAX", "KORONA", "WEKTORPLUS",
                                      "MOSTPOL-", "MOSTPOL-A",  "OMEGA"};
  constexpr int count = sizeof codes / sizeof codes[0];
  MoxFile file = sampleDatabase(count, sessions, droppedCount);
  for (int c = 0; c < count; ++c) file.companies[static_cast<size_t>(c)].code = codes[c];
  return file;
}

}  // namespace

const std::vector<FixedDatabase>& fixedDatabases() {
  static const std::vector<FixedDatabase> databases = [] {
    MoxFile empty = withCodes(0, 0);
    MoxFile one = withCodes(1, 0);

    MoxFile small = withCodes(3, 0);
    // Positions count from 1 and the span runs to the newest session: 3 - 3 + 1 = 1 here, and 3 -
    // 4 + 1 = 0 for the next company.
    small.companies[2].firstSession = 3;  // one stored value
    small.companies[2].sessionSpan = 1;
    small.companies[3].firstSession = 4;  // none yet
    small.companies[3].sessionSpan = 0;

    // With 12 sessions dropped, firstSession still counts within the window: 300 - 40 + 1 = 261,
    // and 301 gives a span of 0.
    MoxFile full = withCodes(MAX_SESSIONS, 12);
    full.companies[1].firstSession = 40;
    full.companies[1].sessionSpan = 261;
    full.companies[3].firstSession = 301;
    full.companies[3].sessionSpan = 0;

    std::vector<FixedDatabase> loaded(4);
    const MoxFile* files[] = {&empty, &one, &small, &full};
    for (size_t i = 0; i < loaded.size(); ++i) {
      // The bytes are kept beside the tables for targets that need the database as a file.
      loaded[i].bytes = files[i]->bytes();
      if (parseDatabase(reinterpret_cast<const uint8_t*>(loaded[i].bytes.data()),
                        loaded[i].bytes.size(), loaded[i].tables)
              .damage != DatabaseDamage::none)
        fail("a fixed database does not load");
    }
    return loaded;
  }();
  return databases;
}

void enterScratchDirectory() {
  static std::string path;
  if (!path.empty()) return;
  // Under TMPDIR, so that a run given a folder of its own (scripts/fuzz.sh gives one) keeps to
  // it; removed when libFuzzer ends the run through exit(), as it does when its time is up.
  const char* base = std::getenv("TMPDIR");
  // mkdtemp replaces the six X characters in place, so the pattern must be a writable string and
  // afterwards holds the real name.
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/merkasto-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0)
    fail("no scratch directory");
  // Set only once both calls have succeeded, since a non-empty path marks the directory as
  // entered.
  path = pattern;
  // The static path was constructed before this registration, so exit() runs the handler before
  // destroying it.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  });
}

void writeScratchFile(const char* name, const uint8_t* data, size_t size) {
  // Mode "wb" empties an existing file, so a short input keeps no tail of a longer one before it.
  FILE* file = std::fopen(name, "wb");
  if (file == nullptr) fail("cannot write the input file");
  if (size > 0 && std::fwrite(data, 1, size, file) != size) fail("short input file");
  std::fclose(file);
}

bool runOperation(const QuoteDatabase* start, std::vector<const char*> answers,
                  void (*operation)()) {
  // The whole structure is copied, so nothing an earlier run changed in the database carries over.
  // With a null start the tables stay as they are.
  if (start != nullptr) std::memcpy(&quoteDatabase, start, sizeof quoteDatabase);
  nameAlreadyGiven = 0;
  matchedCount = 0;
  setAnswers(answers.data(), answers.size());

  std::jmp_buf jump;
  // The jump buffer lives in this stack frame, so the pointer is cleared below before the function
  // returns.
  runEndJump = &jump;
  // A reader's file left open by a jump is closed when the next run opens one.
  bool returned = setjmp(jump) == 0;
  if (returned) operation();
  runEndJump = nullptr;
  if (!returned && runEndStatus != 1) fail("an operation ended the run with status 0");
  return returned;
}

// Compares the tables after the import with `before`, the database it started from. The incoming
// row must still hold its values after the window has advanced, because they are what the saved
// newest session is checked against.
void checkImportSaves(const QuoteDatabase& before) {
  static uint8_t saved[MAX_DATABASE_BYTES];
  static QuoteDatabase after;
  const QuoteDatabase& now = quoteDatabase;
  // A full window loses its oldest session: 300 sessions with 12 dropped become 300 with 13.
  // Otherwise the count grows, as from 3 to 4, and nothing is dropped.
  const bool full = before.sessionCount == MAX_SESSIONS;

  size_t size = serializeDatabase(now, saved);
  if (parseDatabase(saved, size, after).damage != DatabaseDamage::none)
    fail("the saved database does not load");
  if (after.sessionCount != (full ? MAX_SESSIONS : before.sessionCount + 1)) fail("session count");
  if (after.droppedCount != before.droppedCount + (full ? 1 : 0)) fail("dropped count");
  const int newest = after.sessionCount - 1;
  // Floats are compared by their bytes, so a NaN equals itself and a zero that changed sign is
  // noticed.
  if (std::memcmp(&after.wigTable[newest], &now.wigTable[INCOMING_ROW], sizeof(float)) != 0)
    fail("incoming index not saved as the newest session");
  if (after.sessionLabels[newest].bytes != now.sessionLabels[INCOMING_ROW].bytes)
    fail("incoming label not saved as the newest session");
  for (int c = 0; c < after.companyCount; ++c) {
    if (std::memcmp(&after.priceTable[c][newest], &now.priceTable[c][INCOMING_ROW],
                    sizeof(float)) != 0 ||
        std::memcmp(&after.secondTable[c][newest], &now.secondTable[c][INCOMING_ROW],
                    sizeof(float)) != 0 ||
        after.noteCodeTable[c][newest] != now.noteCodeTable[c][INCOMING_ROW] ||
        after.noteNumberTable[c][newest] != now.noteNumberTable[c][INCOMING_ROW])
      fail("incoming quote not saved as the newest session");
    if (after.noteCodeTable[c][newest] > 6) fail("note code outside 0 to 6");
    // The number is read from two digit columns, so 99 is the largest an import can store.
    if (after.noteNumberTable[c][newest] > 99) fail("note number outside 0 to 99");
  }
}
