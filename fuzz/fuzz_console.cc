#include "fuzz/fuzz_console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"

std::jmp_buf* runEndJump = nullptr;
int runEndStatus = -1;
std::vector<std::string>* consoleTranscript = nullptr;

namespace {

const char* const* answerList = nullptr;
size_t answerCount = 0;
size_t nextAnswer = 0;

// Formatting is kept so that a bad argument (an unterminated text, say) still shows up under
// the sanitizers; the text itself goes nowhere unless a target keeps a transcript.
void format(const char* text, va_list arguments) {
  static char screen[65536];
  std::vsnprintf(screen, sizeof screen, text, arguments);
  if (consoleTranscript != nullptr) consoleTranscript->push_back(screen);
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

bool readFileName(size_t maxLength, const char** name) {
  *name = readToken();
  return std::strlen(*name) <= maxLength;
}

const char* terminalSafe(const char* text) {
  return text;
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
