#include "reports/export.h"

#include <cstring>

#include "database/quote_database.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "reports/typed_number.h"

namespace {

TextOutput exportFile;
char exportFileName[MAX_FILE_NAME + 1];

// A run that does not save leaves the database files as they were, so none of them may be
// truncated by a typing slip, whichever path or link names it.
bool namesDatabaseFile(const char* name) {
  for (const char* file : {PROGRAM_FILES.current, PROGRAM_FILES.backup, PROGRAM_FILES.fresh})
    if (leadsToFile(name, file)) return true;
  return false;
}

// The file is opened before the session is asked for, so it exists even if no answer comes.
void openExportFile() {
  consolePrint("\n\nPodaj nazwe pliku do kt\xA2rego beda wpisywane kursy : ");
  const char* name;
  if (!readFileName(MAX_FILE_NAME, &name) || namesDatabaseFile(name) ||
      !openTextOutput(exportFile, name))
    failRun("\n\n Nie moge otworzyc pliku %s \n", terminalSafe(name));
  std::strcpy(exportFileName, name);
}

// The first session to write; with no stored session no answer is in range.
int askFirstSession() {
  const int first = sessionNumber(quoteDatabase, 0);
  const int last = sessionNumber(quoteDatabase, quoteDatabase.sessionCount - 1);
  for (;;) {
    consolePrint("\nBaza zawiera sesje o numerach od %d do %d", first, last);
    consolePrint("\nPodaj numer sesji od kt\xA2rej chcesz zaczac wypisywanie : ");
    int session = typedNumber(readToken());
    if (session >= first && session <= last) return session;
  }
}

void writeTable(int firstRow) {
  const QuoteDatabase& db = quoteDatabase;
  textPrint(exportFile, "\tWIG");
  for (int c = 0; c < db.companyCount; ++c)
    textPrint(exportFile, "\t%s", db.companyCodes[c].data());
  textPrint(exportFile, "\n");
  for (int row = firstRow; row < db.sessionCount; ++row) {
    textPrint(exportFile, "%d", sessionNumber(db, row));
    textPrintFixed(exportFile, "\t", static_cast<double>(db.wigTable[row]), 1);
    for (int c = 0; c < db.companyCount; ++c)
      textPrintFixed(exportFile, "\t", static_cast<double>(db.priceTable[c][row]), 1);
    textPrint(exportFile, "\n");
  }
}

}  // namespace

void exportPrices() {
  openExportFile();
  const int session = askFirstSession();
  writeTable(session - quoteDatabase.droppedCount - 1);
  if (!closeTextOutput(exportFile))
    failRun("\n\n Blad zapisu pliku %s \n", terminalSafe(exportFileName));
}
