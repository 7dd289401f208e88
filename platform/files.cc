/*
 * Turns POSIX calls into plain results for replacing a file without losing the old one. The
 * durable write and the copy share one write loop and sync their bytes before reporting success. A
 * rename survives a crash only once its folder is synced too, so that call comes last. The folder
 * lock lives in a descriptor left open.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

bool writeAllTo(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    // A zero return counts as failure, or the loop might never end.
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool copyFile(const char* from, const char* to) {
  int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    close(in);
    return false;
  }
  static uint8_t chunk[65536];
  bool ok = true;
  for (;;) {
    ssize_t got = read(in, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (!writeAllTo(out, chunk, static_cast<size_t>(got))) {
      ok = false;
      break;
    }
  }
  // The copy must be on disk before the database it backs up is replaced.
  if (fsync(out) != 0) ok = false;
  if (close(out) != 0) ok = false;
  close(in);
  // A partial copy is removed so that it cannot pass for a complete backup.
  if (!ok) unlink(to);
  return ok;
}

}  // namespace

FileStatus readFilePrefix(const char* path, uint8_t* buffer, size_t capacity, size_t* size) {
  *size = 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileStatus::cannotOpen;
  // One read may return less than asked, so reading goes on until the buffer is full or the file
  // ends; a longer file is cut at capacity and still gives ok.
  while (*size < capacity) {
    ssize_t got = read(fd, buffer + *size, capacity - *size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return FileStatus::ioError;
    }
    if (got == 0) break;
    *size += static_cast<size_t>(got);
  }
  close(fd);
  return FileStatus::ok;
}

FileStatus writeFileDurably(const char* path, const uint8_t* bytes, size_t size) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return FileStatus::cannotOpen;
  bool ok = writeAllTo(fd, bytes, size);
  // Without the sync a crash after the rename could leave the name pointing at unwritten data.
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  return ok ? FileStatus::ok : FileStatus::ioError;
}

bool fileExists(const char* path) {
  struct stat info;
  return stat(path, &info) == 0;
}

bool removeFile(const char* path) {
  return unlink(path) == 0 || errno == ENOENT;
}

bool linkOrCopyFile(const char* from, const char* to) {
  if (link(from, to) == 0) return true;
  // Stops here because the copy opens its target with O_TRUNC and would empty the existing file.
  if (errno == EEXIST) return false;
  return copyFile(from, to);
}

bool renameFile(const char* from, const char* to) {
  return std::rename(from, to) == 0;
}

bool syncDirectory(const char* path) {
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

bool sameFile(const char* a, const char* b) {
  struct stat first, second;
  if (stat(a, &first) != 0 || stat(b, &second) != 0) return false;
  // An inode number is unique only within its device, so both must match.
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool lockDatabaseFolder(const char* databasePath, void (*waiting)()) {
  // The folder, not the database: the rotation replaces MOX.DAT, and a lock on a replaced file
  // would no longer keep anyone out.
  std::string_view path(databasePath);
  size_t slash = path.rfind('/');
  char folder[4096] = ".";
  if (slash != std::string_view::npos) {
    // The root keeps its slash: "/MOX.DAT" gives "/", "data/MOX.DAT" gives "data", and a bare name
    // leaves ".".
    size_t length = slash == 0 ? 1 : slash;
    if (length >= sizeof folder) return false;
    std::memcpy(folder, databasePath, length);
    folder[length] = '\0';
  }
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // The descriptor stays open on success, since closing it would release the lock.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;  // held until the process ends
  if (errno != EWOULDBLOCK) {
    close(fd);
    return false;
  }
  if (waiting != nullptr) waiting();
  // This call blocks and a signal can interrupt it, so EINTR only starts the wait again.
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(fd);
      return false;
    }
  }
  return true;
}
