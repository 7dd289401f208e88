/* Fault injection for the tests, loaded with LD_PRELOAD: wraps the file calls that the database
 * save and rotation make, and either fails one of them or kills the process right after it.
 *
 *   MERKASTO_FAULT_TRACE=path   appends one line per call, "call name", e.g. "write MOX.NEW"
 *   MERKASTO_FAULT_AT=call name number
 *                               the number-th such call (counted from 1) is the faulty one
 *   MERKASTO_FAULT_ACTION=fail  that call does nothing and fails with EIO (ENOSPC for write)
 *   MERKASTO_FAULT_ACTION=die   that call is made, then the process is killed with SIGKILL
 *   MERKASTO_FAULT_ACTION=plant that call (on a name) is made, then a symbolic link to
 *                               MERKASTO_FAULT_PLANT is planted under the name, as a hostile user
 *                               racing the program would
 *   MERKASTO_FAULT_SHORT=n      every write of a traced file writes at most n bytes
 *   MERKASTO_FAULT_NO_LINKS=1   every link fails with EXDEV, as across file systems
 *   MERKASTO_FAULT_NAMES=a b    the names traced besides MOX.DAT, MOX.NEW, MOX.OLD and "."
 *   MERKASTO_FAULT_NO_LIBRARY=name
 *                               dlopen of that name fails, as where it is not installed
 *
 * Calls are traced by the name the program passes, for a descriptor the name it was opened with;
 * calls on any other name pass straight through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum { MAX_FDS = 1024 };

static const char* fdNames[MAX_FDS];
static unsigned long callsSeen;

static const char* traced(const char* path) {
  static const char* const names[] = {"MOX.DAT", "MOX.NEW", "MOX.OLD", "."};
  if (path == NULL) return NULL;
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
    if (strcmp(path, names[i]) == 0) return names[i];
  /* A copy is kept: the program's own buffer for the name may hold another one later. */
  static char extraNames[8][256];
  const char* extra = getenv("MERKASTO_FAULT_NAMES");
  size_t length = strlen(path);
  for (size_t slot = 0; extra != NULL && *extra != '\0' && slot < 8; ++slot) {
    while (*extra == ' ') ++extra;
    size_t word = strcspn(extra, " ");
    if (word == length && word > 0 && word < sizeof extraNames[slot] &&
        strncmp(extra, path, length) == 0) {
      memcpy(extraNames[slot], path, length + 1);
      return extraNames[slot];
    }
    extra += word;
  }
  return NULL;
}

static const char* fdName(int fd) {
  return fd >= 0 && fd < MAX_FDS ? fdNames[fd] : NULL;
}

static void* next(const char* symbol) {
  void* function = dlsym(RTLD_NEXT, symbol);
  if (function == NULL) abort();
  return function;
}

