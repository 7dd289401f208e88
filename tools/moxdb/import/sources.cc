#include "tools/moxdb/import/sources.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "database/quote_database.h"
#include "platform/files.h"
#include "platform/output_kind.h"
#include "tools/moxdb/common/bounded_input.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/readers/quote_files.h"
#include "tools/moxdb/readers/zip_archive.h"

namespace {

// Every whole number up to 2^24 is a float.
constexpr double FLOAT_WHOLE_LIMIT = 16777216.0;
// Archives with fewer members are read before anyone would wonder what is happening.
constexpr size_t PROGRESS_MEMBERS = 200;

// What reading the sources carries from one to the next.
struct Reading {
  const Tickers& tickers;
  Sources& sources;
  size_t room;                         // for new codes
  size_t newCodes = 0;                 // codes that --add would make companies
  size_t budget = SOURCES_READ_LIMIT;  // what the sources may still hold
  QuoteFile file;                      // reused: its storage kept from one file to the next
};

// One buffer for every loose source, its pages touched only as far as the largest file.
std::unique_ptr<uint8_t[]> fileBuffer;

// A name that is a date names a session file of many tickers, not a ticker.
bool sessionFileName(const std::string& ticker) {
  return !ticker.empty() && ticker.find_first_not_of("0123456789-") == std::string::npos;
}

// A member is read when its name names a ticker that goes in, or when it is a session file.
bool wantedMember(Reading& reading, const std::string& member) {
  const std::string ticker = tickerOfName(member);
  if (sessionFileName(ticker)) return true;
  const Target target = resolve(reading.tickers, ticker).target;
  const bool wanted = goesIn(target) || (target == Target::tooLong && reading.tickers.add);
  if (!wanted) reading.sources.unread.note(ticker);
  return wanted;
}

// The line of the first row of a file's ticker.
int firstLineOf(const QuoteFile& file, size_t ticker) {
  for (const QuoteRow& row : file.rows)
    if (row.ticker == ticker) return row.line;
  return 0;
}

// The names alone decide that there is no room: refused before the rows of one company too
// many are taken, so that fifty large files cost no more than twenty-five.
bool roomForNewCode(Reading& reading, const std::string& code, std::string& problem) {
  if (++reading.newCodes <= reading.room) return true;
  problem =
      tooManyCompanies(static_cast<int>(MAX_COMPANIES - reading.room), reading.newCodes, code);
  return false;
}

// Where each of the file's tickers goes: a series, or nowhere. A ticker too long for a code is
// refused where it would go in: in a file named for it, or with --add.
bool settleTickers(Reading& reading, const std::string& name, std::vector<Series*>& seriesOfTicker,
                   std::string& problem) {
  const QuoteFile& file = reading.file;
  for (size_t at = 0; at < file.tickers.size(); ++at) {
    const std::string& ticker = file.tickers[at];
    const Resolution resolution = resolve(reading.tickers, ticker);
    if (resolution.target == Target::tooLong && (file.oneTicker || reading.tickers.add)) {
      problem = stringFormat(
          "%s:%d: ticker %s ma wiecej niz %d znakow; podaj jego kod w pliku --map", name.c_str(),
          firstLineOf(file, at), shownField(ticker).c_str(), CODE_LENGTH);
      return false;
    }
    const bool stored = goesIn(resolution.target);
    if (!stored) reading.sources.skipped.insert(ticker);
    if (resolution.target == Target::newCompany &&
        reading.sources.series.count(resolution.code) == 0 &&
        !roomForNewCode(reading, resolution.code, problem))
      return false;
    seriesOfTicker.push_back(stored ? &reading.sources.series[resolution.code] : nullptr);
  }
  return true;
}

void appendRows(const QuoteFile& file, const std::vector<Series*>& seriesOfTicker, int source) {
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

// One quote file's bytes, read and taken into the series.
bool takeFile(Reading& reading, const std::string& name, std::string_view fileName,
              std::string_view bytes, std::string& problem) {
  if (!readQuoteFile(name, fileName, bytes, reading.file, problem)) return false;
  const int source = static_cast<int>(reading.sources.names.size());
  reading.sources.names.push_back(name);
  std::vector<Series*> seriesOfTicker;
  if (!settleTickers(reading, name, seriesOfTicker, problem)) return false;
  appendRows(reading.file, seriesOfTicker, source);
  return true;
}

void showProgress(const std::string& path, size_t done, size_t total, bool& shown) {
  if (total < PROGRESS_MEMBERS || (done % 100 != 0 && done != total)) return;
  std::fprintf(stderr, "\rmoxdb: %s: %zu z %zu plikow", path.c_str(), done, total);
  shown = true;
}

// The members of an archive that an import wants, in its stored order. One without a single file
// is refused as an empty file is.
bool wantedMembers(Reading& reading, const Archive& archive, const std::string& path,
                   std::vector<bool>& wanted, std::string& problem) {
  wanted.assign(archive.members, false);
  size_t files = 0;
  for (size_t index = 0; index < archive.members; ++index) {
    const char* member = memberFile(archive, index);
    if (member == nullptr) continue;
    ++files;
    wanted[index] = wantedMember(reading, member);
  }
  if (files == 0) problem = stringFormat("%s: archiwum nie zawiera zadnego pliku", path.c_str());
  return files > 0;
}

// The wanted members of an archive, each a quote file named "ARCHIVE:MEMBER" in messages.
bool readArchiveSource(Reading& reading, int fd, const std::string& path, std::string& problem) {
  Archive archive;
  std::vector<bool> wanted;
  std::vector<size_t> sizes;
  if (!openArchive(fd, path, archive, problem) ||
      !wantedMembers(reading, archive, path, wanted, problem) ||
      !measureMembers(archive, path, wanted, INPUT_LIMIT, reading.budget, sizes, problem))
    return false;
  const bool progress = streamIsTerminal(stderr);
  bool shown = false;
  std::vector<char> bytes;
  bool ok = true;
  for (size_t index = 0; ok && index <= archive.members; ++index) {
    if (progress) showProgress(path, index, archive.members, shown);
    if (index == archive.members || !wanted[index]) continue;
    const std::string member = memberFile(archive, index);
    ok = readMember(archive, path, index, sizes[index], bytes, problem) &&
         takeFile(reading, path + ":" + member, member,
                  std::string_view(bytes.data(), sizes[index]), problem);
  }
  if (shown) std::fputc('\n', stderr);
  return ok;
}

// Every source counts towards the bound of one import.
bool takeFromBudget(Reading& reading, const std::string& path, size_t size, std::string& problem) {
  if (size <= reading.budget) {
    reading.budget -= size;
    return true;
  }
  problem = stringFormat(
      "%s: zrodla maja razem wiecej niz %zu MB, a tyle najwyzej czyta jeden import; podziel je "
      "na kilka importow",
      path.c_str(), SOURCES_READ_LIMIT >> 20);
  return false;
}

bool readSource(Reading& reading, const std::string& path, std::string& problem) {
  // Opened once, so that what is checked is what is read.
  const int fd = openNamedInput(path, problem);
  if (fd < 0) return false;
  if (!fileBuffer) fileBuffer.reset(new uint8_t[INPUT_LIMIT + 1]);
  size_t size = 0;
  if (readFromFile(fd, fileBuffer.get(), 4, &size) != FileStatus::ok) size = 0;
  if (isZipArchive(std::string_view(reinterpret_cast<const char*>(fileBuffer.get()), size)))
    return readArchiveSource(reading, fd, path, problem);
  const bool read = readRestOfFile(fd, path, INPUT_LIMIT, fileBuffer.get(), size, problem);
  closeFile(fd);
  if (!read || !takeFromBudget(reading, path, size, problem)) return false;
  const std::string_view text(reinterpret_cast<const char*>(fileBuffer.get()), size);
  return takeFile(reading, path, path, text, problem);
}

// Bytes enough for the first line of any layout this import reads.
constexpr size_t START_BYTES = 4096;

// The new code a file or member named `name` brings under --add, noted once in `codes`.
void noteNamedCode(const Tickers& tickers, std::string_view name, std::vector<std::string>& codes) {
  const Resolution resolution = resolve(tickers, tickerOfName(name));
  if (resolution.target == Target::newCompany &&
      std::find(codes.begin(), codes.end(), resolution.code) == codes.end())
    codes.push_back(resolution.code);
}

// The new codes that a source's names give for certain: a loose file's own name when its layout
// has no ticker column, or the names of the members an archive's directory lists, as they are
// chosen for reading. A source that cannot be opened is left to the reading, which names why.
void noteCodesOfSource(Reading& reading, const std::string& path, std::vector<std::string>& codes) {
  std::string ignored;
  const int fd = openNamedInput(path, ignored);
  if (fd < 0) return;
  uint8_t start[START_BYTES];
  size_t size = 0;
  if (readFromFile(fd, start, sizeof start, &size) != FileStatus::ok) size = 0;
  const std::string_view text(reinterpret_cast<const char*>(start), size);
  if (!isZipArchive(text)) {
    closeFile(fd);
    if (tickerNamedByFile(text)) noteNamedCode(reading.tickers, path, codes);
    return;
  }
  Archive archive;
  std::vector<bool> wanted;
  UnreadMembers unread;
  std::swap(unread, reading.sources.unread);  // the reading notes them
  if (openArchive(fd, path, archive, ignored) &&
      wantedMembers(reading, archive, path, wanted, ignored))
    for (size_t index = 0; index < archive.members; ++index)
      if (wanted[index] && !sessionFileName(tickerOfName(memberFile(archive, index))))
        noteNamedCode(reading.tickers, memberFile(archive, index), codes);
  std::swap(unread, reading.sources.unread);
}

// The names alone decide that the new companies are too many, so no row is read before the
// refusal: fifty large files then cost no more than their first bytes.
bool roomForNamedCodes(Reading& reading, const std::vector<std::string>& paths,
                       std::string& problem) {
  if (!reading.tickers.add) return true;
  std::vector<std::string> codes;
  for (const std::string& path : paths) noteCodesOfSource(reading, path, codes);
  if (codes.size() <= reading.room) return true;
  problem = tooManyCompanies(static_cast<int>(MAX_COMPANIES - reading.room), codes.size(),
                             codes[reading.room]);
  return false;
}

// The name of the source that gave a series its point.
const char* sourceNameOf(const Sources& sources, const Series& series, uint32_t point) {
  auto run = std::upper_bound(series.runs.begin(), series.runs.end(), point,
                              [](uint32_t at, const Run& r) { return at < r.first; });
  return sources.names[static_cast<size_t>(std::prev(run)->source)].c_str();
}

bool mergeRuns(const Sources& sources, const std::string& code, Series& series,
               std::string& problem) {
  std::vector<Point>& points = series.points;
  std::vector<uint32_t> order(points.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&points](uint32_t a, uint32_t b) { return points[a].day < points[b].day; });
  for (size_t i = 1; i < order.size(); ++i) {
    if (points[order[i]].day != points[order[i - 1]].day) continue;
    problem = stringFormat("%s: data %s powtorzona w plikach %s i %s", code.c_str(),
                           dayText(points[order[i]].day).c_str(),
                           sourceNameOf(sources, series, order[i - 1]),
                           sourceNameOf(sources, series, order[i]));
    return false;
  }
  std::vector<Point> sorted(points.size());
  for (size_t i = 0; i < order.size(); ++i) sorted[i] = points[order[i]];
  points.swap(sorted);
  return true;
}

}  // namespace

