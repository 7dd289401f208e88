/*
 * Prepares what a command shows: the quote database, the holdings, the journal and the way to draw
 * on the terminal. openView runs the helpers in a fixed order, because later steps use what
 * earlier ones left in the View, such as the database path, the loaded sessions and whether a
 * journal was already read. A helper that refuses puts the exit status in the view and returns
 * false, and openView stops there. Views share one database object, so loading it for a second
 * View changes what the first one sees.
 */
#include "tools/moxdb/view/view.h"

#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "platform/output_kind.h"
#include "tools/moxdb/common/database_change.h"
#include "tools/moxdb/common/run_databases.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/holdings_value.h"
#include "tools/moxdb/journal/journal_source.h"
#include "tools/moxdb/pictures/text_table.h"

namespace {

QuoteDatabase& viewedDatabase = runDatabase(DatabaseSlot::first);

int terminalWidth() {
  int columns = terminalColumns(stdout);
  if (columns > 0) return columns;
  const char* variable = std::getenv("COLUMNS");
  // A COLUMNS that wholeNumber refuses, such as "abc" or one outside 1 to 10000, falls through to
  // 80; columns is not used after a refusal.
  if (variable != nullptr && wholeNumber(variable, 1, 10000, columns)) return columns;
  return 80;
}

Terminal terminalOf(const Arguments& arguments) {
  Terminal terminal;
  // The index of the choice is cast directly, so the choices of --color must be declared in the
  // order of the ColourMode enumerators.
  const auto mode = static_cast<ColourMode>(arguments.choice("--color"));
  terminal.width = terminalWidth();
  terminal.utf8 = textIsUtf8();
  terminal.colour =
      colourWanted(mode, terminalShowsColour(stdout), std::getenv("NO_COLOR"), std::getenv("TERM"));
  return terminal;
}

bool readPortfolioFile(const Arguments& arguments, bool mayBeMissing, View& view) {
  view.holdingsPath = portfolioPath(arguments, view.databasePath);
  // Listed before the file is read, so a typed portfolio is among the files no output may replace
  // whatever the reading brings.
  view.read.others.push_back({view.holdingsPath, "portfela"});
  // Only the default file may be absent; a typed path goes on to readPortfolio. On this exit
  // hasHoldings stays false, which tells the view there is nothing to value.
  if (mayBeMissing && arguments.positional.empty() && !fileExists(view.holdingsPath.c_str()))
    return true;
  std::string problem;
  if (!readPortfolio(view.holdingsPath, view.db, view.holdings, view.problems, problem)) {
    view.status = fail(problem);
    return false;
  }
  view.hasHoldings = true;
  // The status may already be a failure here while the function returns true: the view is still
  // shown and the command ends with that status.
  view.status = printProblems(view.problems);
  return true;
}

// The journal at `path` read once into the view; false with `problem` set.
bool readViewJournal(const std::string& path, View& view, std::string& problem,
                     bool mayStop = false) {
  // readJournal fills the journal in place, so it must exist beforehand. It is taken away again on
  // failure because readOwnJournal takes a present journal as one already read.
  view.journal.emplace();
  if (readJournal(path, *view.journal, problem, mayStop, newestSessionDate(view.db))) return true;
  view.journal.reset();
  return false;
}

// A journal given or found beside the database, unless a portfolio was typed. True when there
// is none to read; false, with the status set, when the journal is refused or both are typed.
bool readSessionsJournal(const Arguments& arguments, const ViewNeeds& needs, View& view) {
  const bool typed = arguments.declares("--journal") && arguments.has("--journal");
  if (!arguments.positional.empty()) {
    // With journalApart both may be typed: the portfolio gives the holdings and the journal is
    // left to readOwnJournal.
    if (typed && !needs.journalApart) {
      view.status = usageError(needs.command, "PORTFEL albo --journal, nie oba");
      return false;
    }
    // fromJournal is still false here, and that sends openView on to readPortfolioFile.
    return true;
  }
  const std::optional<std::string> path = foundJournal(arguments, view.databasePath);
  if (!path) return true;
  std::string problem;
  if (!readViewJournal(*path, view, problem)) {
    view.status = fail(problem);
    return false;
  }
  view.fromJournal = view.hasHoldings = true;
  // The path needs no entry in view.read, since userFiles has already listed both the default
  // journal and a typed one.
  view.holdingsPath = *path;
  view.problems = missingCompanies(view.db, *view.journal);
  view.status = printProblems(view.problems);
  return true;
}

// The journal the view reads for its own sake, when the holdings did not read it already.
bool readOwnJournal(const Arguments& arguments, const ViewNeeds& needs, View& view) {
  if (needs.journal == JournalUse::none || view.journal) return true;
  // journalPath does not look whether the file exists, so a required journal that is missing
  // reaches readJournal; foundJournal turns a missing default into nothing to read.
  const std::optional<std::string> path = needs.journal == JournalUse::required
                                              ? journalPath(arguments, view.databasePath)
                                              : foundJournal(arguments, view.databasePath);
  if (!path) return true;
  std::string problem;
  if (readViewJournal(*path, view, problem, needs.journalMayStop)) return true;
  // Beside a typed portfolio the view says it where it shows the journal.
  if (view.hasHoldings) {
    view.journalProblem = problem;
    return true;
  }
  view.status = fail(problem);
  return false;
}

bool loadDatabase(const ViewNeeds& needs, View& view) {
  // The shared database is left untouched here, so a view that asks for none must not rely on its
  // contents.
  if (needs.database == DatabaseUse::none) return true;
  std::string problem;
  if (loadQuotes(view.databasePath, viewedDatabase, problem)) return true;
  if (needs.database == DatabaseUse::forYear) {
    // Whatever the loader filled before it refused is no database.
    viewedDatabase.companyCount = viewedDatabase.sessionCount = 0;
    return true;
  }
  view.status = fail(problem);
  return false;
}

}  // namespace

