#include "platform/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/descriptor.h"

namespace {

// Clears O_NONBLOCK again once the file is known to be regular, and refuses anything else.
int keepIfRegular(int fd) {
  struct stat info;
  if (fd < 0) return -1;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int openRegular(const char* path, int extraFlags) {
  int fd;
  do fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | extraFlags);
  while (fd < 0 && errno == EINTR);
  return keepIfRegular(fd);
}

// The folder part of `path` ("." for a bare name); false when it does not fit.
bool folderOf(const char* path, char (&folder)[4096]) {
  std::string_view text(path);
  size_t slash = text.rfind('/');
  if (slash == std::string_view::npos) {
    std::strcpy(folder, ".");
    return true;
  }
  size_t length = slash == 0 ? 1 : slash;
  if (length >= sizeof folder) return false;
  std::memcpy(folder, path, length);
  folder[length] = '\0';
  return true;
}

const char* baseName(const char* path) {
  return path + folderPartLength(path);
}

bool sameDirectory(const char* one, const char* other) {
  if (std::strcmp(one, other) == 0) return true;
  struct stat first, second;
  if (stat(one, &first) != 0 || stat(other, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Writes, syncs and closes `fd`; every step checked.
bool finishFile(int fd, const uint8_t* bytes, size_t size) {
  bool ok = writeAll(fd, bytes, size);
  // Without the sync a crash after the rename could leave the name pointing at unwritten data.
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  return ok;
}

bool copyFile(const char* from, const char* to) {
  int in = openRegular(from, O_NOFOLLOW);
  if (in < 0) return false;
  struct stat info;
  int out = fstat(in, &info) != 0
                ? -1
                : open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    close(in);
    return false;
  }
  static uint8_t chunk[65536];
  bool ok = fchmod(out, info.st_mode & 07777) == 0;
  for (;;) {
    ssize_t got = read(in, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (!writeAll(out, chunk, static_cast<size_t>(got))) {
      ok = false;
      break;
    }
  }
  // The copy must be on disk before the database it backs up is replaced.
  if (fsync(out) != 0) ok = false;
  if (close(out) != 0) ok = false;
  close(in);
  if (!ok) unlink(to);
  return ok;
}

}  // namespace

bool syncDescriptor(int fd) {
  return fsync(fd) == 0;
}

bool closeDescriptor(int fd) {
  return close(fd) == 0;
}

bool writeAll(int fd, const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    ssize_t written = write(fd, at, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

int openRegularFile(const char* path) {
  return openRegular(path, 0);
}

int openRegularFile(const char* path, OpenFailure* why) {
  *why = OpenFailure::none;
  int fd;
  do fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const bool gone = errno == ENOENT || errno == ELOOP;
    struct stat info;
    if (gone && lstat(path, &info) == 0 && S_ISLNK(info.st_mode))
      *why = OpenFailure::danglingLink;
    else
      *why = errno == ENOENT ? OpenFailure::missing : OpenFailure::cannotOpen;
    return -1;
  }
  fd = keepIfRegular(fd);
  if (fd < 0) *why = OpenFailure::notRegular;
  return fd;
}

FileStatus readFromFile(int fd, uint8_t* buffer, size_t capacity, size_t* size) {
  *size = 0;
  while (*size < capacity) {
    ssize_t got = read(fd, buffer + *size, capacity - *size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FileStatus::ioError;
    if (got == 0) break;
    *size += static_cast<size_t>(got);
  }
  return FileStatus::ok;
}

bool readFileAt(int fd, uint64_t offset, uint8_t* buffer, size_t size) {
  while (size > 0) {
    ssize_t got = pread(fd, buffer, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    offset += static_cast<uint64_t>(got);
    size -= static_cast<size_t>(got);
  }
  return true;
}

int64_t openFileSize(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

void closeFile(int fd) {
  if (fd >= 0) close(fd);
}

int openRegularOutput(const char* path, unsigned mode) {
  int fd;
  // Without a reader a FIFO then refuses at once instead of waiting for one.
  do fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
  while (fd < 0 && errno == EINTR);
  fd = keepIfRegular(fd);
  if (fd >= 0 && ftruncate(fd, 0) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

FileStatus readFilePrefix(const char* path, uint8_t* buffer, size_t capacity, size_t* size) {
  *size = 0;
  // Not through a symbolic link: the rotation renames and links names in this folder, and done
  // through a link it would strand or destroy the file the link leads to.
  int fd = openRegular(path, O_NOFOLLOW);
  if (fd < 0) return FileStatus::cannotOpen;
  FileStatus status = readFromFile(fd, buffer, capacity, size);
  close(fd);
  return status;
}

FileStatus createFileDurably(const char* path, const uint8_t* bytes, size_t size, int mode) {
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                mode == NO_MODE ? 0666 : 0600);
  if (fd < 0) return FileStatus::cannotOpen;
  // Set after creation, so the umask cannot widen or narrow what the old file allowed.
  if (mode != NO_MODE && fchmod(fd, static_cast<mode_t>(mode)) != 0) {
    close(fd);
    return FileStatus::ioError;
  }
  return finishFile(fd, bytes, size) ? FileStatus::ok : FileStatus::ioError;
}

int regularFileMode(const char* path) {
  struct stat info;
  if (lstat(path, &info) != 0 || !S_ISREG(info.st_mode)) return NO_MODE;
  return static_cast<int>(info.st_mode & 07777);
}

bool fileExists(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0;
}

bool existsButIsNotRegular(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0 && !S_ISREG(info.st_mode);
}

bool leadsToFile(const char* path, const char* file) {
  struct stat target, info;
  if (stat(path, &target) == 0)
    return stat(file, &info) == 0 && target.st_dev == info.st_dev && target.st_ino == info.st_ino;
  if (errno != ENOENT || stat(file, &info) == 0) return false;

  static char resolved[PATH_MAX];
  // Where open(O_CREAT) would create the file, once dangling links are followed.
  if (!linkEnd(path, resolved, sizeof resolved)) return false;
  if (std::strcmp(baseName(resolved), baseName(file)) != 0) return false;
  static char resolvedFolder[4096], fileFolder[4096];
  return folderOf(resolved, resolvedFolder) && folderOf(file, fileFolder) &&
         sameDirectory(resolvedFolder, fileFolder);
}

bool linkEnd(const char* path, char* out, size_t capacity) {
  if (std::strlen(path) >= capacity) return false;
  std::strcpy(out, path);
  static char target[PATH_MAX];
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (lstat(out, &info) != 0) return errno == ENOENT;
    if (!S_ISLNK(info.st_mode)) return true;
    ssize_t length = readlink(out, target, sizeof target - 1);
    if (length < 0) return false;
    target[length] = '\0';
    // A relative target is read from its link's folder.
    const size_t keep = target[0] == '/' ? 0 : folderPartLength(out);
    if (keep + static_cast<size_t>(length) >= capacity) return false;
    std::memcpy(out + keep, target, static_cast<size_t>(length) + 1);
  }
  return false;
}

size_t folderPartLength(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
}

bool removeFile(const char* path) {
  return unlink(path) == 0 || errno == ENOENT;
}

bool makeFolder(const char* path) {
  if (mkdir(path, 0777) == 0) return true;
  struct stat status;
  return errno == EEXIST && lstat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool linkOrCopyFile(const char* from, const char* to) {
  if (link(from, to) == 0) return true;
  if (errno == EEXIST) return false;
  return copyFile(from, to);
}

bool renameFile(const char* from, const char* to) {
  return std::rename(from, to) == 0;
}

bool renameIfAbsent(const char* from, const char* to, bool* exists) {
  *exists = false;
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without the flag: a link also fails rather than replace.
    if (link(from, to) == 0) {
      unlink(from);
      return true;
    }
  }
  *exists = errno == EEXIST;
  return false;
}

bool syncFolderOf(const char* path) {
  char folder[4096];
  if (!folderOf(path, folder)) return false;
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

namespace {

// The byte of MOX.LCK that every saving run locks, the Windows build as well: Wine turns a
// Windows byte-range lock into the host's record lock on the same byte, and a share exported to
// Windows machines does the same, so one lock keeps out runs of both builds on one folder.
bool lockRecord(int fd, short type, bool wait) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  int result = -1;
  errno = EINVAL;
#ifdef F_OFD_SETLK
  // Held by the open file rather than the process, so that closing another descriptor of the
  // same file cannot drop it; it conflicts with process-owned record locks all the same.
  do result = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
  while (result != 0 && errno == EINTR);
#endif
  // A system without such locks has the process's own, which MOX.LCK's one descriptor keeps.
  if (result != 0 && errno == EINVAL) {
    do result = fcntl(fd, wait ? F_SETLKW : F_SETLK, &range);
    while (result != 0 && errno == EINTR);
  }
  return result == 0;
}

enum class LockFile { held, refused, absent };

// Opens MOX.LCK (made if missing, never through a link, a regular file only) and takes its
// record lock. An older Windows build deletes the file as it ends, so a lock won on a name that
// no longer leads to the file is taken again on the file that has the name now.
LockFile lockFileOf(const char* folder, void (*waiting)(), bool* saidWaiting) {
  static char name[4096 + 8];
  if (std::snprintf(name, sizeof name, "%s/MOX.LCK", folder) >= static_cast<int>(sizeof name))
    return LockFile::refused;
  for (;;) {
    short type = F_WRLCK;
    int fd = open(name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
      // A folder this run cannot write to: nothing it does there can change the database, and a
      // read lock still waits for a writer that holds the folder.
      fd = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (fd < 0 && errno == ENOENT) return LockFile::absent;
      type = F_RDLCK;
    }
    fd = keepIfRegular(fd);
    if (fd < 0) return LockFile::refused;
    if (!lockRecord(fd, type, false)) {
      if (errno != EAGAIN && errno != EACCES) {
        close(fd);
        return LockFile::refused;
      }
      if (!*saidWaiting && waiting != nullptr) waiting();
      *saidWaiting = true;
      if (!lockRecord(fd, type, true)) {
        close(fd);
        return LockFile::refused;
      }
    }
    struct stat locked, named;
    if (fstat(fd, &locked) == 0 && lstat(name, &named) == 0 && locked.st_dev == named.st_dev &&
        locked.st_ino == named.st_ino)
      return LockFile::held;  // the descriptor stays open, and the lock held, until the end
    close(fd);
  }
}

// The folder's own lock, which runs of earlier versions take alone.
bool lockFolder(int fd, void (*waiting)(), bool* saidWaiting) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) return false;
  if (waiting != nullptr) waiting();
  *saidWaiting = true;
  while (flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) return false;
  return true;
}

}  // namespace

bool lockDatabaseFolder(const char* databasePath, void (*waiting)()) {
  // The folder, not the database: the rotation replaces MOX.DAT, and a lock on a replaced file
  // would no longer keep anyone out.
  static char folder[4096];
  if (!folderOf(databasePath, folder)) return false;
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // A second lock of a folder this process holds would wait for itself forever.
  static struct {
    dev_t device;
    ino_t inode;
  } held[16];
  static int heldCount;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    close(fd);
    return false;
  }
  for (int i = 0; i < heldCount; ++i) {
    if (held[i].device == info.st_dev && held[i].inode == info.st_ino) {
      close(fd);
      return true;
    }
  }
  if (heldCount == 16) {
    close(fd);
    return false;
  }
  bool saidWaiting = false;
  // Both locks, always in this order: the folder's keeps out runs of earlier versions, and
  // MOX.LCK's keeps out the Windows build. A folder that cannot be locked is refused.
  if (!lockFolder(fd, waiting, &saidWaiting) ||
      lockFileOf(folder, waiting, &saidWaiting) == LockFile::refused) {
    close(fd);
    return false;
  }
  held[heldCount++] = {info.st_dev, info.st_ino};
  return true;  // the folder's descriptor stays open, and its lock held, until the process ends
}