std::string tooManyCompanies(int stored, size_t added, const std::string& firstWithoutRoom) {
  return stringFormat(
      "za duzo spolek: w bazie %d, nowych %zu, a najwyzej %d (pierwsza bez miejsca: %s)", stored,
      added, MAX_COMPANIES, shownField(firstWithoutRoom).c_str());
}

bool readSources(const Tickers& tickers, const SourceRequest& request, Sources& sources,
                 std::string& problem) {
  Reading reading{tickers,
                  sources,
                  static_cast<size_t>(MAX_COMPANIES - request.storedCompanies),
                  0,
                  SOURCES_READ_LIMIT,
                  QuoteFile{}};
  for (const std::string& path : request.paths) {
    // The save replaces both: a source kept under either name would be lost with the import.
    const auto own = databaseFileNamed(path, request.database);
    if (own && *own != request.database) {
      problem = stringFormat("%s to plik %s, ktory zapis bazy zastepuje; zmien nazwe zrodla",
                             path.c_str(), own->c_str());
      return false;
    }
  }
  if (!roomForNamedCodes(reading, request.paths, problem)) return false;
  for (const std::string& path : request.paths)
    if (!readSource(reading, path, problem)) return false;
  // Each source's rows are in date order already; rows of one code from several sources are
  // merged, and a date that two of them give is refused.
  for (auto& [code, series] : sources.series)
    if (series.runs.size() > 1 && !mergeRuns(sources, code, series, problem)) return false;
  return true;
}
