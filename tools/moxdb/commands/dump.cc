// moxdb dump: a database as text, every byte the loader reads.
#include "database/format.h"
#include "database/quote_database.h"
#include "tools/moxdb/commands/handlers.h"
#include "tools/moxdb/common/bounded_input.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/damage.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/run_databases.h"
#include "tools/moxdb/text_form/database_text.h"

namespace {
// A reference to the first database slot rather than a copy: runDump parses into it and then
// prints from the same object.
QuoteDatabase& fileDatabase = runDatabase(DatabaseSlot::first);
}

int runDump(const Arguments& arguments) {
  const std::string path = arguments.operand(0);
  std::string problem;

  std::vector<uint8_t> bytes;
  if (!readInputFile(path, INPUT_LIMIT, bytes, problem)) return fail(problem);
  DatabaseCheck check = parseDatabase(bytes.data(), bytes.size(), fileDatabase);
  // Damage ends the command before any text is written, so check.used below is read only after a
  // parse without damage.
  if (check.damage != DatabaseDamage::none)
    return fail(stringFormat("%s: uszkodzony: %s", path.c_str(),
                             describeDamage(check, fileDatabase, bytes.size()).c_str()));
  // What the parser did not consume becomes the tail: with 1000 bytes read and check.used at 990,
  // the last 10 go to databaseText; with all consumed, the tail is empty.
  std::vector<uint8_t> tail(bytes.begin() + static_cast<long>(check.used), bytes.end());
  if (!writeOutput("", databaseText(fileDatabase, tail), ReadFiles{path, {}}, problem))
    return fail(problem);
  return STATUS_OK;
}
