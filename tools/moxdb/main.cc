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
    {"chart", "kursy spolek i WIG jako wykres na terminalu albo w pliku SVG",
     "Uzycie: moxdb chart [--db PLIK] [--sessions N] [--svg PLIK_SVG] [--ascii]\n"
     "                    [--width N] [--height N] KOD...\n"
     "\n"
     "Rysuje kursy zamkniecia spolek KOD (z bazy PLIK, domyslnie MOX.DAT) z calego okna sesji\n"
     "albo z ostatnich N sesji, a obok WIG przeliczony na skale pierwszej spolki. Gdy\n"
     "najwyzsze kursy spolek roznia sie wiecej niz trzykrotnie, kolejne spolki tez sa\n"
     "przeliczane na skale pierwszej (legenda to mowi). Brak kursu to przerwa w linii.\n"
     "\n"
     "Na terminalu: wykres z punktow Braille'a na cala szerokosc terminala; --ascii, albo\n"
     "locale bez UTF-8, rysuje znakami ASCII. --width to liczba kolumn, --height liczba\n"
     "wierszy wykresu (domyslnie 16). Kolory tylko na terminalu, bez NO_COLOR i TERM=dumb.\n"
     "\n"
     "--svg PLIK_SVG zapisuje wykres jako plik SVG (--width i --height w pikselach,\n"
     "domyslnie 800 na 450) i nic nie wypisuje.\n",
     runChart},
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
