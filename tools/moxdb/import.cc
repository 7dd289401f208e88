// moxdb import: today's end-of-day quote files into the database, session by session through
// the program's own window code, written once at the end through its save and rotation.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/files.h"
#include "platform/output_kind.h"
#include "tools/moxdb/common/codes_and_labels.h"
#include "tools/moxdb/common/database_change.h"
#include "tools/moxdb/common/moxdb.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/readers/quote_files.h"
#include "tools/moxdb/readers/session_date.h"
#include "tools/moxdb/readers/zip_archive.h"

namespace {

constexpr const char* INDEX_TICKER = "WIG";
constexpr int MAX_DROPPED = 32767;
// Every whole number up to 2^24 is a float.
constexpr double FLOAT_WHOLE_LIMIT = 16777216.0;
// Archives with fewer members are read before anyone would wonder what is happening.
constexpr size_t PROGRESS_MEMBERS = 200;

using Day = int;  // days since 1970-01-01

Day dayOf(Date date) {
  return static_cast<Day>(std::chrono::sys_days(date).time_since_epoch().count());
}
Date dateOf(Day day) {
  return Date(std::chrono::sys_days(std::chrono::days(day)));
}
std::string dayText(Day day) {
  return isoText(dateOf(day));
}

std::string upperText(std::string_view text) {
  std::string result(text);
  for (char& ch : result) ch = upperLetter(ch);
  return result;
}

// Kept small: ten years of rows for 25 tickers are held at once, and each page of them is a
// page fault.
struct Point {
  Day day;
  float close;
  float volume;
  bool noVolume;  // the row had none: stored as 0
  bool rounded;   // the volume as the file gives it is no float (above 2^24): stored rounded
};

struct Run {
  size_t first;  // the point where the source's rows start
  int source;
};

// Every row of one database code (or of the index) from all sources, in date order.
struct Series {
  std::vector<Point> points;
  std::vector<Run> runs;  // one per source, in the order read
};

// What a ticker of the sources becomes.
enum class Target { index, company, newCompany, notInDatabase, tooLong };
struct Resolution {
  Target target;
  std::string code;  // upper case
};

struct CompanyTally {
  int filled = 0;
  int carried = 0;
  int missing = 0;
  // Of the filled sessions that reach the file:
  int noVolume = 0;
  int rounded = 0;
};

// Rows that no session takes because they are dated outside the WIG series: after its last date,
// or new and before its first.
struct LeftRows {
  int count = 0;
  Day first = 0;
  std::set<std::string> codes;
};

// Index dates after the newest date that any company's source reaches: left for the import that
// brings those companies' rows.
struct LaterSessions {
  size_t count = 0;
  Day first = 0;
  Day companiesEnd = 0;
};

// A code that --add would make a company, left out because no session that stays in the window
// gets a quote from it.
struct NotAdded {
  std::string code;
  Day last;  // its sources' last date
};

// At most this many skipped tickers are named in a refusal; the summary names them all.
constexpr size_t NAMED_IN_REFUSAL = 10;

// The members of archives left unread because their names name no ticker that goes in: a bulk
// archive has thousands, so only the first few names in order are kept, for a refusal.
struct UnreadMembers {
  size_t count = 0;
  std::set<std::string> first;

  void note(const std::string& ticker) {
    ++count;
    first.insert(ticker);
    if (first.size() > NAMED_IN_REFUSAL) first.erase(std::prev(first.end()));
  }
};

// How one company gets a session's values.
enum class Source { filled, carried, none };

class Import {
 public:
  Import(const Arguments& arguments) : arguments_(arguments), add_(arguments.has("--add")) {}
  int run();

 private:
  // The map file and the database: what each ticker may become.
  int readMap(const std::string& path);
  bool addMapping(const std::string& path, int number, const std::vector<std::string_view>& words,
                  std::string& problem);
  int loadDatabase();
  bool mappedCodesStored(std::string& problem) const;
  bool newestStoredDay(std::string& problem);
  bool newestUndated(std::string& problem) const;
  Resolution resolve(const std::string& ticker) const;
  // The sources: their rows, by code.
  bool readSources(std::string& problem);
  bool wantedMember(const std::string& member);
  bool readSource(const std::string& path, std::string& problem);
  bool readArchiveSource(int fd, const std::string& path, QuoteFile& file, std::string& problem);
  bool takeFromBudget(const std::string& path, size_t size, std::string& problem);
  bool absorb(const std::string& name, const QuoteFile& file, std::string& problem);
  bool roomForNewCode(const std::string& code, std::string& problem);
  bool settleTickers(const std::string& name, const QuoteFile& file,
                     std::vector<Series*>& seriesOfTicker, std::string& problem);
  void appendRows(const QuoteFile& file, const std::vector<Series*>& seriesOfTicker, int source);
  bool mergeSeries(std::string& problem);
  bool mergeRuns(const std::string& code, Series& series, std::string& problem) const;
  const char* sourceNameOf(const Series& series, uint32_t point) const;
  // The new sessions and the companies they bring.
  void findNewSessions();
  void takeNewDays(const Series& series);
  void countLateRows();
  void countEarlyRows();
  void leaveSessionsAfterCompanies();
  bool calendarJoins(std::string& problem) const;
  void fillStoredGaps();
  int fillCompanyGaps(size_t company, const Series& series, const std::vector<Day>& rowDays);
  size_t firstKeptSession() const;
  bool planNewCompanies(std::string& problem);
  size_t firstValuedSession(const Series& series) const;
  bool counterHasRoom(std::string& problem) const;
  Source sourceOf(const Series& series, size_t& cursor, Day day, Point& value) const;
  // Placing the sessions, one at a time.
  void placeSessions();
  void attachSeries(const std::string& code);
  void addCompany(const std::string& code);
  void fillIncoming(size_t session, bool kept);
  void fillIndex(Day day, bool kept);
  void fillCompany(size_t company, Day day, bool kept);
  // What is fed, and the report.
  bool fedNoCompany() const;
  bool fedStoredSessions() const;
  std::string fedNothing() const;
  int reportNoNewSessions() const;
  void printSkipped() const;
  void printLateRows() const;
  void printLeftOut() const;
  void printSummary(bool written) const;
  void printSessionTable() const;
  void printAddedCompanies() const;
  void printVolumeNotes() const;
  void printOutcome(bool written) const;

