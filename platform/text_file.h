// Text files in the DOS form the users keep: the export table written with CR LF line ends and
// every write checked. (The portfolio is read with readTextLine of platform/files.h.)
#pragma once

#include <cstddef>

// The longest file name taken; a longer one is refused, never cut to a shorter one.
constexpr int MAX_FILE_NAME = 255;
// Lines of the results files and the portfolio are read 79 characters at a time.
constexpr int LINE_BUFFER_SIZE = 80;

// One output text file; every "\n" printed to it is written as CR LF.
struct TextOutput {
  int fd = -1;
  bool failed = false;  // a write has failed; nothing more is written
  size_t length = 0;
  char buffer[8192];
};

// Creates or truncates the file for writing; anything but a regular file is refused.
bool openTextOutput(TextOutput& out, const char* path);
void textPrint(TextOutput& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// `prefix`, then `value` with `precision` decimals, exactly as "%s%.*f" prints them. The export's
// thousands of figures go through here: printf's parsing of the format costs more than the
// rest of the export together.
void textPrintFixed(TextOutput& out, const char* prefix, double value, int precision);
// Writes what is buffered, syncs and closes; false when any write, the sync or the close failed.
bool closeTextOutput(TextOutput& out);
