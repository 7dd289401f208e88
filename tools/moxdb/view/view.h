// One door for the views: the database loaded once into one place, the holdings read once with
// their problems printed once, the terminal's width, character set and colour decided once, and
// the files read handed on so that no output of the view can replace one of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/journal/journal_source.h"
#include "tools/moxdb/portfolio/portfolio.h"

// Where a view's holdings come from. `sessions`: those of each session, for the views over the
// window: a PORTFOLIO typed on the command line, else the journal (--journal, or transakcje.csv
// beside the database when it exists), else MERKASTO.PFL.
enum class HoldingsSource { none, portfolio, sessions };

// Whether the view loads the database: `required` refuses one that cannot be loaded; `forYear`
// loads it when it can, for the newest session's year alone, and goes on without it otherwise.
enum class DatabaseUse { required, forYear, none };

// Whether the view reads the journal for its own sake (beside any holdings): `required` for the
// journal's commands, where a missing file is refused; `whenFound` when there is one (typed, or
// beside the database).
enum class JournalUse { none, whenFound, required };

struct ViewNeeds {
  DatabaseUse database = DatabaseUse::required;
  JournalUse journal = JournalUse::none;
  HoldingsSource holdings = HoldingsSource::none;
  // The view shows what comes before a journal line that cannot be applied (gains' earlier
  // years); every other view refuses such a journal.
  bool journalMayStop = false;
  // The holdings file is the command's operand; when it was not typed and its default file is
  // missing, the view goes on without holdings (the report) instead of failing.
  bool holdingsMayBeMissing = false;
  bool sessions = false;  // a database without sessions is refused ("brak sesji")
  bool terminal = false;  // the command declares --color (and perhaps --ascii)
  // With `sessions`: a typed PORTFOLIO and --journal together are a usage error of `command`,
  // unless the view shows the journal apart as well (the report), the portfolio then valued.
  const char* command = "";
  bool journalApart = false;
};

struct Terminal {
  int width = 80;  // the terminal's columns, else COLUMNS, else 80
  bool utf8 = false;
  bool colour = false;
};

struct View {
  std::string databasePath;
  const QuoteDatabase& db;
  bool hasHoldings = false;
  std::string holdingsPath;
  std::vector<Holding> holdings;
  std::vector<PortfolioProblem> problems;  // already printed
  // The holdings are the journal's at `holdingsPath`: `holdings` stays empty, the view replays
  // the entries session by session.
  bool fromJournal = false;
  // The journal read once and replayed whole, for the holdings or for the view's own sake.
  std::optional<Journal> journal;
  // What refused a journal read beside a typed portfolio; the view says it where it shows the
  // journal, after the portfolio's own messages.
  std::string journalProblem;
  int status = STATUS_OK;  // STATUS_FAILED once a holdings problem is an error, or the view failed
  Terminal terminal;
  ReadFiles read;  // what every output of the view refuses to replace

  View();
};

// Opens the view the command's arguments ask for. False, with the message printed and the exit
// status in `view.status`, when the view cannot be shown.
bool openView(const Arguments& arguments, const ViewNeeds& needs, View& view);

// A file of the database's folder: `name` beside the database at `databasePath`.
std::string besideDatabase(const std::string& databasePath, const char* name);

// The journal a command reads: --journal when the command takes it and it is given, else
// transakcje.csv beside the database.
std::string journalPath(const Arguments& arguments, const std::string& databasePath);
// The journal when there is one to read: typed, or the default one when it exists.
std::optional<std::string> foundJournal(const Arguments& arguments,
                                        const std::string& databasePath);

// The portfolio a command reads or writes: the PORTFOLIO typed, else MERKASTO.PFL beside the
// database.
std::string portfolioPath(const Arguments& arguments, const std::string& databasePath);

// The user's files beside the database at `databasePath` that no output replaces, whether or not
// the command reads them: the portfolio and the backup --write-pfl keeps of it, and the journal,
// as well as the journal --journal names.
ReadFiles userFiles(const Arguments& arguments, const std::string& databasePath);

// The message and status for holdings whose amounts go beyond moxdb's numbers.
int holdingsTooLarge(const View& view);
