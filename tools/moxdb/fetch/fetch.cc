// moxdb fetch: each session after the newest stored one from the exchange's archive of session
// results, a shares table and an indices table a date, kept in a cache beside the database, then
// into the database through the import's own phases and its one save.
#include "tools/moxdb/fetch/fetch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "database/quote_database.h"
#include "platform/interrupt.h"
#include "platform/output_kind.h"
#include "tools/moxdb/common/bounded_input.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/database_change.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/run_databases.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/fetch/archive_cache.h"
#include "tools/moxdb/fetch/archive_days.h"
#include "tools/moxdb/fetch/archive_table.h"
#include "tools/moxdb/fetch/polite_client.h"
#include "tools/moxdb/import/codes_and_labels.h"
#include "tools/moxdb/import/newest_day.h"
#include "tools/moxdb/import/placing.h"
#include "tools/moxdb/import/plan.h"
#include "tools/moxdb/import/series.h"
#include "tools/moxdb/import/sources.h"
#include "tools/moxdb/import/summary.h"

#ifndef MERKASTO_VERSION
#define MERKASTO_VERSION "0"
#endif

namespace {

QuoteDatabase& database = runDatabase(DatabaseSlot::first);

constexpr const char* ARCHIVE = "https://www.gpw.pl/archiwum-notowan";
// Every whole number up to 2^24 is a float.
constexpr double FLOAT_WHOLE_LIMIT = 16777216.0;

std::string upperAscii(std::string text) {
  for (char& ch : text) ch = upperLetter(ch);
  return text;
}

// The words of a line with its runs of blanks made one space, trimmed, without its comment.
std::string collapsed(std::string_view line) {
  line = line.substr(0, line.find('#'));
  std::string text;
  for (char ch : line) {
    const bool blank = ch == ' ' || ch == '\t' || ch == '\r';
    if (!blank)
      text += ch;
    else if (!text.empty() && text.back() != ' ')
      text += ' ';
  }
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// "NAME CODE" and "ISIN CODE" lines: the last word is the code, the words before it (blanks
// allowed) the archive's name or ISIN, in any case.
bool readMap(const std::string& path, std::map<std::string, std::string>& map,
             std::string& problem) {
  std::vector<uint8_t> bytes;
  if (!readInputFile(path, INPUT_LIMIT, bytes, problem)) return false;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (int number = 1; !text.empty(); ++number) {
    const size_t end = text.find('\n');
    const std::string line = collapsed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    const size_t last = line.rfind(' ');
    if (last == std::string::npos) {
      problem =
          stringFormat("%s:%d: oczekiwano \"NAZWA KOD\" albo \"ISIN KOD\"", path.c_str(), number);
      return false;
    }
    const std::string code = line.substr(last + 1);
    if (code.size() > static_cast<size_t>(CODE_LENGTH)) {
      problem = stringFormat("%s:%d: kod \"%s\" ma wiecej niz %d znakow", path.c_str(), number,
                             shownField(code).c_str(), CODE_LENGTH);
      return false;
    }
    const std::string key = upperAscii(line.substr(0, last));
    if (!map.emplace(key, upperAscii(code)).second) {
      problem =
          stringFormat("%s:%d: %s podany drugi raz", path.c_str(), number, shownField(key).c_str());
      return false;
    }
  }
  return true;
}

// Plain http only to this machine: a mirror elsewhere is asked over https.
bool sourceAllowed(const std::string& url) {
  if (url.rfind("https://", 0) == 0) return url.size() > 8;
  for (const char* host : {"http://127.0.0.1", "http://localhost"}) {
    const std::string start = host;
    if (url.rfind(start, 0) == 0 &&
        (url.size() == start.size() || url[start.size()] == ':' || url[start.size()] == '/'))
      return true;
  }
  return false;
}

std::string queryUrl(const std::string& base, Day day, TableType type) {
  return base + "?fetch=0&type=" + (type == TableType::shares ? "10" : "1") +
         "&instrument=&date=" + queryDate(day);
}

const char* tableWord(TableType type) {
  return type == TableType::shares ? "akcji" : "indeksow";
}

// What a run carries from one date to the next.
struct FetchRun {
  std::string base;
  std::string cache;
  ReadFiles read;  // the database's files and the map, which no cached answer may replace
  bool offline = false;
  Day today = 0;
  std::optional<PoliteClient> client;
  std::map<std::string, std::string> map;  // name or ISIN, upper case -> code
  std::set<std::string> added;             // --add's names, upper case
  Tickers tickers;
  Sources sources;
  std::set<std::string> fed;  // codes some row fed
  size_t newCodes = 0;        // codes that --add makes companies
  std::vector<Day> holidays;
  size_t sessions = 0;
};

// Why a run stopped before the last date.
enum class Stop { none, notPublished, notCached, failed };

// One table of one date: from the cache, else from the archive, kept in the cache when it is
// final (a table, or a past date's empty one).
Stop tableOf(FetchRun& run, Day day, TableType type, ArchiveTable& table, std::string& problem) {
  const std::string path = cacheFile(run.cache, day, type);
  std::vector<uint8_t> bytes;
  const bool cached = readCached(path, bytes);
  std::string name = cached ? path : queryUrl(run.base, day, type);
  if (!cached) {
    if (run.offline) return Stop::notCached;
    if (!run.client) {
      PoliteSettings settings;
      settings.allowLoopbackHttp = run.base.rfind("http://", 0) == 0;
      run.client.emplace(MERKASTO_VERSION, settings, realPacer());
    }
    const PoliteResult result = run.client->get(name);
    if (result.outcome != PoliteOutcome::ok) {
      problem = result.message.empty()
                    ? stringFormat("%s: %s", name.c_str(), httpFailureText(result.response).c_str())
                    : result.message;
      return Stop::failed;
    }
    bytes = result.response.body;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!readArchiveTable(name, text, type, table, problem)) return Stop::failed;
  if (table.kind == TableKind::notTable) {
    problem = stringFormat("%s: %s (tabela %s z %s); przerwane, baza bez zmian", name.c_str(),
                           table.what.c_str(), tableWord(type), dayText(day).c_str());
    return Stop::failed;
  }
  // Today's empty table is the session not yet published, which a later run asks for again.
  const bool final = table.kind == TableKind::quotes || day < run.today;
  if (!cached && final && !storeCached(run.cache, path, bytes, run.read, problem))
    return Stop::failed;
  return Stop::none;
}

void addPoint(FetchRun& run, const std::string& code, Day day, double close, double volume,
              bool noVolume) {
  Series& series = run.sources.series[code];
  if (series.runs.empty()) series.runs.push_back({0, 0});
  const float stored = static_cast<float>(volume);
  const bool rounded = volume > FLOAT_WHOLE_LIMIT && static_cast<double>(stored) != volume;
  series.points.push_back({day, static_cast<float>(close), stored, noVolume, rounded});
}

// The code a shares row feeds, or none: the map's word for its name or ISIN, else its name
// when that is a stored code or one --add names.
std::optional<std::string> codeOfRow(const FetchRun& run, const ArchiveRow& row) {
  const std::string name = upperAscii(row.name);
  for (const std::string& key : {name, upperAscii(row.isin)}) {
    if (key.empty()) continue;
    auto mapped = run.map.find(key);
    if (mapped != run.map.end()) return mapped->second;
  }
  if (run.tickers.storedCodes.count(name) > 0 || run.added.count(name) > 0) return name;
  return std::nullopt;
}

bool takeShares(FetchRun& run, Day day, const ArchiveTable& table, std::string& problem) {
  for (const ArchiveRow& row : table.rows) {
    const std::optional<std::string> code = codeOfRow(run, row);
    if (!code) continue;
    const Resolution resolution = resolve(run.tickers, *code);
    if (!goesIn(resolution.target)) continue;
    Series& series = run.sources.series[resolution.code];
    if (!series.points.empty() && series.points.back().day == day) {
      problem =
          stringFormat("%s: dwa wiersze dla spolki %s w tabeli akcji (drugi: %s)",
                       dayText(day).c_str(), resolution.code.c_str(), shownField(row.name).c_str());
      return false;
    }
    if (resolution.target == Target::newCompany && series.points.empty() &&
        ++run.newCodes > static_cast<size_t>(MAX_COMPANIES - database.companyCount)) {
      problem = tooManyCompanies(database.companyCount, run.newCodes, resolution.code);
      return false;
    }
    addPoint(run, resolution.code, day, row.close, row.volume, row.noVolume);
    run.fed.insert(resolution.code);
  }
  return true;
}

bool takeIndex(FetchRun& run, Day day, const ArchiveTable& table, std::string& problem) {
  for (const ArchiveRow& row : table.rows) {
    if (upperAscii(row.name) != INDEX_TICKER) continue;
    addPoint(run, INDEX_TICKER, day, row.close, row.volume, row.noVolume);
    run.fed.insert(INDEX_TICKER);
    return true;
  }
  problem = stringFormat("%s: tabela indeksow bez wiersza WIG; przerwane, baza bez zmian",
                         dayText(day).c_str());
  return false;
}

// One date: its shares, then, when there was a session, its indices.
Stop fetchDay(FetchRun& run, Day day, std::string& problem) {
  ArchiveTable shares;
  Stop stop = tableOf(run, day, TableType::shares, shares, problem);
  if (stop != Stop::none) return stop;
  if (shares.kind == TableKind::empty) {
    if (day >= run.today) return Stop::notPublished;
    run.holidays.push_back(day);
    return Stop::none;
  }
  ArchiveTable indices;
  stop = tableOf(run, day, TableType::indices, indices, problem);
  if (stop != Stop::none) return stop;
  if (indices.kind == TableKind::empty) {
    if (day >= run.today) return Stop::notPublished;
    problem = stringFormat(
        "%s: tabela akcji ma notowania, a tabela indeksow jest pusta; "
        "przerwane, baza bez zmian",
        dayText(day).c_str());
    return Stop::failed;
  }
  if (!takeShares(run, day, shares, problem) || !takeIndex(run, day, indices, problem))
    return Stop::failed;
  ++run.sessions;
  return Stop::none;
}

void showProgress(size_t done, size_t total, std::chrono::steady_clock::time_point start) {
  const auto spent = std::chrono::steady_clock::now() - start;
  const long long left =
      done == 0 ? 0
                : std::chrono::duration_cast<std::chrono::seconds>(spent).count() *
                      static_cast<long long>(total - done) / static_cast<long long>(done);
  std::fprintf(stderr, "\rmoxdb: %zu z %zu dni, zostalo %zu, jeszcze ok. %lld s   ", done, total,
               total - done, left);
}

// Asks for each date in turn, stopping between them when the user asks it to. True when the
// run may go on to the import (also after today's table, not yet published, or the end of the
// cache); false with `problem` set.
bool fetchDays(FetchRun& run, const std::vector<Day>& days, std::string& problem) {
  const bool progress = !run.offline && days.size() > 5 && streamIsTerminal(stderr);
  const auto start = std::chrono::steady_clock::now();
  bool ok = true;
  for (size_t at = 0; at < days.size() && ok; ++at) {
    if (interruptRequested()) {
      problem = "przerwane (Ctrl-C); baza bez zmian, pobrane tabele zostaja w " + run.cache;
      ok = false;
      break;
    }
    if (progress) showProgress(at, days.size(), start);
    const Stop stop = fetchDay(run, days[at], problem);
    if (stop == Stop::failed) ok = false;
    if (stop == Stop::notPublished)
      std::fprintf(stderr,
                   "moxdb: %s: archiwum nie ma jeszcze dzisiejszej sesji (publikuje ja ok. 18:45); "
                   "pobierz ja pozniej\n",
                   dayText(days[at]).c_str());
    if (stop == Stop::notCached)
      std::fprintf(stderr, "moxdb: %s: brak tabeli w %s; --offline konczy na tym dniu\n",
                   dayText(days[at]).c_str(), run.cache.c_str());
    if (stop == Stop::notPublished || stop == Stop::notCached) break;
  }
  if (progress) std::fputc('\n', stderr);
  if (ok && !run.holidays.empty()) {
    std::string named;
    for (Day day : run.holidays) named += " " + dayText(day);
    std::fprintf(stderr, "moxdb: dni bez sesji (pominiete):%s\n", named.c_str());
  }
  return ok;
}

// A stored company that no row fed is named once, with the way to feed it.
void nameUnfed(const FetchRun& run) {
  if (run.sessions == 0) return;
  std::string named;
  for (const std::string& code : run.tickers.storedCodes)
    if (run.fed.count(code) == 0) named += " " + shownField(code);
  if (!named.empty())
    std::fprintf(stderr,
                 "moxdb: spolki bez wiersza w archiwum (podaj ich nazwe albo ISIN w pliku "
                 "--map):%s\n",
                 named.c_str());
}

// The first day to ask for: --from, else the day after the newest stored date.
bool firstDay(const Arguments& arguments, const std::optional<Day>& newest, Day& first,
              std::string& problem) {
  if (const std::optional<Date> from = arguments.date("--from")) {
    first = dayOf(*from);
    return true;
  }
  if (!newest) {
    problem = "baza nie ma sesji z data; podaj pierwszy dzien opcja --from RRRR-MM-DD";
    return false;
  }
  first = *newest + 1;
  return true;
}

// The import's phases over what was fetched: the plan, the placing, the one save, the summary.
int importFetched(const Arguments& arguments, FetchRun& run, const DatabaseChange& change,
                  const std::optional<Day>& newest) {
  const int droppedBefore = database.droppedCount;
  std::string problem;
  Plan plan;
  if (!planImport(database, run.sources, {newest, arguments.has("--from")}, plan, problem))
    return fail(problem);
  if (plan.sessions.empty() && plan.fills.empty()) {
    const Outcome outcome{database,    change, run.tickers.add, newest,
                          run.sources, plan,   Placed{},        droppedBefore};
    printNoNewSessions(outcome);
    return STATUS_OK;
  }
  const Placed placed = placeSessions(database, run.sources.series, plan);
  const Outcome outcome{database,    change, run.tickers.add, newest,
                        run.sources, plan,   placed,          droppedBefore};
  if (fedNoCompany(outcome)) return fail(fedNothing(outcome));
  const bool write = !arguments.has("--dry-run");
  if (write && !saveChange(change, database, problem)) return fail(problem);
  printSummary(outcome, write);
  return STATUS_OK;
}

}  // namespace

int runFetch(const Arguments& arguments) {
  FetchRun run;
  run.base = arguments.has("--source") ? arguments.text("--source") : ARCHIVE;
  if (!sourceAllowed(run.base))
    return fail(
        stringFormat("--source %s: tylko adres https, a http tylko do 127.0.0.1 i "
                     "localhost",
                     shownField(run.base).c_str()));
  run.offline = arguments.has("--offline");
  run.tickers.add = arguments.has("--add");
  for (const std::string& name : arguments.positional) run.added.insert(upperAscii(name));
  std::string problem;
  const std::string mapPath = arguments.text("--map");
  if (!mapPath.empty() && !readMap(mapPath, run.map, problem)) return fail(problem);

  DatabaseChange change = changeOf(arguments.text("--db"));
  if (!lockAndLoad(change, database, run.tickers.add, problem)) {
    if (!run.tickers.add && !change.existed) problem += " (nowa baze tworzy opcja --add)";
    return fail(problem);
  }
  for (int c = 0; c < database.companyCount; ++c)
    run.tickers.storedCodes.insert(trimmedCode(database.companyCodes[static_cast<size_t>(c)]));
  for (const std::string& name : run.added)
    if (name.size() > static_cast<size_t>(CODE_LENGTH))
      return fail(
          stringFormat("--add %s: nazwa ma wiecej niz %d znakow; podaj krotszy kod w "
                       "pliku --map",
                       shownField(name).c_str(), CODE_LENGTH));

  const std::optional<Day> newest = latestLabelledDay(database);
  Day first = 0;
  if (!firstDay(arguments, newest, first, problem)) return fail(problem);
  run.today = warsawDay(std::chrono::system_clock::now());
  // A fixed "today", to replay a run as it went on that day (and for the tests).
  if (const char* today = std::getenv("MOXDB_FETCH_TODAY"))
    if (const std::optional<Date> date = isoDate(today)) run.today = dayOf(*date);
  run.cache = cacheFolder(change.current);
  run.read.database = change.current;
  if (arguments.has("--map")) run.read.others.push_back({arguments.text("--map"), "mapy"});
  const std::vector<Day> days = weekdaysBetween(first, run.today, MOST_FETCHED_SESSIONS);
  catchInterrupts();
  if (!fetchDays(run, days, problem)) return fail(problem);
  nameUnfed(run);
  if (run.sessions == 0) {
    std::printf("Brak nowych sesji w archiwum; baza nie zostala zmieniona\n");
    return STATUS_OK;
  }
  return importFetched(arguments, run, change, newest);
}
