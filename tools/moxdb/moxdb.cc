/*
 * Holds the helpers that commands share: message formatting, error reports, argument parsing and
 * reading of input files. The parser and the file readers print nothing themselves; they describe
 * a failure in `problem` and leave the reporting to their caller. fail() and usageError() write
 * one line to stderr and return the matching exit status, so a command can end with either as its
 * return value.
 */
#include "tools/moxdb/moxdb.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/shown_bytes.h"

std::string stringFormat(const char* pattern, ...) {
  va_list arguments;
  va_start(arguments, pattern);
  va_list again;
  // The first vsnprintf uses up `arguments`, so a second pass needs its own copy, released on both
  // ways out.
  va_copy(again, arguments);
  char small[256];
  int length = std::vsnprintf(small, sizeof small, pattern, arguments);
  va_end(arguments);
  std::string text;
  if (length < 0) {
    va_end(again);
    return text;
  }
  // The length leaves out the terminating zero: 255 characters still fit in the buffer, 256 need
  // the second pass.
  if (static_cast<size_t>(length) < sizeof small) {
    text.assign(small, static_cast<size_t>(length));
  } else {
    // One byte more for the zero that vsnprintf writes, cut off again afterwards.
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), pattern, again);
    text.resize(static_cast<size_t>(length));
  }
  va_end(again);
  return text;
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
  if (command == nullptr)
    std::fprintf(stderr, "moxdb: %s (opis: moxdb --help)\n", problem.c_str());
  else
    std::fprintf(stderr, "moxdb %s: %s (opis: moxdb %s --help)\n", command, problem.c_str(),
                 command);
  return STATUS_USAGE;
}

bool parseArguments(const std::vector<std::string>& words, const std::set<std::string>& flags,
                    const std::set<std::string>& valued, Arguments& arguments,
                    std::string& problem) {
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" and an empty word count as positional, as does everything after "--".
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      arguments.positional.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    size_t equals = word.find('=');
    // Without '=' the position is npos, and substr then yields the whole word.
    std::string name = word.substr(0, equals);
    if (valued.count(name) > 0) {
      if (equals != std::string::npos) {
        arguments.values[name] = word.substr(equals + 1);
      } else if (i + 1 < words.size()) {
        // The next word is taken whatever it looks like, even "--" or another option; when an
        // option is repeated, the last value stays.
        arguments.values[name] = words[++i];
      } else {
        problem = "opcja " + name + " wymaga wartosci";
        return false;
      }
    } else if (flags.count(word) > 0) {
      arguments.flags.insert(word);
    } else {
      problem = "nieznana opcja " + word;
      return false;
    }
  }
  return true;
}

bool wholeNumber(const std::string& text, int low, int high, int& value) {
  const char* end = text.data() + text.size();
  int number = 0;
  auto [stop, error] = std::from_chars(text.data(), end, number);
  // from_chars stops at the first character it cannot use, so "12x" fails on `stop`, while empty
  // text, "+5" or a leading space fail on `error`. `value` is written only on success.
  if (error != std::errc() || stop != end || number < low || number > high) return false;
  value = number;
  return true;
}

int openNamedInput(const std::string& path, std::string& problem) {
  OpenFailure why;
  const int fd = openRegularFile(path.c_str(), &why);
  // The specific reasons are tested before the bare negative descriptor, which would give only the
  // general message.
  if (why == OpenFailure::danglingLink)
    problem = stringFormat("%s jest dowiazaniem do pliku, ktorego nie ma", path.c_str());
  else if (why == OpenFailure::notRegular)
    problem = stringFormat("%s nie jest zwyklym plikiem", path.c_str());
  else if (fd < 0)
    problem = stringFormat("nie moge odczytac pliku %s", path.c_str());
  return fd;
}

namespace {
std::string tooLarge(const std::string& path, size_t limit) {
  return stringFormat("plik %s jest za duzy (wiecej niz %zu bajtow)", path.c_str(), limit);
}
std::string readError(const std::string& path) {
  return stringFormat("blad odczytu pliku %s", path.c_str());
}
}  // namespace

bool readRestOfFile(int fd, const std::string& path, size_t limit, uint8_t* buffer, size_t& size,
                    std::string& problem) {
  size_t got = 0;
  // Asks for one byte beyond the limit to tell a full file from one too large: with limit 100 and
  // 10 bytes already held it requests 91, and a total of 101 means too large. The buffer must
  // therefore have room for limit + 1 bytes.
  const FileStatus status = readFromFile(fd, buffer + size, limit + 1 - size, &got);
  size += got;
  if (status != FileStatus::ok)
    problem = readError(path);
  else if (size > limit)
    problem = tooLarge(path, limit);
  return status == FileStatus::ok && size <= limit;
}

bool readInputFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                   std::string& problem) {
  switch (readWholeFile(path.c_str(), limit, bytes)) {
    case FileStatus::ok:
      return true;
    case FileStatus::cannotOpen:
      problem = stringFormat("nie moge odczytac pliku %s", path.c_str());
      return false;
    case FileStatus::tooLarge:
      problem = tooLarge(path, limit);
      return false;
    case FileStatus::ioError:
      // Leaves the switch for the read error reported below it.
      break;
  }
  problem = readError(path);
  return false;
}
