// The handlers of the commands that commands.cc declares, one per command file of this folder
// (the journal's in gains.cc, returns.cc and journal.cc; import's in import/import.h, fetch's in
// fetch/fetch.h). Apart from commands.h, so that a command file and the table that names it do
// not include each other.
#pragma once

#include "tools/moxdb/common/command_form.h"

int runDump(const Arguments& arguments);
int runBuild(const Arguments& arguments);
int runCheck(const Arguments& arguments);
int runSplit(const Arguments& arguments);
int runShow(const Arguments& arguments);
int runValue(const Arguments& arguments);
int runHistory(const Arguments& arguments);
int runExport(const Arguments& arguments);
int runChart(const Arguments& arguments);
int runReport(const Arguments& arguments);
int runGains(const Arguments& arguments);
int runReturns(const Arguments& arguments);
int runJournal(const Arguments& arguments);
int runJournalImport(const Arguments& arguments);
