// moxdb check: whether the program will load a database, and if not, why.
#include <cstdio>

#include "database/format.h"
#include "tools/moxdb/damage.h"
#include "tools/moxdb/moxdb.h"

namespace {
QuoteDatabase fileDatabase;  // some 190 KB, too much for a stack
}

int runCheck(const std::vector<std::string>& words) {
  Arguments arguments;
  std::string problem;
  if (!parseArguments(words, {}, {}, arguments, problem)) return usageError("check", problem);
  if (arguments.positional.size() > 1) return usageError("check", "za duzo argumentow");
  const std::string path = arguments.positional.empty() ? "MOX.DAT" : arguments.positional[0];

  std::vector<uint8_t> bytes;
  if (!readInputFile(path, INPUT_LIMIT, bytes, problem)) return fail(problem);
  DatabaseCheck result = parseDatabase(bytes.data(), bytes.size(), fileDatabase);
  if (result.damage != DatabaseDamage::none) {
    std::printf("%s: uszkodzony: %s\n", path.c_str(),
                describeDamage(result, fileDatabase, bytes.size()).c_str());
    return STATUS_FAILED;
  }
  const QuoteDatabase& db = fileDatabase;
  std::printf("%s: poprawny: %d spolek, %d sesji", path.c_str(), db.companyCount, db.sessionCount);
  // Numbers continue past the sessions already dropped from the front: with droppedCount 20 and
  // sessionCount 100 this prints 21..120. With no sessions it would print a backward range such as
  // 1..0, so that case is left out.
  if (db.sessionCount > 0)
    std::printf(" (numery %d..%d)", db.droppedCount + 1, db.droppedCount + db.sessionCount);
  // Both values are unsigned, so the subtraction relies on the parse above having accepted these
  // bytes; before that test it could wrap to a huge number. A 1000-byte file whose database takes
  // 990 reports 10 extra bytes and still counts as correct.
  size_t extra = bytes.size() - databaseLength(db);
  if (extra > 0) std::printf(", %zu bajtow za danymi (program je pomija)", extra);
  std::printf("\n");
  return STATUS_OK;
}
