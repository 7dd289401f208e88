// Where a command's data goes: standard output, or a file named by --output or --svg.
#pragma once

#include <optional>
#include <string>

// Writes `text` to standard output (`path` empty) or creates or truncates the file `path`; false
// with `problem` set (in Polish) when a write or the close fails. A regular file not wholly
// written is removed, so that no half of a result is left to be taken for the whole.
bool writeOutput(const std::string& path, const std::string& text, std::string& problem);

// The file among the database at `databasePath` and the two its changes rotate through (FILE.NEW,
// FILE.OLD) that `output` names, under any spelling or link; none for another file.
std::optional<std::string> databaseFileNamed(const std::string& output,
                                             const std::string& databasePath);
