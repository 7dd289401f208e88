// What every moxdb command shares: exit statuses, messages, option parsing, bounded file reads,
// and the table of commands that main() dispatches through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

constexpr int STATUS_OK = 0;
constexpr int STATUS_FAILED = 1;
constexpr int STATUS_USAGE = 2;

// printf into a string.
std::string stringFormat(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// "moxdb: MESSAGE" on standard error, control bytes and broken UTF-8 shown as '?'; returns
// STATUS_FAILED.
int fail(const std::string& message);
// One line on standard error naming the problem and where the usage is; returns STATUS_USAGE.
int usageError(const char* command, const std::string& problem);

// A command's words after its name, split into options and the rest. `--name VALUE` and
// `--name=VALUE` both give a value; "--" ends the options.
struct Arguments {
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
  std::vector<std::string> positional;

  bool has(const std::string& flag) const { return flags.count(flag) > 0; }
  std::string value(const std::string& option, const std::string& fallback) const {
    auto found = values.find(option);
    return found == values.end() ? fallback : found->second;
  }
};
// False with `problem` set for an unknown option or a missing value.
bool parseArguments(const std::vector<std::string>& words, const std::set<std::string>& flags,
                    const std::set<std::string>& valued, Arguments& arguments,
                    std::string& problem);

// The whole of `text` as a number from `low` to `high`, for option values.
bool wholeNumber(const std::string& text, int low, int high, int& value);

// Enough for any database with a long tail and for the text of the largest one.
constexpr size_t INPUT_LIMIT = 16u << 20;
// Reads the whole file, refusing more than `limit` bytes; false with `problem` set (in Polish).
// The one whole-file reader of the tool: both read through readRestOfFile.
bool readInputFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                   std::string& problem);

// Reads the rest of the file open on `fd` into `buffer`, after the `size` bytes already there,
// `size` then counting all; `buffer` holds `limit` + 1 bytes, so that a larger file is told
// apart. False with `problem` set (in Polish) on a read error or more than `limit` bytes.
bool readRestOfFile(int fd, const std::string& path, size_t limit, uint8_t* buffer, size_t& size,
                    std::string& problem);

// Opens a file named on the command line for reading, following links; -1 with `problem` set
// (in Polish, saying why) when it is missing, is no regular file or a link leads nowhere.
int openNamedInput(const std::string& path, std::string& problem);

struct Command {
  const char* name;
  const char* summary;  // one line for `moxdb --help`
  const char* usage;    // the whole text of `moxdb NAME --help`
  int (*run)(const std::vector<std::string>& words);
};

// One per file of this folder.
int runDump(const std::vector<std::string>& words);
int runBuild(const std::vector<std::string>& words);
int runCheck(const std::vector<std::string>& words);
int runSplit(const std::vector<std::string>& words);
int runShow(const std::vector<std::string>& words);
int runValue(const std::vector<std::string>& words);
int runHistory(const std::vector<std::string>& words);
int runExport(const std::vector<std::string>& words);
int runChart(const std::vector<std::string>& words);
int runImport(const std::vector<std::string>& words);
int runReport(const std::vector<std::string>& words);