// The member is a const reference, so views only read the quotes; loadDatabase writes through
// viewedDatabase instead.
View::View() : db(viewedDatabase) {}

// The name is appended with nothing in between, so the folder part has to include its separator:
// "data/MOX.DAT" with "transakcje.csv" gives "data/transakcje.csv".
std::string besideDatabase(const std::string& databasePath, const char* name) {
  return databasePath.substr(0, folderPartLength(databasePath.c_str())) + name;
}

std::string journalPath(const Arguments& arguments, const std::string& databasePath) {
  if (arguments.declares("--journal") && arguments.has("--journal"))
    return arguments.text("--journal");
  return besideDatabase(databasePath, JOURNAL_FILE);
}

std::string portfolioPath(const Arguments& arguments, const std::string& databasePath) {
  return arguments.positional.empty() ? besideDatabase(databasePath, PORTFOLIO_FILE)
                                      : arguments.positional[0];
}

ReadFiles userFiles(const Arguments& arguments, const std::string& databasePath) {
  const std::string portfolio = besideDatabase(databasePath, PORTFOLIO_FILE);
  ReadFiles files{databasePath, {{portfolio, "portfela"}}};
  // The backup journal --write-pfl keeps is the user's only way back to the file before it.
  files.others.push_back({changeOf(portfolio).backup, "kopii portfela"});
  files.others.push_back({besideDatabase(databasePath, JOURNAL_FILE), "dziennika"});
  // Added beside the default journal, not in its place, so both stay protected. declares is asked
  // first because not every command takes --journal.
  if (arguments.declares("--journal") && arguments.has("--journal"))
    files.others.push_back({arguments.text("--journal"), "dziennika"});
  return files;
}

std::optional<std::string> foundJournal(const Arguments& arguments,
                                        const std::string& databasePath) {
  const std::string path = journalPath(arguments, databasePath);
  // A typed path is returned even when no such file exists, so that reading it reports the mistake
  // instead of passing over it.
  if (!(arguments.declares("--journal") && arguments.has("--journal")) && !fileExists(path.c_str()))
    return std::nullopt;
  return path;
}

bool openView(const Arguments& arguments, const ViewNeeds& needs, View& view) {
  view.databasePath = arguments.text("--db");
  // Assigned before any holdings are read, because readPortfolioFile appends to this list and a
  // later assignment would drop its entry.
  view.read = userFiles(arguments, view.databasePath);
  if (!loadDatabase(needs, view)) return false;
  if (needs.sessions && view.db.sessionCount <= 0) {
    view.status = fail(stringFormat("%s: brak sesji", view.databasePath.c_str()));
    return false;
  }
  // For sessions the journal is tried first; once it supplies the holdings, fromJournal keeps the
  // portfolio file from being read as well.
  if (needs.holdings == HoldingsSource::sessions && !readSessionsJournal(arguments, needs, view))
    return false;
  if (needs.holdings != HoldingsSource::none && !view.fromJournal &&
      !readPortfolioFile(arguments, needs.holdingsMayBeMissing, view))
    return false;
  // Comes after the holdings because it depends on them: a journal they read is reused, and with a
  // portfolio present a refused journal does not stop the view.
  if (!readOwnJournal(arguments, needs, view)) return false;
  if (needs.terminal) view.terminal = terminalOf(arguments);
  return true;
}

int holdingsTooLarge(const View& view) {
  return fail(stringFormat("%s: kwoty portfela nie mieszcza sie w zakresie liczb moxdb",
                           view.holdingsPath.c_str()));
}
