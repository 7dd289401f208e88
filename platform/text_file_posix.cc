// Whether an export would overwrite a file of the current folder, decided by device and inode
// and by following dangling symbolic links as open(O_CREAT) would.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/text_file.h"

namespace {

// Where `path` finally leads once dangling symbolic links are followed, as open(O_CREAT) would
// follow them; false when the chain cannot be followed or is too long to be opened.
bool followDanglingLinks(const char* path, char (&resolved)[PATH_MAX]) {
  if (std::strlen(path) >= sizeof resolved) return false;
  std::strcpy(resolved, path);
  static char target[PATH_MAX];
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (lstat(resolved, &info) != 0) return errno == ENOENT;
    if (!S_ISLNK(info.st_mode)) return false;
    ssize_t length = readlink(resolved, target, sizeof target - 1);
    if (length < 0) return false;
    target[length] = '\0';
    if (target[0] == '/') {
      std::strcpy(resolved, target);
      continue;
    }
    // A relative target is relative to the directory that holds the link.
    char* slash = std::strrchr(resolved, '/');
    size_t keep = slash == nullptr ? 0 : static_cast<size_t>(slash - resolved) + 1;
    if (keep + static_cast<size_t>(length) >= sizeof resolved) return false;
    std::memcpy(resolved + keep, target, static_cast<size_t>(length) + 1);
  }
  return false;
}

bool sameDirectoryAsCurrent(const char* directory) {
  struct stat there, here;
  if (stat(directory, &there) != 0 || stat(".", &here) != 0) return false;
  return there.st_dev == here.st_dev && there.st_ino == here.st_ino;
}

}  // namespace

bool leadsToFileHere(const char* path, const char* name) {
  struct stat target, file;
  if (stat(path, &target) == 0)
    return stat(name, &file) == 0 && target.st_dev == file.st_dev && target.st_ino == file.st_ino;
  if (errno != ENOENT || stat(name, &file) == 0) return false;

  static char resolved[PATH_MAX];
  if (!followDanglingLinks(path, resolved)) return false;
  char* slash = std::strrchr(resolved, '/');
  const char* base = slash == nullptr ? resolved : slash + 1;
  if (std::strcmp(base, name) != 0) return false;
  if (slash == nullptr) return true;
  if (slash == resolved) return sameDirectoryAsCurrent("/");
  *slash = '\0';
  return sameDirectoryAsCurrent(resolved);
}