  const Arguments& arguments_;
  const bool add_;
  DatabaseChange change_;
  std::map<std::string, std::string> map_;  // source ticker -> code, both upper case
  std::map<std::string, int> companyOf_;    // code -> table index, for the database's companies
  std::optional<Day> newest_;
  std::vector<std::string> sourceNames_;
  std::map<std::string, Series> series_;  // by code; the index under INDEX_TICKER
  std::set<std::string> skipped_;
  UnreadMembers unread_;
  size_t budget_ = SOURCES_READ_LIMIT;  // what the sources may still hold
  size_t newCodes_ = 0;                 // codes that --add would make companies
  std::vector<Day> sessions_;
  // Companies the import adds, in table order, each with the session its window starts at.
  std::vector<std::pair<std::string, size_t>> added_;
  // Per table index: its series (or none) and where its values are read from.
  std::vector<const Series*> seriesOf_;
  std::vector<size_t> cursors_;
  std::vector<CompanyTally> tallies_;
  std::vector<std::string> codes_;
  const Series* index_ = nullptr;
  size_t indexCursor_ = 0;
  int indexNoVolume_ = 0;
  LeftRows late_;
  LeftRows early_;
  LaterSessions later_;
  std::vector<NotAdded> notAdded_;
  std::vector<int> refilled_;  // per company of the database: stored sessions given a quote
  int droppedBefore_ = 0;
};

QuoteDatabase database;

std::string shown(const std::string& ticker);
std::string tooManyCompanies(size_t added, const std::string& firstWithoutRoom);

// One buffer for every source file, its pages touched only as far as the largest file.
std::unique_ptr<uint8_t[]> fileBuffer;

std::string trimmedCode(const CompanyCode& code) {
  return upperText(
      std::string(code.data(), unpaddedLength(code.data(), strnlen(code.data(), CODE_LENGTH))));
}

LabelField blankPadded(const std::string& text) {
  LabelField field;
  field.bytes.fill(' ');
  field.bytes[0] = static_cast<uint8_t>(text.size());
  std::memcpy(field.bytes.data() + 1, text.data(), text.size());
  return field;
}

// The text up to the next line end, taken off the front of `text` with the line end.
std::string_view nextLine(std::string_view& text) {
  const size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

// The words of a map line, without its comment.
std::vector<std::string_view> mapWords(std::string_view line) {
  line = line.substr(0, line.find('#'));
  std::vector<std::string_view> words;
  for (size_t at = 0; at < line.size();) {
    at = line.find_first_not_of(" \t\r", at);
    if (at == std::string_view::npos) break;
    size_t stop = line.find_first_of(" \t\r", at);
    if (stop == std::string_view::npos) stop = line.size();
    words.push_back(line.substr(at, stop - at));
    at = stop;
  }
  return words;
}

int Import::readMap(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string problem;
  if (!readInputFile(path, INPUT_LIMIT, bytes, problem)) return fail(problem);
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (int number = 1; !text.empty(); ++number) {
    const std::vector<std::string_view> words = mapWords(nextLine(text));
    if (!words.empty() && !addMapping(path, number, words, problem)) return fail(problem);
  }
  return STATUS_OK;
}

// One "TICKER CODE" line of the map file.
bool Import::addMapping(const std::string& path, int number,
                        const std::vector<std::string_view>& words, std::string& problem) {
  if (words.size() != 2) {
    problem = stringFormat("%s:%d: oczekiwano \"TICKER KOD\"", path.c_str(), number);
    return false;
  }
  if (words[1].size() > CODE_LENGTH) {
    problem = stringFormat("%s:%d: kod \"%s\" ma wiecej niz %d znakow", path.c_str(), number,
                           shownField(words[1]).c_str(), CODE_LENGTH);
    return false;
  }
  const std::string ticker = codeOfName(words[0]);
  if (map_.count(ticker) > 0) {
    problem = stringFormat("%s:%d: ticker %s podany drugi raz", path.c_str(), number,
                           shownField(ticker).c_str());
    return false;
  }
  map_[ticker] = codeOfName(words[1]);
  return true;
}

int Import::loadDatabase() {
  change_ = changeOf(arguments_.text("--db"));
  std::string problem;
  if (!lockAndLoad(change_, database, add_, problem)) {
    if (!add_ && !change_.existed) problem += " (nowa baze tworzy opcja --add)";
    return fail(problem);
  }
  for (int c = 0; c < database.companyCount; ++c)
    companyOf_.emplace(trimmedCode(database.companyCodes[c]), c);
  droppedBefore_ = database.droppedCount;
  if (!mappedCodesStored(problem) || !newestStoredDay(problem)) return fail(problem);
  return STATUS_OK;
}

// Without --add, every code the map names is the index or a company of the database.
bool Import::mappedCodesStored(std::string& problem) const {
  for (const auto& [ticker, code] : map_) {
    if (code != INDEX_TICKER && companyOf_.count(code) == 0 && !add_) {
      problem = stringFormat("kod %s (dla %s w pliku --map) nie wystepuje w bazie %s", code.c_str(),
                             ticker.c_str(), change_.current.c_str());
      return false;
    }
  }
  return true;
}

// The latest date that any stored label names, not the newest session's: the program's own
// imports label a session by its results file, which may be older than sessions before it. So
// no date that a stored session names is ever added again.
std::optional<Day> latestLabelledDay() {
  std::optional<Day> stored;
  for (int row = 0; row < database.sessionCount; ++row)
    if (std::optional<Date> date = labelDate(database.sessionLabels[static_cast<size_t>(row)]))
      stored = std::max(stored.value_or(dayOf(*date)), dayOf(*date));
  return stored;
}

// The day after which sessions are new: --after, or the latest stored date.
bool Import::newestStoredDay(std::string& problem) {
  const std::optional<Day> stored = latestLabelledDay();
  const std::string after = arguments_.text("--after");
  if (!after.empty()) {
    newest_ = dayOf(*isoDate(after));
    if (stored && *newest_ < *stored) {
      problem = stringFormat("--after %s jest wczesniej niz najpozniejsza data sesji w bazie (%s)",
                             after.c_str(), dayText(*stored).c_str());
      return false;
    }
    return true;
  }
  if (newestUndated(problem)) return false;
  newest_ = stored;
  return true;
}

// An undated newest session may be any day after the dated ones, so without --after no day is
// known to be new.
bool Import::newestUndated(std::string& problem) const {
  if (database.sessionCount == 0) return false;
  const LabelField& label = database.sessionLabels[static_cast<size_t>(database.sessionCount - 1)];
  if (labelDate(label)) return false;
  problem = stringFormat(
      "etykieta najnowszej sesji (nr %d) \"%s\" nie jest data; podaj ja opcja --after "
      "RRRR-MM-DD",
      database.droppedCount + database.sessionCount, escapedLabel(label).c_str());
  return true;
}

// Control bytes in a stored code would reach every terminal that shows it, so such a ticker never
// becomes a company; it is listed as skipped.
bool printableCode(const std::string& code) {
  for (char ch : code)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) return false;
  return true;
}

// Not kept: a bulk archive names hundreds of thousands of tickers, and the lookups are cheap.
Resolution Import::resolve(const std::string& ticker) const {
  // A map's words name a blank with '_', as a file name does.
  auto mapped = map_.find(codeOfName(ticker));
  const std::string code = mapped == map_.end() ? ticker : mapped->second;
  Resolution resolution{Target::notInDatabase, code};
  if (code == INDEX_TICKER)
    resolution.target = Target::index;
  else if (companyOf_.count(code) > 0)
    resolution.target = Target::company;
  else if (code.size() > static_cast<size_t>(CODE_LENGTH))
    resolution.target = Target::tooLong;
  else if (add_ && printableCode(code))
    resolution.target = Target::newCompany;
  return resolution;
}

// Whether a ticker's rows go into the database.
bool goesIn(Target target) {
  return target == Target::index || target == Target::company || target == Target::newCompany;
}

// A member is read when its name names a ticker that goes in, or when its name is a date (a
// session file of many tickers).
bool Import::wantedMember(const std::string& member) {
  const std::string ticker = tickerOfName(member);
  if (!ticker.empty() && ticker.find_first_not_of("0123456789-") == std::string::npos) return true;
  const Target target = resolve(ticker).target;
  const bool wanted = goesIn(target) || (target == Target::tooLong && add_);
  if (!wanted) unread_.note(ticker);
  return wanted;
}

bool Import::readSources(std::string& problem) {
  for (const std::string& path : arguments_.positional) {
    // The save replaces both: a source kept under either name would be lost with the import.
    const auto own = databaseFileNamed(path, change_.current);
    if (own && *own != change_.current) {
      problem = stringFormat("%s to plik %s, ktory zapis bazy zastepuje; zmien nazwe zrodla",
                             path.c_str(), own->c_str());
      return false;
    }
    if (!readSource(path, problem)) return false;
  }
  return true;
}

bool Import::readSource(const std::string& path, std::string& problem) {
  static QuoteFile file;
  // Opened once, so that what is checked is what is read.
  const int fd = openNamedInput(path, problem);
  if (fd < 0) return false;
  if (!fileBuffer) fileBuffer.reset(new uint8_t[INPUT_LIMIT + 1]);
  size_t start = 0;
  if (readFromFile(fd, fileBuffer.get(), 4, &start) != FileStatus::ok) start = 0;
  if (isZipArchive(std::string_view(reinterpret_cast<const char*>(fileBuffer.get()), start)))
    return readArchiveSource(fd, path, file, problem);
  size_t size = start;
  const bool read = readRestOfFile(fd, path, INPUT_LIMIT, fileBuffer.get(), size, problem);
  closeFile(fd);
  if (!read || !takeFromBudget(path, size, problem)) return false;
  const std::string_view text(reinterpret_cast<const char*>(fileBuffer.get()), size);
  return readQuoteFile(path, path, text, file, problem) && absorb(path, file, problem);
}

// The wanted members of an archive, each a quote file named "ARCHIVE:MEMBER" in messages.
bool Import::readArchiveSource(int fd, const std::string& path, QuoteFile& file,
                               std::string& problem) {
  const bool showProgress = streamIsTerminal(stderr);
  bool shown = false;
  ArchiveVisit visit;
  visit.wanted = [this](const std::string& member) { return wantedMember(member); };
  visit.take = [&](const std::string& member, std::string_view bytes) {
    const std::string name = path + ":" + member;
    return readQuoteFile(name, member, bytes, file, problem) && absorb(name, file, problem);
  };
  visit.progress = [&](size_t done, size_t total) {
    if (!showProgress || total < PROGRESS_MEMBERS || (done % 100 != 0 && done != total)) return;
    std::fprintf(stderr, "\rmoxdb: %s: %zu z %zu plikow", path.c_str(), done, total);
    shown = true;
  };
  const bool ok = readArchive(fd, path, INPUT_LIMIT, visit, budget_, problem);
  if (shown) std::fputc('\n', stderr);
  return ok;
}

// Every source counts towards the bound of one import.
bool Import::takeFromBudget(const std::string& path, size_t size, std::string& problem) {
  if (size <= budget_) {
    budget_ -= size;
    return true;
  }
  problem = stringFormat(
      "%s: zrodla maja razem wiecej niz %zu MB, a tyle najwyzej czyta jeden import; podziel je "
      "na kilka importow",
      path.c_str(), SOURCES_READ_LIMIT >> 20);
  return false;
}

bool Import::absorb(const std::string& name, const QuoteFile& file, std::string& problem) {
  const int source = static_cast<int>(sourceNames_.size());
  sourceNames_.push_back(name);
  std::vector<Series*> seriesOfTicker;
  if (!settleTickers(name, file, seriesOfTicker, problem)) return false;
  appendRows(file, seriesOfTicker, source);
  return true;
}

// The line of the first row of a file's ticker.
int firstLineOf(const QuoteFile& file, size_t ticker) {
  for (const QuoteRow& row : file.rows)
    if (row.ticker == ticker) return row.line;
  return 0;
}

// Where each of the file's tickers goes: a series, or nowhere. A ticker too long for a code is
// refused where it would go in: in a file named for it, or with --add.
bool Import::settleTickers(const std::string& name, const QuoteFile& file,
                           std::vector<Series*>& seriesOfTicker, std::string& problem) {
  for (size_t at = 0; at < file.tickers.size(); ++at) {
    const std::string& ticker = file.tickers[at];
    const Resolution resolution = resolve(ticker);
    if (resolution.target == Target::tooLong && (file.oneTicker || add_)) {
      problem = stringFormat(
          "%s:%d: ticker %s ma wiecej niz %d znakow; podaj jego kod w pliku --map", name.c_str(),
          firstLineOf(file, at), shownField(ticker).c_str(), CODE_LENGTH);
      return false;
    }
    const bool stored = goesIn(resolution.target);
    if (!stored) skipped_.insert(ticker);
    if (resolution.target == Target::newCompany && series_.count(resolution.code) == 0 &&
        !roomForNewCode(resolution.code, problem))
      return false;
    seriesOfTicker.push_back(stored ? &series_[resolution.code] : nullptr);
  }
  return true;
}

// The names alone decide that there is no room: refused before the rows of one company too
// many are taken, so that fifty large files cost no more than twenty-five.
bool Import::roomForNewCode(const std::string& code, std::string& problem) {
  if (++newCodes_ <= static_cast<size_t>(MAX_COMPANIES - database.companyCount)) return true;
  problem = tooManyCompanies(newCodes_, code);
  return false;
}

std::string tooManyCompanies(size_t added, const std::string& firstWithoutRoom) {
  return stringFormat(
      "za duzo spolek: w bazie %d, nowych %zu, a najwyzej %d (pierwsza bez miejsca: %s)",
      database.companyCount, added, MAX_COMPANIES, shown(firstWithoutRoom).c_str());
}

void Import::appendRows(const QuoteFile& file, const std::vector<Series*>& seriesOfTicker,
                        int source) {
  for (const QuoteRow& row : file.rows) {
    Series* series = seriesOfTicker[row.ticker];
    if (series == nullptr) continue;
    if (series->runs.empty() || series->runs.back().source != source) {
      if (series->points.empty()) series->points.reserve(file.rows.size());
      series->runs.push_back({series->points.size(), source});
    }
    const float volume = toFloat32(row.volume);
    // A fraction is stored as the nearest float too, but that is no rounding of a count.
    const bool rounded =
        row.volume > FLOAT_WHOLE_LIMIT && static_cast<double>(volume) != row.volume;
    series->points.push_back(
        {dayOf(row.date), toFloat32(row.close), volume, row.noVolume, rounded});
  }
}

// Each source's rows are in date order already; rows of one code from several sources are
// merged, and a date that two of them give is refused.
bool Import::mergeSeries(std::string& problem) {
  for (auto& [code, series] : series_)
    if (series.runs.size() > 1 && !mergeRuns(code, series, problem)) return false;
  return true;
}

bool Import::mergeRuns(const std::string& code, Series& series, std::string& problem) const {
  std::vector<Point>& points = series.points;
  std::vector<uint32_t> order(points.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&points](uint32_t a, uint32_t b) { return points[a].day < points[b].day; });
  for (size_t i = 1; i < order.size(); ++i) {
    if (points[order[i]].day != points[order[i - 1]].day) continue;
    problem = stringFormat("%s: data %s powtorzona w plikach %s i %s", code.c_str(),
                           dayText(points[order[i]].day).c_str(),
                           sourceNameOf(series, order[i - 1]), sourceNameOf(series, order[i]));
    return false;
  }
  std::vector<Point> sorted(points.size());
  for (size_t i = 0; i < order.size(); ++i) sorted[i] = points[order[i]];
  points.swap(sorted);
  return true;
}

