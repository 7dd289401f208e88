// Where a command's data goes: standard output, or a file named by --output or --svg, never one
// of the files the command reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The files a command reads, which none of its outputs may replace.
struct ReadFiles {
  std::string database;  // with the two its changes rotate through; empty for none
  struct Other {
    std::string path;
    const char* what;  // in the refusal: "portfela"
  };
  std::vector<Other> others;
};

// Writes `text` to standard output (`path` empty) or creates or truncates the file `path`, which
// must be a regular file: anything else (a FIFO, a device, a terminal) is refused at once, never
// waited for, and so is any spelling of, or link to, a file of `read`, existing or not. False with
// `problem` set (in Polish) when that or a write, the sync or the close fails. A file not wholly
// written is removed, so that no half of a result is taken for the whole.
bool writeOutput(const std::string& path, const std::string& text, const ReadFiles& read,
                 std::string& problem);

// The file among the database at `databasePath` and the two its changes rotate through (FILE.NEW,
// FILE.OLD, beside it) that writing to `output` would write, under any spelling or link, existing
// or not (the program's own check); none for another file.
std::optional<std::string> databaseFileNamed(const std::string& output,
                                             const std::string& databasePath);
