// moxdb: the companion tool of merkasto. One binary, its commands in one table; each command
// lives in a file of its own named after it.
#include <cstdio>
#include <cstring>
#include <new>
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
    try {
      return command.run(words);
    } catch (const std::bad_alloc&) {
      return fail("za malo pamieci");  // a clear failure, never an abort
    }
  }
  return usageError(nullptr, stringFormat("nieznane polecenie \"%s\"", name.c_str()));
}