// The name of the source that gave a series its point.
const char* Import::sourceNameOf(const Series& series, uint32_t point) const {
  auto run = std::upper_bound(series.runs.begin(), series.runs.end(), point,
                              [](uint32_t at, const Run& r) { return at < r.first; });
  return sourceNames_[static_cast<size_t>(std::prev(run)->source)].c_str();
}

// The sessions to add: the dates of the WIG series after the newest stored day; without one,
// the dates of every series.
void Import::findNewSessions() {
  auto found = series_.find(INDEX_TICKER);
  if (found != series_.end()) index_ = &found->second;
  if (index_ != nullptr) {
    takeNewDays(*index_);
    leaveSessionsAfterCompanies();
    countLateRows();
    countEarlyRows();
  } else {
    for (const auto& [code, series] : series_) takeNewDays(series);
    std::sort(sessions_.begin(), sessions_.end());
    sessions_.erase(std::unique(sessions_.begin(), sessions_.end()), sessions_.end());
  }
}

void Import::takeNewDays(const Series& series) {
  for (const Point& point : series.points)
    if (!newest_ || point.day > *newest_) sessions_.push_back(point.day);
}

void Import::countLateRows() {
  Day last = index_->points.back().day;
  if (newest_) last = std::max(last, *newest_);
  for (const auto& [code, series] : series_) {
    if (&series == index_) continue;
    auto late = std::upper_bound(series.points.begin(), series.points.end(), last,
                                 [](Day day, const Point& point) { return day < point.day; });
    if (late == series.points.end()) continue;
    if (late_.count == 0 || late->day < late_.first) late_.first = late->day;
    late_.count += static_cast<int>(series.points.end() - late);
    late_.codes.insert(code);
  }
}

