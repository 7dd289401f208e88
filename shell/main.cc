// The run: load the database, show the menu, carry out one choice, save after a change, end.
#include <cstdio>
#include <cstring>

#include "database/quote_database.h"
#include "import/import_rules.h"
#include "import/king.h"
#include "import/teletext.h"
#include "platform/console.h"
#include "reports/export.h"
#include "reports/portfolio.h"
#include "reports/split.h"
#include "shell/database_run.h"

namespace {

// Prints the whole menu again until a key from '0' to '5' arrives, and returns that digit as a
// number. The value -1 stands for no choice yet, so it must stay outside the range of choices.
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

// The new file is written completely before any renaming: a failed save ends the run inside
// saveDatabase, and the rotation is not reached. As this does not return, its callers in the menu
// switch need no break.
[[noreturn]] void saveAndEnd() {
  saveDatabase();
  rotateDatabaseFiles();
  consolePrint("\n\nUtworzony zostal nowy plik MOX.DAT\n");
  endRun(0);
}

const char HELP_TEXT[] =
    "Uzycie: merkasto [--help | --version]\n"
    "\n"
    "Baza notowan spolek gieldy warszawskiej w pliku MOX.DAT w biezacym katalogu.\n"
    "Bez argumentow program wczytuje MOX.DAT, pokazuje menu, wykonuje jedna\n"
    "wybrana operacje i konczy prace:\n"
    "\n"
    "  1  wczytanie nowej sesji z pliku wynikow w formacie KING\n"
    "  2  wczytanie nowej sesji z telegazety\n"
    "  3  wprowadzenie splitu\n"
    "  4  eksport kursow do pliku tekstowego\n"
    "  5  wartosc portfela akcji z pliku MERKASTO.PFL\n"
    "  0  zakonczenie pracy\n"
    "\n"
    "Po zmianie (1-3) nowa baza jest w MOX.DAT, a poprzednia w MOX.OLD.\n"
    "\n"
    "Status: 0 gdy sie udalo, 1 po bledzie (z komunikatem), 2 przy zlym wywolaniu.\n"
    "Opis: man merkasto, man moxdb; dokumentacja w share/doc/merkasto.\n";

// Answers --help and --version before the terminal or any file is touched. Unbuffered streams,
// so that even this path allocates nothing.
int answerArguments(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // Reading argv[1] relies on the caller having checked that argc is above 1.
  const bool help = std::strcmp(argv[1], "--help") == 0;
  const bool version = std::strcmp(argv[1], "--version") == 0;
  if (argc == 2 && help) {
    return std::fputs(HELP_TEXT, stdout) == EOF ? 1 : 0;
  }
  if (argc == 2 && version) {
    return std::fputs("merkasto " MERKASTO_VERSION "\n", stdout) == EOF ? 1 : 0;
  }
  // A known option is wrong here only because something follows it, so argc is at least 3 and
  // argv[2] exists. For "--help x" the message names x, for "foo x" it names foo.
  const char* wrong = help || version ? argv[2] : argv[1];
  std::fprintf(stderr, "merkasto: zly argument \"%s\" (uzycie: merkasto [--help | --version])\n",
               wrong);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Arguments are answered before consoleStart and loadDatabase, so asking for help needs neither
  // a terminal nor a database, and takes no lock.
  if (argc > 1) return answerArguments(argc, argv);
  consoleStart();
  nameAlreadyGiven = 0;
  quoteDatabase.hasIncoming = 0;
  quoteDatabase.dropOldest = 0;
  loadDatabase();
  clearScreen();
  // One choice is carried out per run. Choices 1 to 3 change the tables in memory and leave
  // through saveAndEnd; 0, 4 and 5 end without saving. No case falls into the next, since each
  // closes with a call that does not return.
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
    // Only 5 gets here, as showMenu returns nothing outside 0 to 5.
    default:
      clearScreen();
      valuePortfolio();
      endRun(0);
  }
}
