// printf-style formatting for the program's own texts. The conversions the program uses (%d, %s
// and %f with '+', '-', a width and a precision) are formatted here, byte for byte as the C
// library would, at a fraction of its cost; any other format goes to vsnprintf.
#pragma once

#include <cstdarg>
#include <cstddef>

// vsnprintf's contract: writes at most `capacity` - 1 characters and a NUL, returns the full
// length, or a negative value on a format error.
int formatText(char* out, size_t capacity, const char* format, va_list arguments);

// `value` with `precision` decimals, exactly as "%.*f" prints it, when that can be done without
// the C library's long arithmetic; returns the length written to `out`, or 0 when it cannot.
size_t formatFixed(double value, int precision, char* out);
