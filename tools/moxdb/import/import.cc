// moxdb import: today's end-of-day quote files into the database, in phases that each take the
// value the last one returned: the sources read into series by code, the plan, the sessions
// placed through the program's own window code, and the summary. The database is written once,
// at the end, through the program's save and rotation.
#include "tools/moxdb/import/import.h"

#include <algorithm>
#include <optional>

#include "database/quote_database.h"
#include "tools/moxdb/common/bounded_input.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/database_change.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/run_databases.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/import/codes_and_labels.h"
#include "tools/moxdb/import/newest_day.h"
#include "tools/moxdb/import/placing.h"
#include "tools/moxdb/import/plan.h"
#include "tools/moxdb/import/series.h"
#include "tools/moxdb/import/sources.h"
#include "tools/moxdb/import/summary.h"
#include "tools/moxdb/readers/name_map.h"
#include "tools/moxdb/readers/quote_files.h"
#include "tools/moxdb/readers/text_reader.h"

namespace {

QuoteDatabase& database = runDatabase(DatabaseSlot::first);

bool readMap(Tickers& tickers, const std::string& path, std::string& problem) {
  std::vector<uint8_t> bytes;
  if (!readInputFile(path, INPUT_LIMIT, bytes, problem)) return false;
  NameMap map;
  if (!readNameMap(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                   path, map, problem))
    return false;
  tickers.map.insert(map.codes.begin(), map.codes.end());
  return true;
}

// Without --add, every code the map names is the index or a company of the database.
bool mappedCodesStored(const Tickers& tickers, const std::string& name, std::string& problem) {
  for (const auto& [ticker, code] : tickers.map) {
    if (code != INDEX_TICKER && tickers.storedCodes.count(code) == 0 && !tickers.add) {
      problem = stringFormat("kod %s (dla %s w pliku --map) nie wystepuje w bazie %s", code.c_str(),
                             ticker.c_str(), name.c_str());
      return false;
    }
  }
  return true;
}

// An undated newest session may be any day after the dated ones, so without --after no day is
// known to be new.
bool newestUndated(std::string& problem) {
  if (database.sessionCount == 0) return false;
  const LabelField& label = database.sessionLabels[static_cast<size_t>(database.sessionCount - 1)];
  if (labelDate(label)) return false;
  problem = stringFormat(
      "etykieta najnowszej sesji (nr %d) \"%s\" nie jest data; podaj ja opcja --after "
      "RRRR-MM-DD",
      database.droppedCount + database.sessionCount, escapedLabel(label).c_str());
  return true;
}

// The day after which sessions are new: --after, or the latest stored date.
bool newestStoredDay(const Arguments& arguments, std::optional<Day>& newest, std::string& problem) {
  const std::optional<Day> stored = latestLabelledDay(database);
  const std::string after = arguments.text("--after");
  if (!after.empty()) {
    newest = dayOf(*isoDate(after));
    if (stored && *newest < *stored) {
      problem = stringFormat("--after %s jest wczesniej niz najpozniejsza data sesji w bazie (%s)",
                             after.c_str(), dayText(*stored).c_str());
      return false;
    }
    return true;
  }
  if (newestUndated(problem)) return false;
  newest = stored;
  return true;
}

// Locks the folder and loads the database; what its codes make of the tickers, and the day
// after which sessions are new.
bool loadDatabase(const Arguments& arguments, DatabaseChange& change, Tickers& tickers,
                  std::optional<Day>& newest, std::string& problem) {
  change = changeOf(arguments.text("--db"));
  if (!lockAndLoad(change, database, tickers.add, problem)) {
    if (!tickers.add && !change.existed) problem += " (nowa baze tworzy opcja --add)";
    return false;
  }
  for (int c = 0; c < database.companyCount; ++c)
    tickers.storedCodes.insert(trimmedCode(database.companyCodes[static_cast<size_t>(c)]));
  return mappedCodesStored(tickers, change.current, problem) &&
         newestStoredDay(arguments, newest, problem);
}

}  // namespace

// Not the newest session's date: the program's own imports label a session by its results file,
// which may be older than sessions before it. So no date that a stored session names is ever
// added again.
std::optional<Day> latestLabelledDay(const QuoteDatabase& db) {
  std::optional<Day> stored;
  for (int row = 0; row < db.sessionCount; ++row)
    if (std::optional<Date> date = labelDate(db.sessionLabels[static_cast<size_t>(row)]))
      stored = std::max(stored.value_or(dayOf(*date)), dayOf(*date));
  return stored;
}

// Read the sources, plan, place, save, and report; nothing is written before every check has
// passed.
int runImport(const Arguments& arguments) {
  Tickers tickers;
  tickers.add = arguments.has("--add");
  std::string problem;
  const std::string mapPath = arguments.text("--map");
  if (!mapPath.empty() && !readMap(tickers, mapPath, problem)) return fail(problem);
  DatabaseChange change;
  std::optional<Day> newest;
  if (!loadDatabase(arguments, change, tickers, newest, problem)) return fail(problem);
  const int droppedBefore = database.droppedCount;
  Sources sources;
  if (!readSources(tickers, {arguments.positional, change.current, database.companyCount}, sources,
                   problem))
    return fail(problem);
  Plan plan;
  if (!planImport(database, sources, {newest, arguments.has("--allow-gap")}, plan, problem))
    return fail(problem);
  if (plan.sessions.empty() && plan.fills.empty()) {
    const Outcome outcome{database, change, tickers.add, newest,
                          sources,  plan,   Placed{},    droppedBefore};
    if (fedNoCompany(outcome)) return fail(fedNothing(outcome));
    printNoNewSessions(outcome);
    return STATUS_OK;
  }
  const Placed placed = placeSessions(database, sources.series, plan);
  const Outcome outcome{database, change, tickers.add, newest,
                        sources,  plan,   placed,      droppedBefore};
  if (fedNoCompany(outcome)) return fail(fedNothing(outcome));
  const bool write = !arguments.has("--dry-run");
  if (write && !saveChange(change, database, problem)) return fail(problem);
  printSummary(outcome, write);
  return STATUS_OK;
}
