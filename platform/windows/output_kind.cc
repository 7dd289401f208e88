// Standard streams on Windows: a console is whatever answers GetConsoleMode (the C runtime's
// isatty also says yes to NUL).
#include <io.h>
#include <windows.h>

#include "platform/code_page.h"
#include "platform/output_kind.h"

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
  return screen.srWindow.Right - screen.srWindow.Left + 1;
}

bool terminalShowsColour(FILE* stream) {
  // A console shows colour escapes only once virtual-terminal processing is on, which older
  // consoles refuse.
  HANDLE handle = handleOf(stream);
  DWORD mode;
  if (!GetConsoleMode(handle, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool textIsUtf8() {
  return GetConsoleOutputCP() == CODE_PAGE_UTF8;
}

void ignoreBrokenPipes() {
  // Nothing to do: Windows has no signal for a pipe whose reader has gone; the write fails.
}
