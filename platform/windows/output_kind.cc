// Standard streams on Windows: a console is whatever answers GetConsoleMode (the C runtime's
// isatty also says yes to NUL).
#include "platform/output_kind.h"

#include <io.h>
#include <windows.h>

#include <cstdlib>

#include "platform/code_page.h"

namespace {

HANDLE handleOf(FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

}  // namespace

bool streamIsTerminal(FILE* stream) {
  DWORD mode;
  return GetConsoleMode(handleOf(stream), &mode) != 0;
}

int terminalColumns(FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (!GetConsoleScreenBufferInfo(handleOf(stream), &screen)) return 0;
  // A console wraps a line that fills its width at once, and the newline after it would then
  // leave a row empty; text gets one column less.
  return screen.srWindow.Right - screen.srWindow.Left;
}

namespace {

HANDLE colourConsole = INVALID_HANDLE_VALUE;
DWORD modeBeforeColour = 0;

// The console is the shell's too, so it gets its mode back when the run ends.
void restoreColourMode() {
  SetConsoleMode(colourConsole, modeBeforeColour);
}

// A console that takes the mode yet shows escapes as text (Wine's) moves its cursor for a reset
// that one acting on escapes swallows; the cells so written are blanked again.
bool actsOnEscapes(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO before, after;
  DWORD written;
  if (!GetConsoleScreenBufferInfo(console, &before) ||
      !WriteConsoleA(console, "\x1b[0m", 4, &written, nullptr) ||
      !GetConsoleScreenBufferInfo(console, &after))
    return false;
  if (after.dwCursorPosition.X == before.dwCursorPosition.X &&
      after.dwCursorPosition.Y == before.dwCursorPosition.Y)
    return true;
  FillConsoleOutputCharacterA(console, ' ', 4, before.dwCursorPosition, &written);
  SetConsoleCursorPosition(console, before.dwCursorPosition);
  return false;
}

}  // namespace

bool terminalShowsColour(FILE* stream) {
  // A console shows colour escapes only once virtual-terminal processing is on, which older
  // consoles refuse.
  HANDLE handle = handleOf(stream);
  DWORD mode;
  if (!GetConsoleMode(handle, &mode)) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  if (!SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
  if (!actsOnEscapes(handle)) {
    SetConsoleMode(handle, mode);
    return false;
  }
  if (colourConsole == INVALID_HANDLE_VALUE) {
    colourConsole = handle;
    modeBeforeColour = mode;
    std::atexit(restoreColourMode);
  }
  return true;
}

bool textIsUtf8() {
  return GetConsoleOutputCP() == CODE_PAGE_UTF8;
}

void ignoreBrokenPipes() {
  // Nothing to do: Windows has no signal for a pipe whose reader has gone; the write fails.
}