// With company sources, a session after the last date that any of them reaches would hold
// every company as 0, and a later import of their rows would find it already stored.
void Import::leaveSessionsAfterCompanies() {
  std::optional<Day> reach;
  for (const auto& [code, series] : series_)
    if (&series != index_)
      reach = std::max(reach.value_or(series.points.back().day), series.points.back().day);
  if (!reach) return;
  auto after = std::upper_bound(sessions_.begin(), sessions_.end(), *reach);
  if (after == sessions_.end()) return;
  later_ = {static_cast<size_t>(sessions_.end() - after), *after, *reach};
  sessions_.erase(after, sessions_.end());
}

// Company rows dated after the newest stored day and before the index's first date.
void Import::countEarlyRows() {
  const Day first = index_->points.front().day;
  for (const auto& [code, series] : series_) {
    if (&series == index_) continue;
    auto from = series.points.begin();
    if (newest_)
      from = std::upper_bound(series.points.begin(), series.points.end(), *newest_,
                              [](Day day, const Point& point) { return day < point.day; });
    auto to = std::lower_bound(from, series.points.end(), first,
                               [](const Point& point, Day day) { return point.day < day; });
    if (from == to) continue;
    if (early_.count == 0 || from->day < early_.first) early_.first = from->day;
    early_.count += static_cast<int>(to - from);
    early_.codes.insert(code);
  }
}

