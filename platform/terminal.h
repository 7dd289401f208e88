// The system's side of the console, for console.cc alone: what the standard streams are
// connected to, the mode that reads one key, and the bytes in and out. One file per system.
#pragma once

#include <cstddef>
#include <string_view>

struct TerminalKind {
  bool output = false;  // standard output is a terminal
  bool keys = false;  // standard input is a terminal whose mode was saved, so keys come one by one
  std::string_view oAcute = "\xA2";  // what the terminal shows as "o-acute"
};

// Makes the standard streams safe to use, saves the terminal's mode and sets up its restoring on
// every way out.
TerminalKind terminalStart();
// Up to `size` bytes of standard input: the count, or 0 at its end (or on an error), or when none
// came within a brief wait.
size_t terminalRead(char* buffer, size_t size);
void terminalWrite(const char* bytes, size_t size);
// One key at a time without echo: waiting for it, or `briefly` (a tenth of a second) for the rest
// of an escape sequence.
void terminalKeyMode(bool briefly);
// The mode saved at the start again.
void terminalLineMode();
// Clears the screen; what was printed before has been written out.
void terminalClear();
