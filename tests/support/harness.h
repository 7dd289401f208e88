// Runs the real binary in a fresh temporary directory with given standard input, and returns
// what it printed, its exit status and the files the directory then holds.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "database/quote_database.h"

using FileMap = std::map<std::string, std::string>;

struct RunResult {
  std::string output;
  std::string errors;  // standard error, when the run kept it apart
  int status = -1;     // exit status; 128 + signal number when a signal ended it
  FileMap files;       // every regular file of the directory after the run, by name
};

// Where the child's standard error goes.
enum class ErrorOutput {
  inherited,  // the test's own, so that a sanitizer's report shows in its log
  joined,     // into RunResult::output, in order with standard output
  apart,      // into RunResult::errors
};

// Where the child's standard output goes.
enum class StandardOutput {
  captured,    // into RunResult::output
  closedPipe,  // a pipe whose reader has already gone, SIGPIPE at its default as a shell leaves it
  full,        // /dev/full, a disk with no room left (Wine's Windows programs see it as one too)
};

struct RunOptions {
  long fileSizeLimit = -1;               // RLIMIT_FSIZE for the child, SIGXFSZ ignored
  long addressSpaceLimit = -1;           // RLIMIT_AS for the child, in bytes
  std::vector<std::string> arguments;    // after the program name
  std::vector<std::string> environment;  // NAME=value entries added to the child's
  // A guard against a hang, never a measure. On two cores (taskset -c 0,1) beside two busy
  // loops on them, the whole suite at ctest -j 2, the slowest child of the sanitizer build took
  // 2.2 s (1.1 s of CPU: the import that reads a 16 MB archive member), the slowest headless
  // browser 3.8 s and the slowest child of the release build 0.2 s. The import of the bound's
  // old fixture, 151 MB of blank lines, took 46 s there (13.6 s of CPU). The one child that
  // waits by design is fetch's against a server that answers 31 s late, past its 30 s request
  // time: about 39 s in both builds there.
  int timeoutSeconds = 120;
  ErrorOutput errors = ErrorOutput::inherited;
  StandardOutput output = StandardOutput::captured;
};

class TempDir {
 public:
  TempDir();
  // In `base` instead of the temporary folder.
  explicit TempDir(const std::string& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const;
  void write(const FileMap& files) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  FileMap files() const;

 private:
  std::string path_;
};

// Runs `binary` with its working directory `dir`.
RunResult runIn(const TempDir& dir, const std::string& input, const RunOptions& options = {},
                const char* binary = MERKASTO_BINARY);

// Runs the program in a fresh directory holding `files`.
RunResult runMerkasto(const FileMap& files, const std::string& input,
                      const RunOptions& options = {});

// Runs the real moxdb in `dir` with `arguments`, its complaints joined to its output, and with
// `environment` (NAME=value entries) added to the test's.
RunResult runMoxdb(const TempDir& dir, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {});
// The same under the limits of `options`; its arguments are replaced by `arguments` and its
// standard error goes where it says (joined unless told otherwise).
RunResult runMoxdb(const TempDir& dir, const std::vector<std::string>& arguments,
                   RunOptions options);

// The peak resident memory in KB of moxdb running `command` (its words) in `dir`, as
// /usr/bin/time -v reports it; -1, with `errors` set to what it said, when the run fails.
long moxdbPeakKilobytes(const TempDir& dir, const std::string& command, std::string& errors);

// The database file that moxdb build makes of `text`; a refusal fails the test.
std::string builtDatabase(const std::string& text);
// The same file written into `dir` as MOX.DAT.
void buildDatabase(const TempDir& dir, const std::string& text);
// A full database in `dir`: companies K00 to K24 over 300 sessions labelled with the days from
// 2025-01-01 on, which it returns (YYYY-MM-DD).
std::vector<std::string> buildFullDatabase(const TempDir& dir);

// What scripts/demo.sh lays out: the demo's files and its eod/ folder beside a MOX.DAT that moxdb
// builds from MOX.txt.
void layOutDemo(const TempDir& dir);

// The database the last `load` read, as the program's loader leaves it.
extern QuoteDatabase loaded;
// Reads the bytes of a database file into `loaded`; a file the loader refuses fails the test.
void load(const std::string& bytes);

#ifndef __has_feature
#define __has_feature(x) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
inline constexpr bool UNDER_ASAN = true;
#else
inline constexpr bool UNDER_ASAN = false;
#endif

// Preloads the tests' fault shim (tests/fault_shim) into the runs made with `options`; the shim
// is steered by MERKASTO_FAULT_* entries of the environment.
void preloadFaultShim(RunOptions& options);

// What a shell command writes on its standard output, and its wait status if asked.
std::string commandOutput(const std::string& command, int* status = nullptr);

// Whether a command of that name is on the PATH.
bool haveCommand(const std::string& name);
bool runningAsRoot();

// The shell command that starts headless Chromium with a fresh profile in the folder `profile`,
// asking nothing of the network, ended if it hangs; the page and what to make of it follow.
std::string browserCommand(const std::string& profile);

// The file a test's name stands for. On Windows its bytes are read as UTF-8 where they are
// UTF-8, as a name typed on a wide command line reaches moxdb, else in the ANSI code page.
std::filesystem::path filePath(const std::string& name);
// The bytes of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
// Creates or empties the file and writes the bytes; throws when that fails.
void writeFile(const std::string& path, const std::string& bytes);

// Second names of a file; false where the system cannot make them.
bool makeSymbolicLink(const std::string& target, const std::string& path);
bool makeHardLink(const std::string& from, const std::string& to);
// Which file a name leads to (device and file number), comparable between names; empty when
// there is none.
std::string fileIdentity(const std::string& path);

// Which build the tests drive. The black-box tests are the same for both; a test of a POSIX
// mechanism (a symbolic link, a FIFO, the fault shim, tmux) skips on Windows with the reason.
#ifdef _WIN32
inline constexpr bool WINDOWS_BUILD = true;
#else
inline constexpr bool WINDOWS_BUILD = false;
#endif
#define SKIP_ON_WINDOWS(reason) \
  if (WINDOWS_BUILD) GTEST_SKIP() << "not on the Windows build: " << reason

int occurrences(const std::string& text, const std::string& piece);
// The lines of `text` without their "\n"; a last line without one counts too.
std::vector<std::string> lines(const std::string& text);
// The lines of a DOS text file without their CR LF; a file that does not end in one fails the
// test.
std::vector<std::string> crlfLines(const std::string& bytes);
// `text` without the blanks, tabs and CRs at either end.
std::string trimmed(const std::string& text);
// The blank-separated words of a line.
std::vector<std::string> fields(const std::string& line);
bool endsWith(const std::string& text, const std::string& ending);

// The program's text as a DOS screen shows it: every "\n" written as CR LF.
std::string crlf(const std::string& text);

// Bytes of a test data file in tests/data.
std::string readTestData(const std::string& name);

// Equal bytes; a failure names the sizes and the first differing byte instead of printing
// kilobytes.
testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected);