// The index must go on from the newest stored date: one that starts months later would add
// sessions that jump over the months between, and no later import could put them in.
bool Import::calendarJoins(std::string& problem) const {
  constexpr Day MOST_DAYS_BETWEEN = 7;
  if (index_ == nullptr || !newest_ || arguments_.has("--allow-gap")) return true;
  const std::vector<Point>& points = index_->points;
  auto next = std::lower_bound(points.begin(), points.end(), *newest_,
                               [](const Point& point, Day day) { return point.day < day; });
  if (next == points.end() || next->day <= *newest_ + MOST_DAYS_BETWEEN) return true;
  problem = stringFormat(
      "najnowsza data w bazie to %s, a pierwsza pozniejsza data WIG w zrodlach to %s: sesje "
      "miedzy nimi zostalyby pominiete na zawsze; dolacz plik WIG, ktory je obejmuje, albo "
      "podaj opcje --allow-gap; baza nie zostala zmieniona",
      dayText(*newest_).c_str(), dayText(next->day).c_str());
  return false;
}

// A stored price of 0 is a session without the company's quote; a source that has a row for
// that session's date gives it. Carried prices are quotes and stay.
void Import::fillStoredGaps() {
  std::vector<Day> rowDays(static_cast<size_t>(database.sessionCount), 0);
  for (size_t row = 0; row < rowDays.size(); ++row)
    if (std::optional<Date> date = labelDate(database.sessionLabels[row]))
      rowDays[row] = dayOf(*date);
  refilled_.assign(static_cast<size_t>(database.companyCount), 0);
  for (int c = 0; c < database.companyCount; ++c) {
    auto found = series_.find(trimmedCode(database.companyCodes[static_cast<size_t>(c)]));
    if (found != series_.end())
      refilled_[static_cast<size_t>(c)] =
          fillCompanyGaps(static_cast<size_t>(c), found->second, rowDays);
  }
}

