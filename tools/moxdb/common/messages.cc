#include "tools/moxdb/common/messages.h"

#include <cstdarg>
#include <cstdio>

#include "platform/shown_bytes.h"

std::string stringFormat(const char* pattern, ...) {
  va_list arguments;
  va_start(arguments, pattern);
  va_list again;
  va_copy(again, arguments);
  char small[256];
  int length = std::vsnprintf(small, sizeof small, pattern, arguments);
  va_end(arguments);
  std::string text;
  if (length < 0) {
    va_end(again);
    return text;
  }
  if (static_cast<size_t>(length) < sizeof small) {
    text.assign(small, static_cast<size_t>(length));
  } else {
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), pattern, again);
    text.resize(static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}

std::string counted(long long n, const char* one, const char* few, const char* many) {
  const long long units = n % 10, tens = n % 100;
  const bool fewForm = units >= 2 && units <= 4 && (tens < 12 || tens > 14);
  return std::to_string(n) + " " + (n == 1 ? one : fewForm ? few : many);
}

int fail(const std::string& message) {
  // A message may quote a source file's bytes or an archive's member names; their control bytes
  // would be commands to the terminal (a title, a cleared screen, the 8-bit CSI 0x9b alone or as
  // UTF-8's \xc2\x9b), and a line end would split the one-line message. Those bytes, and broken
  // UTF-8, are shown as '?'; a file's name in valid UTF-8 stays readable. Quoted fields come
  // already shown as ASCII.
  std::string shown = message;
  makeShowable(shown.data(), shown.size(), ShownBytes::utf8);
  std::fprintf(stderr, "moxdb: %s\n", shown.c_str());
  return STATUS_FAILED;
}

int usageError(const char* command, const std::string& problem) {
  // It quotes the words typed, which may hold anything a terminal takes as a command.
  std::string shown = problem;
  makeShowable(shown.data(), shown.size(), ShownBytes::utf8);
  if (command == nullptr)
    std::fprintf(stderr, "moxdb: %s (opis: moxdb --help)\n", shown.c_str());
  else
    std::fprintf(stderr, "moxdb %s: %s (opis: moxdb %s --help)\n", command, shown.c_str(), command);
  return STATUS_USAGE;
}
