// File-system access for the database files: whole-file reads, a checked and synced write, and
// the steps of the backup rotation. Each returns a plain result so callers decide what to say.
#pragma once

#include <cstddef>
#include <cstdint>

enum class FileStatus { ok, cannotOpen, ioError };

// Reads at most `capacity` bytes from the start of the file; `size` receives the count read.
FileStatus readFilePrefix(const char* path, uint8_t* buffer, size_t capacity, size_t* size);

// Creates or truncates the file, writes every byte, syncs it to disk and closes it; every step is
// checked. After `ioError` the caller removes the incomplete file.
FileStatus writeFileDurably(const char* path, const uint8_t* bytes, size_t size);

bool fileExists(const char* path);
bool removeFile(const char* path);  // true also when there was nothing to remove
// Makes `to` a second name of `from`, or a synced copy of it where links are not possible.
bool linkOrCopyFile(const char* from, const char* to);
// Atomically replaces `to` by `from`.
bool renameFile(const char* from, const char* to);
// Makes the directory's latest renames and links survive a crash.
bool syncDirectory(const char* path);
// True when both names lead to the same existing file.
bool sameFile(const char* a, const char* b);
// Takes the exclusive lock on the folder of `databasePath`, held until the process ends, so that
// one run at a time changes a database. `waiting` is called once before waiting for another
// holder; false when the folder cannot be opened or locked.
bool lockDatabaseFolder(const char* databasePath, void (*waiting)());
