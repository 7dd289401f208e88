// File-system access, the one seam every file the program or the companion tool opens goes
// through: opens that take regular files only, buffered line reads, whole-file reads, checked and
// synced writes that never follow a planted link, the steps of the backup rotation and the lock
// that keeps a second run out. Each returns a plain result so callers decide what to say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class FileStatus { ok, cannotOpen, ioError, tooLarge };

// Writes every byte, retrying interrupted and partial writes; false on any other failure.
bool writeAll(int fd, const void* bytes, size_t size);

// Opens a file for reading, or -1. Anything that is not a regular file (a directory, a device, a
// FIFO) counts as unopenable: a FIFO is opened without waiting for a writer so that the check
// cannot block, and a device such as /dev/zero would never end.
int openRegularFile(const char* path);
// Why a file could not be opened for reading.
enum class OpenFailure { none, missing, danglingLink, notRegular, cannotOpen };
// The same, following symbolic links, with `why` set when it returns -1.
int openRegularFile(const char* path, OpenFailure* why);
// Reads at most `capacity` bytes from the file's current position; `size` receives the count read.
FileStatus readFromFile(int fd, uint8_t* buffer, size_t capacity, size_t* size);
// Reads exactly `size` bytes at `offset`, or fails.
bool readFileAt(int fd, uint64_t offset, uint8_t* buffer, size_t size);
// The size of an open file, or -1.
int64_t openFileSize(int fd);
void closeFile(int fd);
// Opens a file for writing, created with `mode` (umask applied) if missing, or -1. An existing
// file that is not regular is refused before anything is written to it; a regular one is then
// truncated in place, as the program's export has always written.
int openRegularOutput(const char* path, unsigned mode);

// A file read in buffered pieces. Every reader closes what it opened.
struct InputFile {
  int fd = -1;
  size_t start = 0;
  size_t end = 0;
  unsigned char buffer[4096];
};
bool openInputFile(InputFile& file, const char* path);
void closeInputFile(InputFile& file);
// Reads at most size - 1 bytes up to and including a line end into `line` and ends them with a
// NUL, as fgets does. Returns the count read, or 0 at the end of the file (or on a read error);
// the line then keeps its previous contents.
int readBinaryLine(InputFile& file, char* line, int size);
// The same, except that a CR directly before an LF is dropped as it is read, as DOS text mode did.
int readTextLine(InputFile& file, char* line, int size);

// Reads at most `capacity` bytes from the start of a regular file; `size` receives the count read.
FileStatus readFilePrefix(const char* path, uint8_t* buffer, size_t capacity, size_t* size);
// The whole of a regular file into `bytes`; `tooLarge` when it holds more than `limit` bytes.
FileStatus readWholeFile(const char* path, size_t limit, std::vector<uint8_t>& bytes);

// Creates a file that must not exist yet, writes every byte, syncs it to disk and closes it;
// every step is checked, and after `ioError` the caller removes the incomplete file. Never
// follows a link planted under the name: fails with `cannotOpen` when the name exists. The file
// gets exactly `mode`, or with `NO_MODE` the default mode less the umask.
constexpr int NO_MODE = -1;
FileStatus createFileDurably(const char* path, const uint8_t* bytes, size_t size, int mode);
// The permission bits of an existing regular file (links not followed), or NO_MODE.
int regularFileMode(const char* path);

bool fileExists(const char* path);
// True when `path` exists and is not a regular file (a symbolic link counts as not regular).
bool existsButIsNotRegular(const char* path);
// True when writing to `path` would write `file`: the same existing file by any path or link, or,
// while neither exists, a path that would create it (through dangling links and `..` too).
bool leadsToFile(const char* path, const char* file);
// The name a write to `path` replaces: the end of its chain of symbolic links (a relative target
// read from its link's folder), which may not exist yet; `path` itself when it is no link. False
// when the chain cannot be followed or does not fit in `capacity`; the Windows build follows
// no link and refuses every one, and every name of a file's stream.
bool linkEnd(const char* path, char* out, size_t capacity);
// The length of the folder part of `path`, through its last separator; 0 for a bare name. '/'
// separates, and on Windows '\' and a drive's ':' too ("C:MOX.DAT" is in C:'s current folder).
size_t folderPartLength(const char* path);
bool removeFile(const char* path);  // true also when there was nothing to remove
// Creates the folder `path` (its parent must exist); true also when a folder is there already.
bool makeFolder(const char* path);
// Makes `to` a second name of `from`, or a synced copy of it where links are not possible; `to`
// must not exist.
bool linkOrCopyFile(const char* from, const char* to);
// Atomically replaces `to` by `from`.
bool renameFile(const char* from, const char* to);
// Gives `from` the name `to` only if `to` does not exist; `exists` tells that case apart.
bool renameIfAbsent(const char* from, const char* to, bool* exists);
// Makes the latest renames and links in the folder that holds `path` survive a crash.
bool syncFolderOf(const char* path);
// Takes the exclusive lock on the folder of `databasePath`, held until the process ends, so that
// one run at a time changes a database. `waiting` is called once before waiting for another
// holder; false when the folder cannot be opened or locked. Taking it again is a no-op.
bool lockDatabaseFolder(const char* databasePath, void (*waiting)());