int Import::fillCompanyGaps(size_t company, const Series& series, const std::vector<Day>& rowDays) {
  const CompanyRecord& record = database.companies[company];
  int filled = 0;
  for (size_t row = static_cast<size_t>(std::max(record.firstSession - 1, 0)); row < rowDays.size();
       ++row) {
    if (rowDays[row] == 0 || database.priceTable[company][row] != 0.0f) continue;
    auto point = std::lower_bound(series.points.begin(), series.points.end(), rowDays[row],
                                  [](const Point& p, Day day) { return p.day < day; });
    if (point == series.points.end() || point->day != rowDays[row]) continue;
    database.priceTable[company][row] = point->close;
    database.secondTable[company][row] = point->volume;
    ++filled;
  }
  return filled;
}

// A value on the day itself; inside the source's range without one, the previous close with no
// volume; outside it, nothing. `cursor` moves forward over the days asked for in order.
Source Import::sourceOf(const Series& series, size_t& cursor, Day day, Point& value) const {
  const std::vector<Point>& points = series.points;
  while (cursor < points.size() && points[cursor].day < day) ++cursor;
  if (cursor < points.size() && points[cursor].day == day) {
    value = points[cursor];
    return Source::filled;
  }
  if (cursor > 0 && cursor < points.size()) {
    value = points[cursor - 1];
    value.volume = 0;
    return Source::carried;
  }
  return Source::none;
}

