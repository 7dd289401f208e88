// moxdb: the companion tool of merkasto. One binary; its commands are declared in commands.cc,
// each living in a file of its own named after it.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/output_kind.h"
#include "tools/moxdb/commands/commands.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/database_change.h"
#include "tools/moxdb/common/messages.h"

namespace {

void printHelp() {
  std::printf("Uzycie: moxdb POLECENIE [OPCJE] [ARGUMENTY]\n\nPolecenia:\n");
  for (const Command& command : commands())
    std::printf("  %-8s %s\n", command.name, command.summary);
  std::printf(
      "\n"
      "moxdb POLECENIE --help opisuje jedno polecenie; moxdb --version podaje wersje.\n"
      "Status: 0 gdy sie udalo, 1 gdy nie (zle dane), 2 przy zlym wywolaniu.\n"
      "Opis: man moxdb; pelny opis w share/doc/merkasto/docs/moxdb.md w katalogu\n"
      "instalacji (/usr, /usr/local albo ~/.local).\n");
}

// Output that never arrived is a failure, whichever command wrote it: data lost to a full disk or
// a closed pipe must not end with status 0. Except once a change is saved: the work is done, and
// a script that retried on the status would make the change twice (a split divided again).
int checkedOutput(int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  if (status != STATUS_OK) return status;  // the command has already said what went wrong
  const DatabaseChange* saved = savedChange();
  if (saved == nullptr) return fail("blad zapisu na standardowe wyjscie");
  fail(stringFormat(
      "baza zostala zapisana; jej raport nie dotarl na standardowe wyjscie (blad zapisu): "
      "zapisano %s%s",
      saved->current.c_str(),
      saved->existed ? (", poprzednia baza: " + saved->backup).c_str() : ""));
  return STATUS_OK;
}

int dispatch(std::vector<std::string>& words) {
  if (words.empty()) return usageError(nullptr, "brak polecenia");
  const std::string& name = words[0];
  if (name == "--help" || name == "-h" || name == "help") {
    printHelp();
    return STATUS_OK;
  }
  if (name == "--version") {
    std::printf("moxdb %s\n", MERKASTO_VERSION);
    return STATUS_OK;
  }
  for (const Command& command : commands()) {
    if (name != command.name) continue;
    words.erase(words.begin());
    try {
      return runCommand(command, words);
    } catch (const std::bad_alloc&) {
      return fail("za malo pamieci");  // a clear failure, never an abort
    }
  }
  return usageError(nullptr, stringFormat("nieznane polecenie \"%s\"", name.c_str()));
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that has gone is a write error like any other, never a death half-way through.
  ignoreBrokenPipes();
  std::vector<std::string> words = commandLineWords(argc, argv);
  return checkedOutput(dispatch(words));
}
