// Where a command finds the journal and how it reads it: the whole file checked, every entry
// replayed, before the command prints anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/portfolio/portfolio.h"

struct Journal {
  std::string path;
  std::vector<JournalEntry> entries;
};

// Reads and checks the journal at `path`: false with `problem` set for a file that cannot be
// read, is larger than the tools read, or has a bad line. The replay of every entry is checked
// too, so that a command can apply them afterwards without failing half-way.
bool readJournal(const std::string& path, Journal& journal, std::string& problem);

// The database --db names loaded with the program's loader, then the journal beside it (or
// --journal) read and checked; false with `problem` set.
bool loadWithJournal(const Arguments& arguments, QuoteDatabase& db, Journal& journal,
                     std::string& problem);
// The journal's codes held in the window (codesHeldInWindow) that name no company of the
// database, each once at its earliest entry, as value names a portfolio's: the rest is still
// shown, and the command ends with status 1.
std::vector<PortfolioProblem> missingCompanies(const QuoteDatabase& db, const Journal& journal);

// What a command says when the journal's amounts at the database's prices would not fit.
std::string amountsTooLarge(const Journal& journal);

// The year a command reports on when not told: that of the newest dated session of the database
// at `databasePath` when there is one, else that of the journal's newest entry.
int reportedYear(const std::string& databasePath, const Journal& journal);