// The companies that --add brings, each from the first new session its series has a value for,
// in the order they start.
bool Import::planNewCompanies(std::string& problem) {
  for (const auto& [code, series] : series_) {
    if (code == INDEX_TICKER || companyOf_.count(code) > 0) continue;
    const size_t start = firstValuedSession(series);
    if (start == sessions_.size()) {
      skipped_.insert(code);  // nothing newer than the database holds
      continue;
    }
    // Its rows end before the sessions that stay: every stored price would be 0.
    const size_t kept = firstKeptSession();
    if (start < kept && series.points.back().day < sessions_[kept]) {
      notAdded_.push_back({code, series.points.back().day});
      continue;
    }
    added_.emplace_back(code, start);
  }
  std::stable_sort(added_.begin(), added_.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  const size_t room = static_cast<size_t>(MAX_COMPANIES - database.companyCount);
  if (added_.size() > room) {
    problem = tooManyCompanies(added_.size(), added_[room].first);
    return false;
  }
  return true;
}

// The first new session that reaches the file: of more than 300, the newest 300 stay.
size_t Import::firstKeptSession() const {
  return sessions_.size() > MAX_SESSIONS ? sessions_.size() - MAX_SESSIONS : 0;
}

// The first new session that the series gives a value, or the number of new sessions.
size_t Import::firstValuedSession(const Series& series) const {
  size_t cursor = 0;
  Point value;
  size_t start = 0;
  while (start < sessions_.size() &&
         sourceOf(series, cursor, sessions_[start], value) == Source::none)
    ++start;
  return start;
}

// The stored count of dropped sessions is a 16-bit number.
bool Import::counterHasRoom(std::string& problem) const {
  const long drops = std::max(0L, static_cast<long>(database.sessionCount) +
                                      static_cast<long>(sessions_.size()) - MAX_SESSIONS);
  if (database.droppedCount + drops <= MAX_DROPPED) return true;
  problem = stringFormat(
      "licznik sesji przekroczylby %d (usunietych juz %d, teraz %ld); baza nie zostala zmieniona",
      MAX_DROPPED, database.droppedCount, drops);
  return false;
}

void Import::fillIncoming(size_t session, bool kept) {
  const Day day = sessions_[session];
  // A label costs a formatted print; only the sessions that reach the file need one.
  if (kept) database.sessionLabels[INCOMING_ROW] = dateLabel(dateOf(day));
  fillIndex(day, kept);
  for (int c = 0; c < database.companyCount; ++c) fillCompany(static_cast<size_t>(c), day, kept);
}

void Import::fillIndex(Day day, bool kept) {
  database.wigTable[INCOMING_ROW] = 0;
  if (index_ == nullptr) return;
  Point value{};
  const Source source = sourceOf(*index_, indexCursor_, day, value);
  if (source != Source::none) database.wigTable[INCOMING_ROW] = value.close;
  if (source == Source::filled && kept && value.noVolume) ++indexNoVolume_;
}

void Import::fillCompany(size_t company, Day day, bool kept) {
  Point value{};
  Source source = Source::none;
  if (seriesOf_[company] != nullptr)
    source = sourceOf(*seriesOf_[company], cursors_[company], day, value);
  database.priceTable[company][INCOMING_ROW] = source == Source::none ? 0.0f : value.close;
  database.secondTable[company][INCOMING_ROW] = source == Source::none ? 0.0f : value.volume;
  database.noteCodeTable[company][INCOMING_ROW] = 0;
  database.noteNumberTable[company][INCOMING_ROW] = 0;
  CompanyTally& tally = tallies_[company];
  ++(source == Source::filled    ? tally.filled
     : source == Source::carried ? tally.carried
                                 : tally.missing);
  if (source == Source::filled && kept) {
    tally.noVolume += value.noVolume ? 1 : 0;
    tally.rounded += value.rounded ? 1 : 0;
  }
}

// One session at a time, as the program imports them. Sessions that the newest 300 will push
// out of the window need only their counts advanced: their values never reach the file, so
// the rows are settled once after them instead of once each.
void Import::placeSessions() {
  for (int c = 0; c < database.companyCount; ++c)
    attachSeries(trimmedCode(database.companyCodes[c]));
  const size_t count = sessions_.size();
  const size_t pushedOut = count > MAX_SESSIONS ? count - MAX_SESSIONS : 0;
  size_t nextAdded = 0;
  for (size_t session = 0; session < count; ++session) {
    for (; nextAdded < added_.size() && added_[nextAdded].second == session; ++nextAdded)
      addCompany(added_[nextAdded].first);
    fillIncoming(session, session >= pushedOut);
    advanceWindow(database);
    if (session + 1 < count && (session >= pushedOut || session + 1 == pushedOut))
      settleIncoming(database);
  }
}

// The next table index reads its values from the code's series, if the sources have one.
void Import::attachSeries(const std::string& code) {
  auto found = series_.find(code);
  seriesOf_.push_back(found == series_.end() ? nullptr : &found->second);
  cursors_.push_back(0);
  tallies_.push_back({});
  codes_.push_back(code);
}

void Import::addCompany(const std::string& code) {
  const int c = database.companyCount++;
  CompanyRecord& company = database.companies[static_cast<size_t>(c)];
  company = CompanyRecord{};
  // An empty window that ends at the newest session: the advance after it opens it.
  company.firstSession = static_cast<int16_t>(database.sessionCount + 1);
  company.sessionSpan = 0;
  company.companyNumber = static_cast<int16_t>(FIRST_COMPANY_NUMBER + c);
  company.codeField = blankPadded(code);
  company.nameField = company.codeField;
  CompanyCode& stored = database.companyCodes[static_cast<size_t>(c)];
  std::memcpy(stored.data(), company.codeField.bytes.data() + 1, CODE_LENGTH);
  stored[CODE_LENGTH] = '\0';
  attachSeries(code);
}

// Tickers come from the sources as they are: their control bytes are no text for a terminal, and
// a ticker column may hold a whole file.
std::string shown(const std::string& ticker) {
  return shownField(ticker);
}

// Whether the database holds companies and the sources give none of them a value: an import that
// would only add sessions with every price 0, whose gap no later import could fill. Without new
// sessions, whether the sources give no company a row at all.
bool Import::fedNoCompany() const {
  if (fedStoredSessions()) return false;
  // Every new index date is after the companies' rows: they feed none of them.
  if (sessions_.empty() && later_.count > 0) return true;
  if (sessions_.empty()) {
    const bool companyRows = std::any_of(series_.begin(), series_.end(), [](const auto& entry) {
      return entry.first != INDEX_TICKER;
    });
    return database.companyCount > 0 && !companyRows && (!skipped_.empty() || unread_.count > 0);
  }
  if (database.companyCount == 0) return false;
  return std::all_of(tallies_.begin(), tallies_.end(),
                     [](const CompanyTally& tally) { return tally.filled == 0; });
}

bool Import::fedStoredSessions() const {
  return std::any_of(refilled_.begin(), refilled_.end(), [](int filled) { return filled > 0; });
}

// At most NAMED_IN_REFUSAL of the `total` skipped tickers, the first of `names`, each after a
// blank.
std::string namedInRefusal(const std::set<std::string>& names, size_t total) {
  std::string text;
  size_t named = 0;
  for (const std::string& ticker : names) {
    if (named++ == NAMED_IN_REFUSAL) break;
    text += " " + shown(ticker);
  }
  if (total > NAMED_IN_REFUSAL) text += stringFormat(" (i %zu innych)", total - NAMED_IN_REFUSAL);
  return text;
}

std::string Import::fedNothing() const {
  std::string text =
      stringFormat("zaden plik nie daje notowan spolkom z bazy %s", change_.current.c_str());
  if (!sessions_.empty())
    text += stringFormat(" w nowych sesjach (od %s do %s)", dayText(sessions_.front()).c_str(),
                         dayText(sessions_.back()).c_str());
  else if (later_.count > 0)
    text +=
        stringFormat(" w nowych sesjach WIG (%zu, od %s): ich pliki koncza sie %s", later_.count,
                     dayText(later_.first).c_str(), dayText(later_.companiesEnd).c_str());
  // A ticker skipped in a loose file and one whose archive member was left unread are the same
  // miss.
  std::set<std::string> names = skipped_;
  names.insert(unread_.first.begin(), unread_.first.end());
  if (!names.empty())
    text += "; pominiete tickery:" + namedInRefusal(names, skipped_.size() + unread_.count) +
            "; podaj ich kody w pliku --map albo dodaj je opcja --add";
  return text + "; baza nie zostala zmieniona";
}

int Import::reportNoNewSessions() const {
  if (fedNoCompany()) return fail(fedNothing());
  std::printf("Brak nowych sesji%s; baza nie zostala zmieniona\n",
              newest_ ? (" po " + dayText(*newest_)).c_str() : "");
  printSkipped();
  printLateRows();
  printLeftOut();
  return STATUS_OK;
}

void Import::printSkipped() const {
  if (unread_.count > 0)
    std::printf("Nieczytane pliki archiwow (ich tickerow nie ma w bazie): %zu\n", unread_.count);
  if (skipped_.empty()) return;
  std::printf("Pominiete tickery (nie ma ich w bazie%s):", add_ ? " albo brak nowych sesji" : "");
  for (const std::string& ticker : skipped_) std::printf(" %s", shown(ticker).c_str());
  std::printf("\n");
}

void Import::printLateRows() const {
  if (late_.count == 0) return;
  std::printf("Pominiete wiersze po ostatniej dacie WIG (%s): %d, od %s:",
              dayText(index_->points.back().day).c_str(), late_.count,
              dayText(late_.first).c_str());
  for (const std::string& code : late_.codes) std::printf(" %s", shown(code).c_str());
  std::printf("\n");
}

// What the sources hold that this import leaves out, and why.
void Import::printLeftOut() const {
  if (early_.count > 0) {
    std::printf("Pominiete wiersze przed pierwsza data WIG (%s): %d, od %s:",
                dayText(index_->points.front().day).c_str(), early_.count,
                dayText(early_.first).c_str());
    for (const std::string& code : early_.codes) std::printf(" %s", shown(code).c_str());
    std::printf("\n");
  }
  if (later_.count > 0)
    std::printf("Sesje WIG po ostatniej dacie spolek (%s) zostawione na pozniej: %zu, od %s\n",
                dayText(later_.companiesEnd).c_str(), later_.count, dayText(later_.first).c_str());
  if (!notAdded_.empty()) {
    std::printf("Nie dodane spolki (brak notowan w sesjach, ktore zostaja w bazie, od %s):",
                dayText(sessions_[firstKeptSession()]).c_str());
    for (const NotAdded& code : notAdded_)
      std::printf(" %s (notowania do %s)", shown(code.code).c_str(), dayText(code.last).c_str());
    std::printf("\n");
  }
  std::string refilled;
  for (size_t c = 0; c < refilled_.size(); ++c)
    if (refilled_[c] > 0)
      refilled += stringFormat(" %s %d", shown(trimmedCode(database.companyCodes[c])).c_str(),
                               refilled_[c]);
  if (!refilled.empty())
    std::printf("Uzupelnione zapisane sesje bez danych:%s\n", refilled.c_str());
}

void Import::printSummary(bool written) const {
  printSessionTable();
  printAddedCompanies();
  printSkipped();
  printLateRows();
  printLeftOut();
  printVolumeNotes();
  std::printf("Usuniete najstarsze sesje: %d\n", database.droppedCount - droppedBefore_);
  printOutcome(written);
}

void Import::printSessionTable() const {
  if (sessions_.empty()) {
    std::printf("Nowe sesje: 0\n");
    return;
  }
  std::printf("Nowe sesje: %zu, od %s do %s%s\n", sessions_.size(),
              dayText(sessions_.front()).c_str(), dayText(sessions_.back()).c_str(),
              index_ == nullptr ? " (bez WIG: daty ze wszystkich plikow, WIG = 0)" : " (daty WIG)");
  std::printf("%-10s %7s %12s %10s\n", "spolka", "notowan", "przeniesione", "bez danych");
  for (size_t c = 0; c < codes_.size(); ++c) {
    const CompanyTally& tally = tallies_[c];
    std::printf("%-10s %7d %12d %10d\n", shown(codes_[c]).c_str(), tally.filled, tally.carried,
                tally.missing);
  }
  std::printf(
      "(przeniesione: brak notowania w zakresie pliku, cena z poprzedniej sesji, wolumen 0;\n"
      " bez danych: cena 0)\n");
}

void Import::printAddedCompanies() const {
  if (added_.empty()) return;
  std::printf("Nowe spolki:");
  // The first session stored with its quote, not the first of the window's sessions it started in.
  const size_t kept = firstKeptSession();
  for (const auto& [code, start] : added_)
    std::printf(" %s (od %s)", shown(code).c_str(),
                dayText(sessions_[std::max(start, kept)]).c_str());
  std::printf("\n");
}

// Rows stored with a volume other than the file's: none given, or one no float holds.
void Import::printVolumeNotes() const {
  std::string noVolume;
  if (indexNoVolume_ > 0) noVolume += stringFormat(" %s %d", INDEX_TICKER, indexNoVolume_);
  int rounded = 0;
  for (size_t c = 0; c < codes_.size(); ++c) {
    if (tallies_[c].noVolume > 0)
      noVolume += stringFormat(" %s %d", shown(codes_[c]).c_str(), tallies_[c].noVolume);
    rounded += tallies_[c].rounded;
  }
  if (!noVolume.empty())
    std::printf("Wiersze bez wolumenu (zapisany wolumen 0):%s\n", noVolume.c_str());
  if (rounded > 0)
    std::printf("Wolumeny powyzej 16777216 zapisane w zaokragleniu (liczba 4-bajtowa): %d\n",
                rounded);
}

void Import::printOutcome(bool written) const {
  if (written)
    std::printf("Zapisano %s%s\n", change_.current.c_str(),
                change_.existed ? (" (poprzednia baza: " + change_.backup + ")").c_str() : "");
  else
    std::printf("Proba (--dry-run): baza nie zostala zmieniona\n");
}

// Read the sources, settle their tickers, find the new sessions, check that they feed the
// database, place them, save, and report.
int Import::run() {
  const std::string mapPath = arguments_.text("--map");
  if (!mapPath.empty())
    if (int status = readMap(mapPath); status != STATUS_OK) return status;
  if (int status = loadDatabase(); status != STATUS_OK) return status;
  std::string problem;
  if (!readSources(problem) || !mergeSeries(problem)) return fail(problem);
  findNewSessions();
  if (!calendarJoins(problem)) return fail(problem);
  fillStoredGaps();
  if (sessions_.empty() && !fedStoredSessions()) return reportNoNewSessions();
  if (!planNewCompanies(problem) || !counterHasRoom(problem)) return fail(problem);
  placeSessions();
  if (fedNoCompany()) return fail(fedNothing());
  const bool write = !arguments_.has("--dry-run");
  if (write && !saveChange(change_, database, problem)) return fail(problem);
  printSummary(write);
  return STATUS_OK;
}

}  // namespace

int runImport(const Arguments& arguments) {
  Import import(arguments);
  return import.run();
}
