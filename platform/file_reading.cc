// The readers every system shares: buffered lines and bounded whole files, over the system's
// descriptor primitives.
#include <vector>

#include "platform/files.h"

namespace {

int refill(InputFile& file) {
  size_t got = 0;
  readFromFile(file.fd, file.buffer, sizeof file.buffer, &got);  // a read error ends the file
  file.start = 0;
  file.end = got;
  return file.end > 0 ? file.buffer[file.start] : -1;
}

int peekByte(InputFile& file) {
  return file.start < file.end ? file.buffer[file.start] : refill(file);
}

int readLine(InputFile& file, char* line, int size, bool dropCarriageReturns) {
  int length = 0;
  while (length < size - 1) {
    int ch = peekByte(file);
    if (ch < 0) break;
    ++file.start;
    if (ch == '\r' && dropCarriageReturns && peekByte(file) == '\n') {
      ++file.start;
      ch = '\n';
    }
    line[length++] = static_cast<char>(ch);
    if (ch == '\n') break;
  }
  if (length > 0) line[length] = '\0';
  return length;
}

}  // namespace

bool openInputFile(InputFile& file, const char* path) {
  closeInputFile(file);  // a run ended half-way through a read (as the fuzz targets do) leaks none
  file.fd = openRegularFile(path);
  file.start = file.end = 0;
  return file.fd >= 0;
}

void closeInputFile(InputFile& file) {
  closeFile(file.fd);
  file.fd = -1;
}

int readBinaryLine(InputFile& file, char* line, int size) {
  return readLine(file, line, size, false);
}

int readTextLine(InputFile& file, char* line, int size) {
  return readLine(file, line, size, true);
}

FileStatus readWholeFile(const char* path, size_t limit, std::vector<uint8_t>& bytes) {
  // Only a regular file: a device such as /dev/zero never ends and a FIFO may never deliver.
  int fd = openRegularFile(path);
  if (fd < 0) return FileStatus::cannotOpen;
  const int64_t size = openFileSize(fd);
  FileStatus status = size < 0 ? FileStatus::ioError : FileStatus::ok;
  if (size >= 0 && static_cast<uint64_t>(size) > limit) status = FileStatus::tooLarge;
  bytes.clear();
  if (status == FileStatus::ok) bytes.reserve(static_cast<size_t>(size));
  uint8_t chunk[65536];
  while (status == FileStatus::ok) {
    size_t got = 0;
    status = readFromFile(fd, chunk, sizeof chunk, &got);
    if (status != FileStatus::ok || got == 0) break;
    // The file may have grown since it was measured.
    if (bytes.size() + got > limit)
      status = FileStatus::tooLarge;
    else
      bytes.insert(bytes.end(), chunk, chunk + got);
  }
  closeFile(fd);
  return status;
}
