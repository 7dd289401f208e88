/*
 * Takes the folder's lock, reads the current database file into quoteDatabase, and later writes
 * that state to a new file and rotates the files. The order matters: loadDatabase comes before any
 * use of the data, and saveDatabase before rotateDatabaseFiles, which puts the written file in the
 * current one's place.
 */
#include "shell/database_run.h"

#include "database/format.h"
#include "database/quote_database.h"
#include "platform/console.h"
#include "platform/files.h"

namespace {
void sayWaiting() {
  consolePrint("\n\n Baza jest uzywana przez inny program, czekam... \n");
  // Flushed at once, since the notice could otherwise sit in a buffer for as long as the wait
  // lasts.
  consoleFlush();
}
}  // namespace

void loadDatabase() {
  // Held until the run ends: whichever choice follows, no other run may save in between.
  if (!lockDatabaseFolder(PROGRAM_FILES.current, sayWaiting))
    failRun("\n\n Nie moge otworzyc pliku MOX.DAT \n");
  DatabaseCheck check;
  LoadStatus status = readDatabase(PROGRAM_FILES.current, quoteDatabase, check);
  if (status == LoadStatus::cannotOpen) failRun("\n\n Nie moge otworzyc pliku MOX.DAT \n");
  consolePrint("\nWczytywanie danych z pliku MOX.DAT ...czekaj cierpliwie");
  // Tested ahead of the general status, so that too many companies are reported with their number
  // and not as a damaged file.
  if (check.damage == DatabaseDamage::tooManyCompanies) {
    consolePrint("\n Liczba spolek w pliku MOX.DAT wynosi %4d", static_cast<int>(check.value));
    consolePrint("\n Maksymalna dopuszczalna liczba dla tej wersji programu");
    failRun("\n nie moze przekroczyc %d", MAX_COMPANIES);
  }
  if (status != LoadStatus::ok) failRun("\n\n Plik MOX.DAT jest uszkodzony \n");
}

void saveDatabase() {
  SaveStatus status = writeNewDatabase(PROGRAM_FILES, quoteDatabase);
  if (status == SaveStatus::cannotCreate) failRun("\n\n Nie moge utworzyc pliku MOX.NEW \n");
  if (status != SaveStatus::ok) failRun("\n\n Blad zapisu pliku MOX.NEW \n");
}

void rotateDatabaseFiles() {
  if (rotateDatabase(PROGRAM_FILES) != SaveStatus::ok)
    failRun("\n\n Nie moge zmienic nazwy pliku MOX.NEW na MOX.DAT \n");
}
