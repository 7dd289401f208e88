// Every file moxdb writes goes through here: standard output, or a file named by --output,
// --svg or --write-pfl, never one of the files the command reads or the database's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// A file of `read` that a write would replace.
struct ReadFileHit {
  std::string path;
  const char* what;  // "bazy" for one of the database's three
};

// The file of `read` that writing `name` would replace, under any spelling or link, existing or
// not: one of the database's three (the program's own check), or one of the others.
std::optional<ReadFileHit> replacedReadFile(const std::string& name, const ReadFiles& read);

// The one way a file is written: refused when it or the new file written beside it (and the
// backup, with `keepBackup`) would replace a file of `read`, and when it is no regular file (a
// FIFO, a device, a folder: never waited for). A link is followed to the name it leads to. The
// bytes go to NAME.NEW beside that name (as changeOf names it), synced, which then replaces it
// in one rename; with `keepBackup` the old file first becomes NAME.OLD, whose name `backup`
// receives (empty when there was no old file). False with `problem` set (in Polish); a failed
// write leaves the old file as it was and no new one.
bool writeFile(const std::string& path, std::string_view bytes, const ReadFiles& read,
               bool keepBackup, std::string& problem, std::string* backup = nullptr);

// Writes `text` to standard output (`path` empty) or through writeFile, without a backup.
bool writeOutput(const std::string& path, const std::string& text, const ReadFiles& read,
                 std::string& problem);

// The file among the database at `databasePath` and the two its changes rotate through (FILE.NEW,
// FILE.OLD, beside it) that writing to `output` would write, under any spelling or link, existing
// or not (the program's own check); none for another file.
std::optional<std::string> databaseFileNamed(const std::string& output,
                                             const std::string& databasePath);
