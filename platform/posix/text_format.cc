/*
 * Formats through the C library's vsnprintf, which returns the uncut length.
 */
#include "platform/text_format.h"

#include <cstdio>

int formatText(char* text, size_t capacity, const char* format, va_list arguments) {
  return std::vsnprintf(text, capacity, format, arguments);
}
