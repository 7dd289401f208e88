#include "platform/text_file.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace {

void flushOutput(TextOutput& out) {
  if (!out.failed && !writeAll(out.fd, out.buffer, out.length)) out.failed = true;
  out.length = 0;
}

void putOutput(TextOutput& out, char byte) {
  if (out.length == sizeof out.buffer) flushOutput(out);
  out.buffer[out.length++] = byte;
}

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

bool openTextOutput(TextOutput& out, const char* path) {
  int fd = openRegularOutput(path, 0666);
  if (fd < 0) return false;
  out.fd = fd;
  out.failed = false;
  out.length = 0;
  return true;
}

void textPrint(TextOutput& out, const char* format, ...) {
  // One field at a time is printed; the widest, a float's "%.1f", takes under 50 characters.
  static char text[1024];
  va_list arguments;
  va_start(arguments, format);
  int length = vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length < 0 || static_cast<size_t>(length) >= sizeof text) {
    out.failed = true;  // never leave a cut field in the table
    return;
  }
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\n') putOutput(out, '\r');
    putOutput(out, text[i]);
  }
}

void textPrintFixed(TextOutput& out, const char* prefix, double value, int precision) {
  for (; *prefix != '\0'; ++prefix) {
    if (*prefix == '\n') putOutput(out, '\r');
    putOutput(out, *prefix);
  }
  // Room for any float's digits; a double beyond that range marks the output failed, as a cut
  // field would.
  char text[64];
  auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
  if (error != std::errc()) {
    out.failed = true;
    return;
  }
  for (const char* ch = text; ch < end; ++ch) putOutput(out, *ch);
}

bool closeTextOutput(TextOutput& out) {
  flushOutput(out);
  // A full disk can surface only when the data reaches it, after every write succeeded.
  if (!out.failed && fsync(out.fd) != 0) out.failed = true;
  if (close(out.fd) != 0) out.failed = true;
  out.fd = -1;
  return !out.failed;
}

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
