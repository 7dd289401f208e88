#include "platform/console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace {

bool inputIsTerminal = false;
bool outputIsTerminal = false;
bool utf8Output = false;
bool terminalSaved = false;
termios savedTerminal;

char outputBuffer[8192];
size_t outputLength = 0;

char inputBuffer[4096];
size_t inputStart = 0;
size_t inputEnd = 0;

char token[TOKEN_CAPACITY];
size_t tokenLength = 0;
bool tokenCut = false;

// The key mode to set again when a stopped run continues.
volatile sig_atomic_t inKeyMode = 0;
cc_t keyMinimum = 1;
cc_t keyTenths = 0;

void putOutput(const char* bytes, size_t size) {
  if (outputLength + size > sizeof outputBuffer) consoleFlush();
  std::memcpy(outputBuffer + outputLength, bytes, size);
  outputLength += size;
}

// Copies runs of plain bytes whole; only line ends and, on a UTF-8 terminal, the DOS letter
// change form.
void emit(const char* bytes, size_t size) {
  size_t start = 0;
  for (size_t i = 0; i < size; ++i) {
    char byte = bytes[i];
    if (byte != '\n' && !(byte == '\xA2' && utf8Output)) continue;
    for (size_t at = start; at < i; at += sizeof outputBuffer / 2)
      putOutput(bytes + at, i - at < sizeof outputBuffer / 2 ? i - at : sizeof outputBuffer / 2);
    putOutput(byte == '\n' ? "\r\n" : "\xC3\xB3", 2);
    start = i + 1;
  }
  for (size_t at = start; at < size; at += sizeof outputBuffer / 2)
    putOutput(bytes + at,
              size - at < sizeof outputBuffer / 2 ? size - at : sizeof outputBuffer / 2);
}

void emitFormatted(const char* format, va_list arguments) {
  static char text[TOKEN_CAPACITY + 1024];
  int length = vsnprintf(text, sizeof text, format, arguments);
  if (length < 0) return;
  emit(text,
       static_cast<size_t>(length) < sizeof text ? static_cast<size_t>(length) : sizeof text - 1);
}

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

void setKeyMode(cc_t minimum, cc_t tenths) {
  inKeyMode = 0;
  keyMinimum = minimum;
  keyTenths = tenths;
  inKeyMode = 1;
  applyKeyMode();
}

void leaveKeyMode() {
  inKeyMode = 0;
  restoreTerminal();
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

// Next input byte, or -1 at the end of input (or, in key mode with a timeout, when none came).
int nextByte() {
  if (inputStart == inputEnd) {
    consoleFlush();
    ssize_t got;
    do {
      got = read(STDIN_FILENO, inputBuffer, sizeof inputBuffer);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return -1;
    inputStart = 0;
    inputEnd = static_cast<size_t>(got);
  }
  return static_cast<unsigned char>(inputBuffer[inputStart++]);
}

void unreadByte() {
  --inputStart;
}

[[noreturn]] void endOfInput() {
  failRun("\n\n Koniec danych wejsciowych \n");
}

// The rest of an escape sequence, which arrives at once after ESC; a lone ESC stands alone.
void consumeEscapeSequence() {
  setKeyMode(0, 1);
  int next = nextByte();
  if (next == '[') {
    int byte;
    do byte = nextByte();
    while (byte >= 0x20 && byte < 0x40);
  } else if (next == 'O') {
    nextByte();
  }
  setKeyMode(1, 0);
}

}  // namespace

void consoleStart() {
  // Opening the lowest free descriptor fills each gap in turn.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
  }
  inputIsTerminal = isatty(STDIN_FILENO);
  outputIsTerminal = isatty(STDOUT_FILENO);
  if (outputIsTerminal) {
    setlocale(LC_CTYPE, "");
    utf8Output = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }
  // A closed reader of our output must not stop the run half-way through saving.
  signal(SIGPIPE, SIG_IGN);
  if (inputIsTerminal && tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
    terminalSaved = true;
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    for (int signalNumber : signals) signal(signalNumber, onSignal);
    // A parent that ignores stops (no job control) keeps them ignored.
    if (signal(SIGTSTP, onStop) == SIG_IGN) signal(SIGTSTP, SIG_IGN);
    signal(SIGCONT, onContinue);
  }
}

void consolePrint(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  emitFormatted(format, arguments);
  va_end(arguments);
}

void consoleFlush() {
  // A failure leaves nowhere to show it; the run's files matter more.
  writeAll(STDOUT_FILENO, outputBuffer, outputLength);
  outputLength = 0;
}

void clearScreen() {
  if (outputIsTerminal) emit("\x1b[H\x1b[2J", 7);
}

int readKeyWithEcho() {
  if (!terminalSaved) {
    int byte = nextByte();
    if (byte < 0) endOfInput();
    char echo = static_cast<char>(byte);
    emit(&echo, 1);
    return byte;
  }
  setKeyMode(1, 0);
  int byte = nextByte();
  if (byte == 0x1b) {
    consumeEscapeSequence();
    leaveKeyMode();
    return NO_CHARACTER_KEY;
  }
  leaveKeyMode();
  if (byte < 0) endOfInput();
  char echo = static_cast<char>(byte);
  emit(&echo, 1);
  return byte;
}

const char* readToken() {
  int byte;
  do byte = nextByte();
  while (byte >= 0 && std::isspace(byte));
  if (byte < 0) endOfInput();
  size_t length = 0;
  tokenCut = false;
  while (byte >= 0 && !std::isspace(byte)) {
    if (length < sizeof token - 1)
      token[length++] = static_cast<char>(byte);
    else
      tokenCut = true;
    byte = nextByte();
  }
  if (byte >= 0) unreadByte();  // the white space after a token belongs to the next read
  token[length] = '\0';
  tokenLength = length;
  return token;
}

bool readFileName(size_t maxLength, const char** name) {
  *name = readToken();
  return !tokenCut && tokenLength <= maxLength && std::memchr(token, '\0', tokenLength) == nullptr;
}

const char* terminalSafe(const char* text) {
  static char shown[3][TOKEN_CAPACITY + 1];
  static int next = 0;
  if (!outputIsTerminal) return text;
  char* copy = shown[next];
  bool changed = false;
  size_t i = 0;
  for (; text[i] != '\0' && i < TOKEN_CAPACITY; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    bool control = byte < 0x20 || byte == 0x7F;
    copy[i] = control ? '?' : text[i];
    changed = changed || control;
  }
  copy[i] = '\0';
  if (!changed && text[i] == '\0') return text;
  next = (next + 1) % 3;
  return copy;
}

void endRun(int status) {
  consoleFlush();
  leaveKeyMode();
  std::exit(status);
}

void failRun(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  emitFormatted(format, arguments);
  va_end(arguments);
  endRun(1);
}
