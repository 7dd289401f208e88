// The terminal on a POSIX system: termios for the key mode, signals to restore it, the locale's
// character set for the DOS letter, and ANSI escapes to clear the screen.
#include <fcntl.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

#include "platform/files.h"
#include "platform/terminal.h"

namespace {

bool terminalSaved = false;
termios savedTerminal;

// The key mode to set again when a stopped run continues.
volatile sig_atomic_t inKeyMode = 0;
cc_t keyMinimum = 1;
cc_t keyTenths = 0;

void restoreTerminal() {
  if (terminalSaved) tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
}

void applyKeyMode() {
  termios raw = savedTerminal;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
  raw.c_cc[VMIN] = keyMinimum;
  raw.c_cc[VTIME] = keyTenths;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void onSignal(int signalNumber) {
  restoreTerminal();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// The shell gets its terminal back as it was while the run is stopped.
void onStop(int) {
  int savedErrno = errno;
  restoreTerminal();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stopped here until continued
  signal(SIGTSTP, onStop);
  errno = savedErrno;
}

void onContinue(int) {
  int savedErrno = errno;
  if (inKeyMode) applyKeyMode();
  errno = savedErrno;
}

}  // namespace

TerminalKind terminalStart() {
  // Opening the lowest free descriptor fills each gap in turn.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
  }
  TerminalKind kind;
  kind.output = isatty(STDOUT_FILENO);
  if (kind.output) {
    setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) kind.oAcute = "\xC3\xB3";
  }
  // A closed reader of our output must not stop the run half-way through saving.
  signal(SIGPIPE, SIG_IGN);
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
    terminalSaved = true;
    kind.keys = true;
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    for (int signalNumber : signals) signal(signalNumber, onSignal);
    // A parent that ignores stops (no job control) keeps them ignored.
    if (signal(SIGTSTP, onStop) == SIG_IGN) signal(SIGTSTP, SIG_IGN);
    signal(SIGCONT, onContinue);
  }
  return kind;
}

size_t terminalRead(char* buffer, size_t size) {
  ssize_t got;
  do got = read(STDIN_FILENO, buffer, size);
  while (got < 0 && errno == EINTR);
  return got > 0 ? static_cast<size_t>(got) : 0;
}

void terminalWrite(const char* bytes, size_t size) {
  // A failure leaves nowhere to show it; the run's files matter more.
  writeAll(STDOUT_FILENO, bytes, size);
}

void terminalKeyMode(bool briefly) {
  inKeyMode = 0;
  keyMinimum = briefly ? 0 : 1;
  keyTenths = briefly ? 1 : 0;
  inKeyMode = 1;
  applyKeyMode();
}

void terminalLineMode() {
  inKeyMode = 0;
  restoreTerminal();
}

void terminalClear() {
  terminalWrite("\x1b[H\x1b[2J", 7);
}
