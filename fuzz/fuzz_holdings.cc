// The holding lines of moxdb value on arbitrary MERKASTO.PFL contents, against every fixed
// database. The program's valuation lists the holdings that moxdb's reading of the same pieces
// gives, with the same companies and counts, and ends the run at the same unknown code; the
// whole command then values the file, failing on such a code too.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_console.h"
#include "fuzz/fuzz_support.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "reports/holding_line.h"
#include "reports/portfolio.h"
#include "tools/moxdb/commands/commands.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/portfolio/holding_line.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// The program's valuation: a heading and a blank line, a line per holding that starts with its
// company's code and count, then the totals; or the run ends naming the first unknown code.
constexpr size_t HEADING_PRINTS = 2;
constexpr size_t TOTAL_PRINTS = 2;

// The start of what the program prints for each holding as moxdb reads the file, up to an
// unknown code's message.
std::vector<std::string> holdingsRead(const QuoteDatabase& db, bool& unknown) {
  InputFile file;
  if (!openInputFile(file, "MERKASTO.PFL")) fail("cannot read the input file");
  std::vector<std::string> prints;
  char piece[LINE_BUFFER_SIZE];
  int length;
  unknown = false;
  while (!unknown && (length = readTextLine(file, piece, LINE_BUFFER_SIZE)) > 0 &&
         startsHolding(piece, length)) {
    const HoldingLine holding = readHolding(piece, length);
    const int c = lastCompanyWithCode(db, holding.code.data());
    unknown = c < 0;
    prints.push_back(
        unknown ? stringFormat("\nSpolka %s nie znajduje sie w bazie", holding.code.data())
                : stringFormat("\n %s \t%5d \t", db.companyCodes[c].data(), holding.programCount));
  }
  closeInputFile(file);
  return prints;
}

// True when the file names a code the database does not hold.
bool compareWithProgram(const FixedDatabase& database) {
  bool unknown;
  const std::vector<std::string> expected = holdingsRead(database.tables, unknown);
  std::vector<std::string> transcript;
  consoleTranscript = &transcript;
  const bool returned = runOperation(&database.tables, {}, valuePortfolio);
  consoleTranscript = nullptr;

  if (returned == unknown) fail("the program and moxdb disagree on whether every code is known");
  if (transcript.size() != HEADING_PRINTS + expected.size() + (returned ? TOTAL_PRINTS : 0))
    fail("the program values another number of holdings");
  for (size_t i = 0; i < expected.size(); ++i)
    if (transcript[HEADING_PRINTS + i].compare(0, expected[i].size(), expected[i]) != 0)
      fail("the program reads a holding otherwise");
  return unknown;
}

// The command's tables and messages go to /dev/null; sanitizer reports, written straight to
// the descriptor, still reach standard error. (glibc's stdout and stderr are plain variables.)
int quietValue(const std::string& databasePath) {
  static FILE* nowhere = std::fopen("/dev/null", "w");
  if (nowhere == nullptr) fail("cannot open /dev/null");
  FILE* out = stdout;
  FILE* err = stderr;
  stdout = nowhere;
  stderr = nowhere;
  const int status = runCommand(*commandNamed("value"), {"--db", databasePath, "MERKASTO.PFL"});
  stdout = out;
  stderr = err;
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enterScratchDirectory();
  const std::vector<FixedDatabase>& databases = fixedDatabases();
  static bool written = false;
  for (size_t i = 0; !written && i < databases.size(); ++i) {
    const std::string name = "MOX" + std::to_string(i) + ".DAT";
    writeScratchFile(name.c_str(), reinterpret_cast<const uint8_t*>(databases[i].bytes.data()),
                     databases[i].bytes.size());
  }
  written = true;
  writeScratchFile("MERKASTO.PFL", data, size);

  for (size_t i = 0; i < databases.size(); ++i) {
    const bool unknown = compareWithProgram(databases[i]);
    const int status = quietValue("MOX" + std::to_string(i) + ".DAT");
    if (status != STATUS_OK && status != STATUS_FAILED) fail("value ends with a usage error");
    if (unknown && status != STATUS_FAILED) fail("value passes over an unknown code");
  }
  return 0;
}
