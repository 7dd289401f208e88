// The console on Windows: its input mode for one key, restored by a control handler on Ctrl-C,
// Ctrl-Break and a closed window; its output code page for the DOS letter; its screen buffer
// for clearing. Standard input and output are the C runtime's descriptors 0 and 1 in binary
// mode, read and written byte for byte (and redirected in-process as on POSIX), so a pipe or a
// file gets exactly what the POSIX build writes.
#include <io.h>
#include <windows.h>

#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "platform/windows/names.h"

namespace {

HANDLE input = INVALID_HANDLE_VALUE;
HANDLE output = INVALID_HANDLE_VALUE;
bool modeSaved = false;
DWORD savedMode = 0;
bool brief = false;

void restoreMode() {
  if (modeSaved) SetConsoleMode(input, savedMode);
}

// Runs on the system's own thread for the event. The run ends with the status Windows gives
// an interrupted program, which Wine's default handler would make 0.
BOOL WINAPI onControl(DWORD) {
  restoreMode();
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

// What was typed, read as the console keeps it (UTF-16) and given as bytes of its input code
// page without any best fit: a letter the page lacks becomes "?", which names no file, where
// the console's own conversion would make it a look-alike ("l" for l-stroke on 1252) that names
// another file. At most three bytes a unit, so every conversion fits.
size_t readConsoleText(HANDLE from, char* buffer, size_t size) {
  static wchar_t typed[1024];
  const size_t most = size / 3 < 1024 ? size / 3 : 1024;
  DWORD got = 0;
  if (!ReadConsoleW(from, typed, static_cast<DWORD>(most), &got, nullptr) || got == 0) return 0;
  const UINT page = GetConsoleCP();
  const int count = static_cast<int>(got), room = static_cast<int>(size);
  // UTF-8 holds every letter, and takes neither the flag nor a default character.
  const int bytes = page == CP_UTF8 ? WideCharToMultiByte(CP_UTF8, 0, typed, count, buffer, room,
                                                          nullptr, nullptr)
                                    : WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, typed, count,
                                                          buffer, room, "?", nullptr);
  return bytes > 0 ? static_cast<size_t>(bytes) : 0;
}

}  // namespace

TerminalKind terminalStart() {
  input = reinterpret_cast<HANDLE>(_get_osfhandle(0));
  output = reinterpret_cast<HANDLE>(_get_osfhandle(1));
  TerminalKind kind;
  DWORD mode;
  kind.output = GetConsoleMode(output, &mode) != 0;
  if (kind.output) kind.oAcute = oAcuteIn(GetConsoleOutputCP());
  if (GetConsoleMode(input, &savedMode)) {
    modeSaved = true;
    kind.keys = true;
    SetConsoleCtrlHandler(onControl, TRUE);
  }
  // Names are typed in the console's input code page; without a console, the ANSI page.
  if (UINT typed = GetConsoleCP(); typed != 0) setNameCodePage(typed);
  return kind;
}

size_t terminalRead(char* buffer, size_t size) {
  // Without virtual-terminal input the console sends function and cursor keys as no character
  // at all, so nothing follows an Escape: it stands alone. (Waiting on the handle would not do:
  // the Escape key's own release signals it, and the read would then wait for the next key.)
  if (brief) return 0;
  HANDLE from = reinterpret_cast<HANDLE>(_get_osfhandle(0));
  DWORD mode;
  if (size >= 3 && GetConsoleMode(from, &mode)) return readConsoleText(from, buffer, size);
  int got = _read(0, buffer, size > 1u << 30 ? 1u << 30 : static_cast<unsigned>(size));
  return got > 0 ? static_cast<size_t>(got) : 0;
}

void terminalWrite(const char* bytes, size_t size) {
  // A failure leaves nowhere to show it; the run's files matter more.
  writeAll(1, bytes, size);
}

void terminalKeyMode(bool briefly) {
  brief = briefly;
  // Processed input stays on, so Ctrl-C still ends the run through the handler.
  if (modeSaved) SetConsoleMode(input, savedMode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
}

void terminalLineMode() {
  brief = false;
  restoreMode();
}

void terminalClear() {
  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (!GetConsoleScreenBufferInfo(output, &screen)) return;
  const DWORD cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
  const COORD home{0, 0};
  DWORD done;
  FillConsoleOutputCharacterA(output, ' ', cells, home, &done);
  FillConsoleOutputAttribute(output, screen.wAttributes, cells, home, &done);
  SetConsoleCursorPosition(output, home);
}
