// The system's primitives on an open file descriptor that the platform's own portable parts (the
// text output) need beyond files.h. posix/files.cc and windows/files.cc each define them.
#pragma once

#include <cstddef>

// Puts what was written on the disk itself, so that it survives a crash.
bool syncDescriptor(int fd);
bool closeDescriptor(int fd);
