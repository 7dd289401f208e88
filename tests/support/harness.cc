/*
 * Holds the part of the harness that is the same on every platform: scratch directories,
 * whole-file reads and writes, launchers for the programs, ready-made databases and text
 * splitting. The launchers here fill a RunOptions and end in runIn, which, like filePath, is
 * defined once for POSIX and once for Windows. Databases are made from text by a real moxdb build
 * run in a directory, so tests that use them also depend on that command working. The global
 * `loaded` is the state tests share: load fills it, and they read it afterwards.
 */
#include "harness.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "database/format.h"

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file, so callers who
// care must check. Binary mode keeps CR LF pairs intact on Windows.
std::string slurp(const std::string& path) {
  std::ifstream in(filePath(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(filePath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open is caught here too, since a stream that never opened stays failed through the
  // write. No folder is created on the way, so the parent must exist.
  if (!out) throw std::runtime_error("cannot write " + path);
}

// TMPDIR where it is set, else the system's own folder for them.
TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().generic_string()) {}

TempDir::TempDir(const std::string& folder) {
  const std::filesystem::path base = folder;
  std::random_device random;
  // create_directory returns false both for a name already taken and for an error, so either leads
  // to another random name. Only a directory newly made here is accepted, which keeps tests
  // running side by side out of each other's files.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The 14 characters of the prefix, 8 hex digits and the closing NUL take 23 of the 32 bytes.
    char name[32];
    std::snprintf(name, sizeof name, "merkasto-test-%08x", static_cast<unsigned>(random()));
    std::error_code error;
    if (std::filesystem::create_directory(base / name, error)) {
      path_ = (base / name).generic_string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

// The error_code form keeps a filesystem error from leaving the destructor as an exception; a
// folder that cannot be removed is simply left behind.
TempDir::~TempDir() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  writeFile(path_ + "/" + name, bytes);
}

void TempDir::write(const FileMap& files) const {
  for (const auto& [name, bytes] : files) write(name, bytes);
}

std::string TempDir::read(const std::string& name) const {
  return slurp(path_ + "/" + name);
}

// symlink_status looks at the name itself and does not follow it, so a link whose target is gone
// still counts as existing.
bool TempDir::exists(const std::string& name) const {
  std::error_code error;
  return std::filesystem::exists(
      std::filesystem::symlink_status(filePath(path_ + "/" + name), error));
}

// Lists the top level only: subfolders are not entered. is_regular_file follows links, hence the
// separate is_symlink test that leaves linked files out.
FileMap TempDir::files() const {
  FileMap result;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
    std::error_code kind;
    // MOX.LCK is the folder's lock, made once and kept, not something a run wrote.
    if (entry.is_regular_file(kind) && !entry.is_symlink(kind) &&
        entry.path().filename() != "MOX.LCK")
      result[entry.path().filename().string()] = slurp(entry.path().string());
  }
  return result;
}

// The directory is gone when this returns, so RunResult::files is the only record of what the
// program wrote.
RunResult runMerkasto(const FileMap& files, const std::string& input, const RunOptions& options) {
  TempDir dir;
  dir.write(files);
  return runIn(dir, input, options);
}

RunResult runMoxdb(const TempDir& dir, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment) {
  RunOptions options;
  options.environment = environment;
  return runMoxdb(dir, arguments, options);
}

RunResult runMoxdb(const TempDir& dir, const std::vector<std::string>& arguments,
                   RunOptions options) {
  options.arguments = arguments;
  // inherited is the default of RunOptions, so it cannot be told from a deliberate choice; a
  // caller who passes it still gets joined output.
  if (options.errors == ErrorOutput::inherited) options.errors = ErrorOutput::joined;
  return runIn(dir, "", options, MOXDB_BINARY);
}

// `command` is split at blanks with no regard for quotes, so no argument may contain one. The
// report of time comes on standard error after whatever moxdb wrote there, which is why the errors
// are kept apart and the label is searched for. stol stops at the line end: "5120\n" after the
// label gives 5120.
long moxdbPeakKilobytes(const TempDir& dir, const std::string& command, std::string& errors) {
  RunOptions options;
  options.errors = ErrorOutput::apart;
  options.arguments = {"-v", MOXDB_BINARY};
  std::istringstream words(command);
  for (std::string word; words >> word;) options.arguments.push_back(word);
  const RunResult run = runIn(dir, "", options, "/usr/bin/time");
  errors = run.errors;
  const std::string label = "Maximum resident set size (kbytes): ";
  const size_t at = run.errors.find(label);
  if (run.status != 0 || at == std::string::npos) return -1;
  return std::stol(run.errors.substr(at + label.size()));
}

std::string builtDatabase(const std::string& text) {
  TempDir dir;
  dir.write("db.txt", text);
  RunResult built = runMoxdb(dir, {"build", "db.txt", "MOX.DAT"});
  // EXPECT, not ASSERT, because a function that returns a value cannot use the fatal form. After a
  // refusal the function goes on and returns whatever MOX.DAT holds, empty if none was made.
  EXPECT_EQ(built.status, 0) << built.output;
  return dir.read("MOX.DAT");
}

void buildDatabase(const TempDir& dir, const std::string& text) {
  dir.write("MOX.DAT", builtDatabase(text));
}

// Writes one text for the whole database and builds it once. Row 59, for example, becomes session
// 60 labelled 2025-03-01 with wig 1009, and its quote for K00 is 10.59. The returned dates are in
// session order, so dates[row] labels session row + 1.
std::vector<std::string> buildFullDatabase(const TempDir& dir) {
  char line[80];
  std::string text;
  for (int c = 0; c < MAX_COMPANIES; ++c) {
    std::snprintf(line, sizeof line, "company %d code K%02d\n", 101 + c, c);
    text += line;
  }
  // Counting in sys_days lets the calendar carry over month ends; the conversion to year_month_day
  // then gives the parts to print.
  const std::chrono::sys_days first = std::chrono::year{2025} / 1 / 1;
  std::vector<std::string> dates;
  for (int row = 0; row < MAX_SESSIONS; ++row) {
    const std::chrono::year_month_day day{first + std::chrono::days{row}};
    std::snprintf(line, sizeof line, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    dates.push_back(line);
    std::snprintf(line, sizeof line, "session %d label \"%s\" wig %d\n", row + 1,
                  dates.back().c_str(), 1000 + row % 50);
    text += line;
    for (int c = 0; c < MAX_COMPANIES; ++c) {
      std::snprintf(line, sizeof line, "quote K%02d %d.%02d - 0 1\n", c, 10 + c, row % 100);
      text += line;
    }
  }
  buildDatabase(dir, text);
  return dates;
}

// A failed ASSERT returns from this function only, so the calling test runs on unless it checks
// for a fatal failure. The same holds for load.
void layOutDemo(const TempDir& dir) {
  const std::string demo = std::string(TEST_DATA_DIR) + "/../../demo";
  for (const char* name :
       {"MOX.txt", "KINGBLOK.TXT", "KINGLIN.TXT", "TELEGAZ.TXT", "MERKASTO.PFL"}) {
    const std::string bytes = slurp(demo + "/" + name);
    ASSERT_FALSE(bytes.empty()) << name;
    dir.write(name, bytes);
  }
  // Without the recursive option, copy takes the files directly in eod and none of its subfolders.
  std::filesystem::copy(demo + "/eod", dir.path() + "/eod");
  RunResult build = runMoxdb(dir, {"build", "MOX.txt", "MOX.DAT"});
  ASSERT_EQ(build.status, 0) << build.output;
}

QuoteDatabase loaded;

void load(const std::string& bytes) {
  DatabaseCheck check =
      parseDatabase(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), loaded);
  ASSERT_EQ(check.damage, DatabaseDamage::none);
}

// `profile` goes into the shell command unquoted, so it must hold no blanks or shell characters.
// The string ends right after it: the caller adds a blank before its own words.
std::string browserCommand(const std::string& profile) {
  // Its sandbox cannot start as root; a test run as root has nothing to protect from it.
  return std::string(
             "timeout 60 chromium --headless --disable-gpu --disable-quic --no-first-run "
             "--disable-background-networking --disable-component-update --disable-sync ") +
         (runningAsRoot() ? "--no-sandbox " : "") + "--user-data-dir=" + profile;
}

std::string readFile(const std::string& path) {
  return slurp(path);
}

// The search resumes one character further on, so overlapping matches count: "aa" occurs 3 times
// in "aaaa".
int occurrences(const std::string& text, const std::string& piece) {
  int count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a" and an empty text gives no lines. A
// CR before the "\n" stays in the line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    result.push_back(text.substr(start, end - start));
  if (start < text.size()) result.push_back(text.substr(start));
  return result;
}

// Text after the last CR LF fails the test and is not returned. A lone "\n" does not end a line
// here.
std::vector<std::string> crlfLines(const std::string& bytes) {
  std::vector<std::string> result;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    result.push_back(bytes.substr(start, end - start));
  EXPECT_EQ(start, bytes.size()) << "the file does not end in CR LF";
  return result;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  // Without this return, a text of blanks alone would make substr throw on npos.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> result;
  std::istringstream in(line);
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

bool endsWith(const std::string& text, const std::string& ending) {
  // The size test must come first, or the subtraction would wrap around for a text shorter than
  // the ending.
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Expects bare "\n" line ends: a text that already has "\r\n" would come out with "\r\r\n".
std::string crlf(const std::string& text) {
  std::string result;
  for (char ch : text) {
    if (ch == '\n') result += '\r';
    result += ch;
  }
  return result;
}

std::string readTestData(const std::string& name) {
  return slurp(std::string(TEST_DATA_DIR) + "/" + name);
}

// When one text is the beginning of the other, the reported byte is the shorter length: "ab"
// against "abc" gives sizes 2 and 3, difference at byte 2.
testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                     << ", first difference at byte " << at;
}
