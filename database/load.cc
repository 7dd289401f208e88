#include "database/format.h"
#include "database/quote_database.h"
#include "platform/console.h"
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

namespace {
void sayWaiting() {
  consolePrint("\n\n Baza jest uzywana przez inny program, czekam... \n");
  consoleFlush();
}
}  // namespace

void loadDatabase() {
  // Held until the run ends: whichever choice follows, no other run may save in between.
  if (!lockDatabaseFolder("MOX.DAT", sayWaiting))
    failRun("\n\n Nie moge otworzyc pliku MOX.DAT \n");
  DatabaseCheck check;
  LoadStatus status = readDatabase("MOX.DAT", quoteDatabase, check);
  if (status == LoadStatus::cannotOpen) failRun("\n\n Nie moge otworzyc pliku MOX.DAT \n");
  consolePrint("\nWczytywanie danych z pliku MOX.DAT ...czekaj cierpliwie");
  if (check.damage == DatabaseDamage::tooManyCompanies) {
    consolePrint("\n Liczba spolek w pliku MOX.DAT wynosi %4d", static_cast<int>(check.value));
    consolePrint("\n Maksymalna dopuszczalna liczba dla tej wersji programu");
    failRun("\n nie moze przekroczyc %d", MAX_COMPANIES);
  }
  if (status != LoadStatus::ok) failRun("\n\n Plik MOX.DAT jest uszkodzony \n");
}
