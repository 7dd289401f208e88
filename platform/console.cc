#include "platform/console.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/terminal.h"
#include "platform/text_format.h"

namespace {

bool outputIsTerminal = false;
bool keysFromTerminal = false;
// The letter "o-acute" in the terminal's character set, where that is not the DOS byte itself.
std::string_view oAcute = "\xA2";

char outputBuffer[8192];
size_t outputLength = 0;

char inputBuffer[4096];
size_t inputStart = 0;
size_t inputEnd = 0;

char token[TOKEN_CAPACITY];
size_t tokenLength = 0;
bool tokenCut = false;

void putOutput(const char* bytes, size_t size) {
  if (outputLength + size > sizeof outputBuffer) consoleFlush();
  std::memcpy(outputBuffer + outputLength, bytes, size);
  outputLength += size;
}

// Copies runs of plain bytes whole; only line ends and, on a terminal of another character set,
// the DOS letter change form.
void emit(const char* bytes, size_t size) {
  size_t start = 0;
  for (size_t i = 0; i < size; ++i) {
    char byte = bytes[i];
    if (byte != '\n' && !(byte == '\xA2' && oAcute != "\xA2")) continue;
    for (size_t at = start; at < i; at += sizeof outputBuffer / 2)
      putOutput(bytes + at, i - at < sizeof outputBuffer / 2 ? i - at : sizeof outputBuffer / 2);
    if (byte == '\n')
      putOutput("\r\n", 2);
    else
      putOutput(oAcute.data(), oAcute.size());
    start = i + 1;
  }
  for (size_t at = start; at < size; at += sizeof outputBuffer / 2)
    putOutput(bytes + at,
              size - at < sizeof outputBuffer / 2 ? size - at : sizeof outputBuffer / 2);
}

void emitFormatted(const char* format, va_list arguments) {
  static char text[TOKEN_CAPACITY + 1024];
  int length = formatText(text, sizeof text, format, arguments);
  if (length < 0) return;
  emit(text,
       static_cast<size_t>(length) < sizeof text ? static_cast<size_t>(length) : sizeof text - 1);
}

// Next input byte, or -1 at the end of input (or, in key mode with a timeout, when none came).
int nextByte() {
  if (inputStart == inputEnd) {
    consoleFlush();
    size_t got = terminalRead(inputBuffer, sizeof inputBuffer);
    if (got == 0) return -1;
    inputStart = 0;
    inputEnd = got;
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
  terminalKeyMode(true);
  int next = nextByte();
  if (next == '[') {
    int byte;
    do byte = nextByte();
    while (byte >= 0x20 && byte < 0x40);
  } else if (next == 'O') {
    nextByte();
  }
  terminalKeyMode(false);
}

}  // namespace

void consoleStart() {
  TerminalKind kind = terminalStart();
  outputIsTerminal = kind.output;
  keysFromTerminal = kind.keys;
  oAcute = kind.oAcute;
}

void consolePrint(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  emitFormatted(format, arguments);
  va_end(arguments);
}

void consoleFlush() {
  // A failure leaves nowhere to show it; the run's files matter more.
  terminalWrite(outputBuffer, outputLength);
  outputLength = 0;
}

void clearScreen() {
  if (!outputIsTerminal) return;
  consoleFlush();
  terminalClear();
}

int readKeyWithEcho() {
  if (!keysFromTerminal) {
    int byte = nextByte();
    if (byte < 0) endOfInput();
    char echo = static_cast<char>(byte);
    emit(&echo, 1);
    return byte;
  }
  terminalKeyMode(false);
  int byte = nextByte();
  if (byte == 0x1b) {
    consumeEscapeSequence();
    terminalLineMode();
    return NO_CHARACTER_KEY;
  }
  terminalLineMode();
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
  terminalLineMode();
  std::exit(status);
}

void failRun(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  emitFormatted(format, arguments);
  va_end(arguments);
  endRun(1);
}
