/*
 * Prepares what a viewing command needs: the loaded database, the holdings from a journal or a
 * portfolio, and the terminal's traits. openView sets the paths first, loads the database, tries
 * the journal when sessions are asked for, turns to the portfolio only if no journal was taken,
 * and asks about the terminal last. A step that refuses puts its status in the View and returns
 * false, which ends the opening. Every View shares one static database, so opening a second
 * replaces the figures the first one shows.
 */
#include "tools/moxdb/common/view.h"

#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "platform/output_kind.h"
#include "tools/moxdb/common/database_change.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/journal_source.h"
#include "tools/moxdb/pictures/text_table.h"

namespace {

QuoteDatabase viewedDatabase;  // some 190 KB, too much for a stack

// A positive width from the terminal wins, then COLUMNS within 1 to 10000, then 80, so COLUMNS=0
// gives 80.
int terminalWidth() {
  int columns = terminalColumns(stdout);
  if (columns > 0) return columns;
  const char* variable = std::getenv("COLUMNS");
  if (variable != nullptr && wholeNumber(variable, 1, 10000, columns)) return columns;
  return 80;
}

Terminal terminalOf(const Arguments& arguments) {
  Terminal terminal;
  const auto mode = static_cast<ColourMode>(arguments.choice("--color"));
  terminal.width = terminalWidth();
  terminal.utf8 = textIsUtf8();
  terminal.colour =
      colourWanted(mode, terminalShowsColour(stdout), std::getenv("NO_COLOR"), std::getenv("TERM"));
  return terminal;
}

bool readPortfolioFile(const Arguments& arguments, bool mayBeMissing, View& view) {
  view.holdingsPath = portfolioPath(arguments, view.databasePath);
  // Listed before the existence check, so a portfolio path that has no file yet is in the list
  // too.
  view.read.others.push_back({view.holdingsPath, "portfela"});
  // Only the default path may be absent; a typed one goes on to readPortfolio even when there is
  // no such file.
  if (mayBeMissing && arguments.positional.empty() && !fileExists(view.holdingsPath.c_str()))
    return true;
  std::string problem;
  if (!readPortfolio(view.holdingsPath, view.db, view.holdings, view.problems, problem)) {
    view.status = fail(problem);
    return false;
  }
  view.hasHoldings = true;
  // Problems found in a readable portfolio leave the view open, but the status they give is kept.
  view.status = printProblems(view.problems);
  return true;
}

// A journal given or found beside the database, unless a portfolio was typed. True when there
// is none to read; false, with the status set, when the journal is refused or both are typed.
bool readSessionsJournal(const Arguments& arguments, const ViewNeeds& needs, View& view) {
  const bool typed = arguments.declares("--journal") && arguments.has("--journal");
  if (!arguments.positional.empty()) {
    if (typed && !needs.journalApart) {
      view.status = usageError(needs.command, "PORTFEL albo --journal, nie oba");
      return false;
    }
    // A typed portfolio leaves fromJournal untouched, which sends openView on to
    // readPortfolioFile.
    return true;
  }
  const std::string path = journalPath(arguments, view.databasePath);
  if (!typed && !fileExists(path.c_str())) return true;
  Journal journal;
  std::string problem;
  if (!readJournal(path, journal, problem)) {
    view.status = fail(problem);
    return false;
  }
  view.fromJournal = view.hasHoldings = true;
  view.holdingsPath = path;
  // Must come before the entries are moved out of the journal below.
  view.problems = missingCompanies(view.db, journal);
  view.status = printProblems(view.problems);
  view.journal = std::move(journal.entries);
  return true;
}

}  // namespace

View::View() : db(viewedDatabase) {}

// MOX.DAT gives the bare name; data/MOX.DAT gives data/ and the name, since the slash is kept.
std::string besideDatabase(const std::string& databasePath, const char* name) {
  const size_t slash = databasePath.rfind('/');
  return (slash == std::string::npos ? std::string() : databasePath.substr(0, slash + 1)) + name;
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
  // Added to the default journal, not in its place, so both are in the list.
  if (arguments.declares("--journal") && arguments.has("--journal"))
    files.others.push_back({arguments.text("--journal"), "dziennika"});
  return files;
}

bool openView(const Arguments& arguments, const ViewNeeds& needs, View& view) {
  view.databasePath = arguments.text("--db");
  // Assigned before readPortfolioFile appends to the list; done later, it would wipe that entry
  // out.
  view.read = userFiles(arguments, view.databasePath);
  std::string problem;
  if (!loadQuotes(view.databasePath, viewedDatabase, problem)) {
    view.status = fail(problem);
    return false;
  }
  if (needs.sessions && view.db.sessionCount <= 0) {
    view.status = fail(stringFormat("%s: brak sesji", view.databasePath.c_str()));
    return false;
  }
  if (needs.holdings == HoldingsSource::sessions && !readSessionsJournal(arguments, needs, view))
    return false;
  if (needs.holdings != HoldingsSource::none && !view.fromJournal &&
      !readPortfolioFile(arguments, needs.holdingsMayBeMissing, view))
    return false;
  if (needs.terminal) view.terminal = terminalOf(arguments);
  return true;
}

int holdingsTooLarge(const View& view) {
  return fail(stringFormat("%s: kwoty portfela nie mieszcza sie w zakresie liczb moxdb",
                           view.holdingsPath.c_str()));
}
