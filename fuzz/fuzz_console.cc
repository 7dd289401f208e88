#include "fuzz/fuzz_console.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"

std::jmp_buf* runEndJump = nullptr;
int runEndStatus = -1;

namespace {

const char* const* answerList = nullptr;
size_t answerCount = 0;
size_t nextAnswer = 0;

// Formatting is kept so that a bad argument (an unterminated text, say) still shows up under
// the sanitizers; the text itself goes nowhere.
void format(const char* text, va_list arguments) {
  static char screen[65536];
  std::vsnprintf(screen, sizeof screen, text, arguments);
}

}  // namespace

void setAnswers(const char* const* answers, size_t count) {
  answerList = answers;
  answerCount = count;
  nextAnswer = 0;
}

void consoleStart() {}

void consolePrint(const char* text, ...) {
  va_list arguments;
  va_start(arguments, text);
  format(text, arguments);
  va_end(arguments);
}

void consoleFlush() {}
void clearScreen() {}

int readKeyWithEcho() {
  const char* answer = readToken();
  return static_cast<unsigned char>(answer[0]);
}

const char* readToken() {
  if (nextAnswer == answerCount) failRun("\n\n Koniec danych wejsciowych \n");
  return answerList[nextAnswer++];
}

int16_t typedNumber(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = *text == '-';
  if (*text == '+' || *text == '-') ++text;
  uint16_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*text - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

int16_t readTypedNumber() {
  return typedNumber(readToken());
}

void endRun(int status) {
  runEndStatus = status;
  if (runEndJump == nullptr) std::abort();  // a run ended outside any target's operation
  std::longjmp(*runEndJump, 1);
}

void failRun(const char* text, ...) {
  va_list arguments;
  va_start(arguments, text);
  format(text, arguments);
  va_end(arguments);
  endRun(1);
}