static void trace(const char* call, const char* name) {
  const char* path = getenv("MERKASTO_FAULT_TRACE");
  if (path == NULL) return;
  static int (*realOpen)(const char*, int, ...);
  static ssize_t (*realWrite)(int, const void*, size_t);
  static int (*realClose)(int);
  if (realOpen == NULL) {
    realOpen = (int (*)(const char*, int, ...))next("open");
    realWrite = (ssize_t(*)(int, const void*, size_t))next("write");
    realClose = (int (*)(int))next("close");
  }
  char line[64];
  int length = snprintf(line, sizeof line, "%s %s\n", call, name);
  int fd = realOpen(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (realWrite(fd, line, (size_t)length) < 0) {
    /* the test sees a missing step */
  }
  realClose(fd);
}

/* Whether this call is the faulty one; counts it either way. */
static int isFaulty(const char* call, const char* name) {
  trace(call, name);
  const char* at = getenv("MERKASTO_FAULT_AT");
  if (at == NULL) return 0;
  char wantedCall[16], wantedName[16];
  unsigned long wantedNumber;
  if (sscanf(at, "%15s %15s %lu", wantedCall, wantedName, &wantedNumber) != 3) abort();
  if (strcmp(wantedCall, call) != 0 || strcmp(wantedName, name) != 0) return 0;
  return ++callsSeen == wantedNumber;
}

static int dies(void) {
  const char* action = getenv("MERKASTO_FAULT_ACTION");
  return action != NULL && strcmp(action, "die") == 0;
}

static int plants(void) {
  const char* action = getenv("MERKASTO_FAULT_ACTION");
  return action != NULL && strcmp(action, "plant") == 0;
}

static void die(void) {
  kill(getpid(), SIGKILL);
  for (;;) pause();
}

static int openWith(const char* symbol, const char* path, int flags, mode_t mode) {
  static int (*realOpen)(const char*, int, ...);
  static int (*realOpen64)(const char*, int, ...);
  int (**real)(const char*, int, ...) = strcmp(symbol, "open") == 0 ? &realOpen : &realOpen64;
  if (*real == NULL) *real = (int (*)(const char*, int, ...))next(symbol);
  const char* name = traced(path);
  if (name == NULL) return (*real)(path, flags, mode);
  int faulty = isFaulty("open", name);
  if (faulty && !dies()) {
    errno = EIO;
    return -1;
  }
  int fd = (*real)(path, flags, mode);
  if (fd >= 0 && fd < MAX_FDS) fdNames[fd] = name;
  if (faulty) die();
  return fd;
}

static mode_t modeArgument(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  return openWith("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  return openWith("open64", path, flags, mode);
}

ssize_t write(int fd, const void* bytes, size_t size) {
  static ssize_t (*real)(int, const void*, size_t);
  if (real == NULL) real = (ssize_t(*)(int, const void*, size_t))next("write");
  const char* name = fdName(fd);
  if (name == NULL) return real(fd, bytes, size);
  const char* shortest = getenv("MERKASTO_FAULT_SHORT");
  if (shortest != NULL && size > strtoul(shortest, NULL, 10)) size = strtoul(shortest, NULL, 10);
  int faulty = isFaulty("write", name);
  if (faulty && !dies()) {
    errno = ENOSPC;
    return -1;
  }
  ssize_t written = real(fd, bytes, size);
  if (faulty) die();
  return written;
}

int fsync(int fd) {
  static int (*real)(int);
  if (real == NULL) real = (int (*)(int))next("fsync");
  const char* name = fdName(fd);
  if (name == NULL) return real(fd);
  int faulty = isFaulty("fsync", name);
  if (faulty && !dies()) {
    errno = EIO;
    return -1;
  }
  int result = real(fd);
  if (faulty) die();
  return result;
}

int close(int fd) {
  static int (*real)(int);
  if (real == NULL) real = (int (*)(int))next("close");
  const char* name = fdName(fd);
  if (name == NULL) return real(fd);
  fdNames[fd] = NULL;
  int faulty = isFaulty("close", name);
  /* A failing close still releases the descriptor, as on Linux. */
  int result = real(fd);
  if (faulty && dies()) die();
  if (faulty) {
    errno = EIO;
    return -1;
  }
  return result;
}

/* The calls on names: faulty or not, they are traced by the name they create or remove. */
static int nameCall(const char* call, const char* name, int (*perform)(const char*, const char*),
                    const char* a, const char* b) {
  if (name == NULL) return perform(a, b);
  int faulty = isFaulty(call, name);
  if (faulty && !dies() && !plants()) {
    errno = EIO;
    return -1;
  }
  int result = perform(a, b);
  if (faulty && plants()) {
    const char* target = getenv("MERKASTO_FAULT_PLANT");
    if (target == NULL || symlink(target, name) != 0) abort();
    return result;
  }
  if (faulty) die();
  return result;
}

static int (*realLink)(const char*, const char*);
static int (*realRename)(const char*, const char*);
static int (*realUnlink)(const char*);

static int performLink(const char* a, const char* b) {
  return realLink(a, b);
}
static int performRename(const char* a, const char* b) {
  return realRename(a, b);
}
static int performUnlink(const char* a, const char* b) {
  (void)b;
  return realUnlink(a);
}

static int failLink(const char* a, const char* b) {
  (void)a;
  (void)b;
  errno = EXDEV;
  return -1;
}

int link(const char* from, const char* to) {
  if (realLink == NULL) realLink = (int (*)(const char*, const char*))next("link");
  int (*perform)(const char*, const char*) =
      getenv("MERKASTO_FAULT_NO_LINKS") != NULL ? failLink : performLink;
  return nameCall("link", traced(to), perform, from, to);
}

int rename(const char* from, const char* to) {
  if (realRename == NULL) realRename = (int (*)(const char*, const char*))next("rename");
  return nameCall("rename", traced(to), performRename, from, to);
}

int unlink(const char* path) {
  if (realUnlink == NULL) realUnlink = (int (*)(const char*))next("unlink");
  return nameCall("unlink", traced(path), performUnlink, path, NULL);
}

void* dlopen(const char* file, int mode) {
  static void* (*realDlopen)(const char*, int);
  if (realDlopen == NULL) realDlopen = (void* (*)(const char*, int))next("dlopen");
  const char* absent = getenv("MERKASTO_FAULT_NO_LIBRARY");
  if (absent != NULL && file != NULL && strcmp(file, absent) == 0) return NULL;
  return realDlopen(file, mode);
}
