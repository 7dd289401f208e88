// The one place that touches the terminal: output in the DOS text-mode form, clearing the screen,
// one key with echo, typed tokens from the same buffered input, and every way the run ends.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens closed standard descriptors on /dev/null, so that no file the run opens takes their
// place, and remembers the terminal's settings so that every way out, and a stop, restores them.
void consoleStart();

// printf-style output; "\n" goes out as CR LF, and the DOS letter A2h as UTF-8 on a UTF-8 terminal.
void consolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void consoleFlush();
void clearScreen();

// A key that is no character (a function or cursor key's whole escape sequence).
constexpr int NO_CHARACTER_KEY = 0x100;

// One key, echoed; ends the run when input ends.
int readKeyWithEcho();

// One white-space-delimited token; ends the run when input ends before it starts. Characters past
// the buffer are consumed but not kept, so such a token is never mistaken for a shorter one.
constexpr size_t TOKEN_CAPACITY = 4096;
const char* readToken();
// One typed file name. False when it can name no file: longer than `maxLength` (a longer name is
// never cut to a shorter one that might exist) or holding a NUL byte. `name` is then still the
// typed text, up to a NUL, for the message.
bool readFileName(size_t maxLength, const char** name);

// On a terminal, `text` with every control byte (below 20h, and 7Fh) shown as '?', so that codes
// from someone's database or a typed name cannot drive the terminal; elsewhere `text` itself.
// A result holds until the third call after it.
const char* terminalSafe(const char* text);

[[noreturn]] void endRun(int status);
[[noreturn]] void failRun(const char* format, ...) __attribute__((format(printf, 1, 2)));
