#include "database/format.h"
#include "database/quote_database.h"
#include "platform/console.h"
#include "platform/files.h"

namespace {
uint8_t fileBytes[MAX_DATABASE_BYTES];
}

void loadDatabase() {
  size_t size = 0;
  FileStatus status = readFilePrefix("MOX.DAT", fileBytes, sizeof fileBytes, &size);
  if (status == FileStatus::cannotOpen) failRun("\n\n Nie moge otworzyc pliku MOX.DAT \n");
  consolePrint("\nWczytywanie danych z pliku MOX.DAT ...czekaj cierpliwie");
  if (status != FileStatus::ok) failRun("\n\n Plik MOX.DAT jest uszkodzony \n");

  DatabaseCheck check = parseDatabase(fileBytes, size, quoteDatabase);
  if (check.damage == DatabaseDamage::tooManyCompanies) {
    consolePrint("\n Liczba spolek w pliku MOX.DAT wynosi %4d", static_cast<int>(check.value));
    consolePrint("\n Maksymalna dopuszczalna liczba dla tej wersji programu");
    failRun("\n nie moze przekroczyc %d", MAX_COMPANIES);
  }
  if (check.damage != DatabaseDamage::none) failRun("\n\n Plik MOX.DAT jest uszkodzony \n");
}
