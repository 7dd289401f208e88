// The commands of moxdb, each declared once: its options, their ranges or choices, its operands
// and its handler. main() dispatches through them; tests and fuzz targets run them by name.
#pragma once

#include <span>
#include <string>

#include "tools/moxdb/common/command_form.h"

std::span<const Command> commands();
// The command called `name`, or nullptr.
const Command* commandNamed(const std::string& name);

// The handlers, one per command file of this folder (the journal's in gains.cc, returns.cc and
// journal.cc).
int runDump(const Arguments& arguments);
int runBuild(const Arguments& arguments);
int runCheck(const Arguments& arguments);
int runSplit(const Arguments& arguments);
int runShow(const Arguments& arguments);
int runValue(const Arguments& arguments);
int runHistory(const Arguments& arguments);
int runExport(const Arguments& arguments);
int runChart(const Arguments& arguments);
int runImport(const Arguments& arguments);
int runReport(const Arguments& arguments);
int runGains(const Arguments& arguments);
int runReturns(const Arguments& arguments);
int runJournal(const Arguments& arguments);
