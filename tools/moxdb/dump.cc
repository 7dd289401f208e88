// moxdb dump: a database as text, every byte the loader reads.
#include "database/format.h"
#include "tools/moxdb/damage.h"
#include "tools/moxdb/database_text.h"
#include "tools/moxdb/moxdb.h"
#include "tools/moxdb/output_file.h"

namespace {
QuoteDatabase fileDatabase;  // some 190 KB, too much for a stack
}

// Parses the file straight into fileDatabase and refuses a damaged one with a description, so the
// text is made only from a database that parsed without damage. Without an argument it reads
// MOX.DAT in the current folder.
int runDump(const std::vector<std::string>& words) {
  Arguments arguments;
  std::string problem;
  if (!parseArguments(words, {}, {}, arguments, problem)) return usageError("dump", problem);
  if (arguments.positional.size() > 1) return usageError("dump", "za duzo argumentow");
  const std::string path = arguments.positional.empty() ? "MOX.DAT" : arguments.positional[0];

  std::vector<uint8_t> bytes;
  if (!readInputFile(path, INPUT_LIMIT, bytes, problem)) return fail(problem);
  DatabaseCheck check = parseDatabase(bytes.data(), bytes.size(), fileDatabase);
  if (check.damage != DatabaseDamage::none)
    return fail(stringFormat("%s: uszkodzony: %s", path.c_str(),
                             describeDamage(check, fileDatabase, bytes.size()).c_str()));
  // The bytes past what the parser used go into the text as well: a file of 1000 bytes with 990
  // used has a tail of 10.
  std::vector<uint8_t> tail(bytes.begin() + static_cast<long>(check.used), bytes.end());
  if (!writeOutput("", databaseText(fileDatabase, tail), problem)) return fail(problem);
  return STATUS_OK;
}
