// The system's primitives on an open file descriptor, for the platform's own portable parts (the
// buffered readers, the text output). files.cc and files_windows.cc each define them.
#pragma once

#include <cstddef>

// Reads up to `size` bytes, retrying interrupted reads: the count, 0 at the end, -1 on an error.
long readSome(int fd, void* buffer, size_t size);
// The file's size in bytes, or -1 when the system cannot say.
long long descriptorSize(int fd);
// Puts what was written on the disk itself, so that it survives a crash.
bool syncDescriptor(int fd);
bool closeDescriptor(int fd);
