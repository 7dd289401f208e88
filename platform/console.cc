#include "platform/console.h"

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

void writeAll(const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t written = write(STDOUT_FILENO, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere left to show it; the run's files matter more
    bytes += written;
    size -= static_cast<size_t>(written);
  }
}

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

void restoreTerminal() {
  if (terminalSaved) tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
}

void onSignal(int signalNumber) {
  restoreTerminal();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void setKeyMode(cc_t minimum, cc_t tenths) {
  termios raw = savedTerminal;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
  raw.c_cc[VMIN] = minimum;
  raw.c_cc[VTIME] = tenths;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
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
  }
}

void consolePrint(const char* format, ...) {
  static char text[TOKEN_CAPACITY + 1024];
  va_list arguments;
  va_start(arguments, format);
  int length = vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length < 0) return;
  emit(text,
       static_cast<size_t>(length) < sizeof text ? static_cast<size_t>(length) : sizeof text - 1);
}

void consoleFlush() {
  writeAll(outputBuffer, outputLength);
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
    restoreTerminal();
    return NO_CHARACTER_KEY;
  }
  restoreTerminal();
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
  while (byte >= 0 && !std::isspace(byte)) {
    if (length < sizeof token - 1) token[length++] = static_cast<char>(byte);
    byte = nextByte();
  }
  if (byte >= 0) unreadByte();  // the white space after a token belongs to the next read
  token[length] = '\0';
  return token;
}

void endRun(int status) {
  consoleFlush();
  restoreTerminal();
  std::exit(status);
}

void failRun(const char* format, ...) {
  static char text[TOKEN_CAPACITY + 1024];
  va_list arguments;
  va_start(arguments, format);
  int length = vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length > 0)
    emit(text,
         static_cast<size_t>(length) < sizeof text ? static_cast<size_t>(length) : sizeof text - 1);
  endRun(1);
}
