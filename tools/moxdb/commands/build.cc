// moxdb build: a database from its text form; only a file the program will load is written.
#include <cstdio>

#include "database/format.h"
#include "database/quote_database.h"
#include "platform/files.h"
#include "tools/moxdb/commands/handlers.h"
#include "tools/moxdb/common/bounded_input.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/damage.h"
#include "tools/moxdb/common/database_change.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/run_databases.h"
#include "tools/moxdb/text_form/database_text.h"

namespace {

QuoteDatabase& textDatabase = runDatabase(DatabaseSlot::first);
QuoteDatabase& fileDatabase = runDatabase(DatabaseSlot::second);
uint8_t fileImage[MAX_DATABASE_BYTES];

std::string existsMessage(const std::string& path) {
  return stringFormat("plik %s juz istnieje; --force go zastapi", path.c_str());
}

std::string notRegularMessage(const std::string& path) {
  return stringFormat("%s nie jest zwyklym plikiem; --force zastepuje tylko zwykle pliki",
                      path.c_str());
}

}  // namespace

int runBuild(const Arguments& arguments) {
  std::string problem;
  const std::string& textPath = arguments.positional[0];
  const std::string& outPath = arguments.positional[1];
  const bool force = arguments.has("--force");

  DatabaseChange change = changeOf(outPath);
  if (!lockFolderOf(outPath, problem)) return fail(problem);
  change.existed = fileExists(outPath.c_str());
  if (!force && change.existed) return fail(existsMessage(outPath));
  if (existsButIsNotRegular(outPath.c_str())) return fail(notRegularMessage(outPath));
  std::vector<uint8_t> textBytes;
  if (!readInputFile(textPath, INPUT_LIMIT, textBytes, problem)) return fail(problem);
  // The save removes these two before it writes them, and a text kept there would be lost.
  if (auto own = savedOverReadFile(change, {"", {{textPath, "tekstu"}}}))
    return fail(stringFormat("tekst %s to plik %s, ktory zapis bazy usuwa; zmien nazwe tekstu",
                             textPath.c_str(), own->c_str()));
  std::vector<uint8_t> tail;
  TextError error;
  if (!readDatabaseText(std::string(textBytes.begin(), textBytes.end()), textDatabase, tail,
                        error)) {
    if (error.line > 0)
      return fail(stringFormat("%s:%d: %s", textPath.c_str(), error.line, error.message.c_str()));
    return fail(stringFormat("%s: %s", textPath.c_str(), error.message.c_str()));
  }

  size_t size = serializeDatabase(textDatabase, fileImage);
  std::vector<uint8_t> image(fileImage, fileImage + size);
  image.insert(image.end(), tail.begin(), tail.end());
  // Whatever the text says, only a file the program will load leaves this tool.
  DatabaseCheck result = parseDatabase(image.data(), image.size(), fileDatabase);
  if (result.damage != DatabaseDamage::none)
    return fail(stringFormat("%s: wynik nie przeszedlby kontroli: %s", textPath.c_str(),
                             describeDamage(result, fileDatabase, image.size()).c_str()));

  // Through the save and rotation of every change: a replaced file is left as the backup.
  if (!saveChangedFile(change, image, problem)) return fail(problem);
  std::printf("Utworzony zostal plik %s: %s, %s\n", outPath.c_str(),
              counted(textDatabase.companyCount, "spolka", "spolki", "spolek").c_str(),
              counted(textDatabase.sessionCount, "sesja", "sesje", "sesji").c_str());
  if (change.existed) std::printf("Poprzednia baza: %s\n", change.backup.c_str());
  return STATUS_OK;
}
