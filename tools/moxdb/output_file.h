// Where a command's data goes: standard output, or a file named by --output.
#pragma once

#include <string>

// Writes `text` to standard output (`path` empty) or creates or truncates the file `path`; false
// with `problem` set (in Polish) when a write or the close fails.
bool writeOutput(const std::string& path, const std::string& text, std::string& problem);
