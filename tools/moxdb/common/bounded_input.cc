/*
 * Opens and reads files under a byte limit and puts each failure into words in `problem`. A caller
 * either opens a path with openNamedInput and reads the descriptor with readRestOfFile, or has
 * readInputFile do it all in one call; both readers share the texts for size and read errors.
 */
#include "tools/moxdb/common/bounded_input.h"

#include "platform/files.h"
#include "tools/moxdb/common/messages.h"

int openNamedInput(const std::string& path, std::string& problem) {
  OpenFailure why;
  const int fd = openRegularFile(path.c_str(), &why);
  // The particular causes are tested before the general fd < 0, which would otherwise hide them.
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
  // Asks for one byte beyond the limit: with a limit of 100 and 30 bytes present it asks for 71,
  // and a total of 101 shows the file is too large. `size` must not exceed limit + 1 on entry, or
  // the subtraction wraps.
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
      break;
  }
  problem = readError(path);
  return false;
}
