// printf-style formatting of the program's texts, the same bytes on every system: glibc's, which
// the dialogue and the files were checked against (a NaN keeps its sign, as "-nan").
#pragma once

#include <cstdarg>
#include <cstddef>

// As vsnprintf: the length of the whole text, of which at most `capacity` - 1 bytes are stored.
int formatText(char* text, size_t capacity, const char* format, va_list arguments);
