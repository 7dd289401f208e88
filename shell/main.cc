// The run: load the database, show the menu, carry out one choice, save after a change, end.
#include "database/quote_database.h"
#include "import/import_rules.h"
#include "import/king.h"
#include "import/teletext.h"
#include "platform/console.h"
#include "reports/export.h"
#include "reports/portfolio.h"
#include "reports/split.h"

namespace {

int16_t showMenu() {
  int16_t choice = -1;
  consolePrint("\n\n        MERKASTO  1.3.4  demo");
  consolePrint("\n        =====================\n");
  while (choice == -1) {
    consolePrint("\n");
    consolePrint("\n   1 :  Wczytanie nowej sesji - format KING");
    consolePrint("\n   2 :  Wczytanie nowej sesji - telegazeta");
    consolePrint("\n   3 :  Wprowadzenie splitu");
    consolePrint("\n   4 :  Export wynikow");
    consolePrint("\n   5 :  Wartosc portfela akcji");
    consolePrint("\n\n   0 :  Zakonczenie pracy");
    consolePrint("\n\n        wybierz opcje : ");
    int key = readKeyWithEcho();
    if (key >= '0' && key <= '5') choice = static_cast<int16_t>(key - '0');
  }
  return choice;
}

[[noreturn]] void saveAndEnd() {
  saveDatabase();
  rotateDatabaseFiles();
  consolePrint("\n\nUtworzony zostal nowy plik MOX.DAT\n");
  endRun(0);
}

}  // namespace

int main() {
  consoleStart();
  nameAlreadyGiven = 0;
  quoteDatabase.hasIncoming = 0;
  quoteDatabase.dropOldest = 0;
  loadDatabase();
  clearScreen();
  switch (showMenu()) {
    case 0:
      clearScreen();
      endRun(0);
    case 1:
      clearScreen();
      importKingFile();
      saveAndEnd();
    case 2:
      clearScreen();
      importTeletext();
      saveAndEnd();
    case 3:
      clearScreen();
      recordSplit();
      saveAndEnd();
    case 4:
      exportPrices();
      endRun(0);
    default:
      clearScreen();
      valuePortfolio();
      endRun(0);
  }
}
