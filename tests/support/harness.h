// Runs the real binary in a fresh temporary directory with given standard input, and returns
// what it printed, its exit status and the files the directory then holds.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using FileMap = std::map<std::string, std::string>;

struct RunResult {
  std::string output;
  int status = -1;  // exit status; 128 + signal number when a signal ended it
  FileMap files;    // every regular file of the directory after the run, by name
};

struct RunOptions {
  long fileSizeLimit = -1;               // RLIMIT_FSIZE for the child, SIGXFSZ ignored
  std::vector<std::string> arguments;    // after the program name
  std::vector<std::string> environment;  // NAME=value entries added to the child's
  int timeoutSeconds = 20;
};

class TempDir {
 public:
  TempDir();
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

// The program's text as a DOS screen shows it: every "\n" written as CR LF.
std::string crlf(const std::string& text);

// Bytes of a test data file in tests/data.
std::string readTestData(const std::string& name);

// Equal bytes; a failure names the sizes and the first differing byte instead of printing
// kilobytes.
testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected);
