// moxdb: the companion tool of merkasto. One binary, its commands in one table; each command
// lives in a file of its own named after it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/moxdb/moxdb.h"

namespace {

const Command COMMANDS[] = {
    {"dump", "baza (domyslnie MOX.DAT) jako tekst na standardowe wyjscie",
     "Uzycie: moxdb dump [PLIK]\n"
     "\n"
     "Wypisuje baze PLIK (domyslnie MOX.DAT) jako tekst, ktory moxdb build zamienia z powrotem\n"
     "na ten sam plik bajt w bajt. Opis tekstu w docs/moxdb.md.\n",
     runDump},
    {"build", "baza z tekstu; istniejacy PLIK zastepuje tylko z --force",
     "Uzycie: moxdb build [--force] TEKST PLIK\n"
     "\n"
     "Tworzy baze PLIK z tekstu TEKST. Nowa baza: same wiersze company, np.\n"
     "  company 101 code \"ALFA\" name \"Alfa SA\"\n"
     "Istniejacy PLIK zostaje zastapiony tylko z opcja --force.\n",
     runBuild},
    {"check", "czy program wczyta baze (domyslnie MOX.DAT), a jesli nie, to dlaczego",
     "Uzycie: moxdb check [PLIK]\n"
     "\n"
     "Sprawdza, czy program wczyta baze PLIK (domyslnie MOX.DAT); jesli nie, mowi dlaczego.\n"
     "Status 0 gdy plik jest poprawny, 1 gdy nie.\n",
     runCheck},
    {"import", "notowania z dzisiejszych plikow CSV, TXT, MST, PRN i archiwow ZIP do bazy",
     "Uzycie: moxdb import [--db PLIK] [--map PLIK] [--add] [--dry-run] [--after RRRR-MM-DD]\n"
     "                    ZRODLO...\n"
     "\n"
     "Dopisuje do bazy (domyslnie MOX.DAT) sesje nowsze niz najnowsza w bazie, z plikow\n"
     "notowan dziennych (ZRODLO: plik albo archiwum .zip). Formaty rozpoznaje po tresci:\n"
     "  Data,Otwarcie,Najwyzszy,Najnizszy,Zamkniecie[,Wolumen]   (ticker z nazwy pliku)\n"
     "  Date,Open,High,Low,Close[,Adj Close][,Volume]             (ticker z nazwy pliku)\n"
     "  <TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n"
     "  <TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>   (z naglowkiem albo bez)\n"
     "Separator ';' oznacza przecinek dziesietny. Ceny zapisuje w zl, jak w pliku.\n"
     "\n"
     "  --db PLIK      baza (domyslnie MOX.DAT)\n"
     "  --map PLIK     wiersze \"TICKER KOD\" dla tickerow innych niz kody w bazie\n"
     "  --add          nieznane tickery jako nowe spolki (najwyzej 25); bez bazy tworzy nowa\n"
     "  --dry-run      tylko podsumowanie, nic nie zapisuje\n"
     "  --after DATA   najnowsza sesja w bazie ma te date (gdy jej etykieta nie jest data)\n"
     "\n"
     "Indeks to ticker WIG; daty sesji to daty WIG, a bez WIG wszystkie daty z plikow.\n"
     "Poprzednia baza zostaje w MOX.OLD. Status 0 gdy sie udalo, 1 przy zlych danych, 2 przy\n"
     "zlym wywolaniu. Opis: docs/moxdb.md.\n",
     runImport},
};

void printHelp() {
  std::printf("Uzycie: moxdb POLECENIE [OPCJE] [ARGUMENTY]\n\nPolecenia:\n");
  for (const Command& command : COMMANDS) std::printf("  %-8s %s\n", command.name, command.summary);
  std::printf(
      "\n"
      "moxdb POLECENIE --help opisuje jedno polecenie; moxdb --version podaje wersje.\n"
      "Status: 0 gdy sie udalo, 1 gdy nie (zle dane), 2 przy zlym wywolaniu.\n"
      "Opis: docs/moxdb.md.\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty()) return usageError(nullptr, "brak polecenia");
  const std::string& name = words[0];
  if (name == "--help" || name == "-h" || name == "help") {
    printHelp();
    return STATUS_OK;
  }
  for (const Command& command : COMMANDS) {
    if (name != command.name) continue;
    words.erase(words.begin());
    for (const std::string& word : words) {
      if (word == "--") break;
      if (word == "--help" || word == "-h") {
        std::fputs(command.usage, stdout);
        return STATUS_OK;
      }
    }
    return command.run(words);
  }
  return usageError(nullptr, stringFormat("nieznane polecenie \"%s\"", name.c_str()));
}
