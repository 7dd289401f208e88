// mingw-w64's printf writes a NaN without its sign ("nan" where glibc writes "-nan", "+nan" for
// "%+f" of a negative one), so each conversion is handed to it alone and the NaNs are written
// here as glibc writes them: the sign, "nan" (or "NAN"), padded with blanks to the width.
#include "platform/text_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Appends to the text as vsnprintf would: counted always, stored while there is room.
struct Output {
  char* text;
  size_t capacity;
  size_t length = 0;

  void put(const char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i, ++length)
      if (length + 1 < capacity) text[length] = bytes[i];
  }
};

void putNan(Output& out, double value, const char* flags, int width, bool upper) {
  char body[8];
  const char* sign = std::signbit(value)                  ? "-"
                     : std::strchr(flags, '+') != nullptr ? "+"
                     : std::strchr(flags, ' ') != nullptr ? " "
                                                          : "";
  int size = std::snprintf(body, sizeof body, "%s%s", sign, upper ? "NAN" : "nan");
  const bool left = std::strchr(flags, '-') != nullptr;
  if (!left)
    for (int i = size; i < width; ++i) out.put(" ", 1);
  out.put(body, static_cast<size_t>(size));
  if (left)
    for (int i = size; i < width; ++i) out.put(" ", 1);
}

// One directive, from '%' to its conversion letter, with its argument.
template <typename Value>
void putOne(Output& out, const char* directive, Value value) {
  char piece[512];
  int size = std::snprintf(piece, sizeof piece, directive, value);
  if (size > 0)
    out.put(piece, static_cast<size_t>(size) < sizeof piece ? static_cast<size_t>(size)
                                                            : sizeof piece - 1);
}

}  // namespace

int formatText(char* text, size_t capacity, const char* format, va_list arguments) {
  Output out{text, capacity};
  va_list args;
  va_copy(args, arguments);
  for (const char* at = format; *at != '\0';) {
    if (*at != '%') {
      out.put(at++, 1);
      continue;
    }
    // %[flags][width][.precision][length]conversion; a * takes its number from the arguments.
    char directive[64];
    size_t length = 0;
    auto keep = [&](char ch) {
      if (length + 1 < sizeof directive) directive[length++] = ch;
    };
    keep(*at++);
    char flags[8] = {};
    size_t flagCount = 0;
    while (*at != '\0' && std::strchr("-+ #0", *at) != nullptr) {
      if (flagCount + 1 < sizeof flags) flags[flagCount++] = *at;
      keep(*at++);
    }
    int width = 0;
    if (*at == '*') {
      width = va_arg(args, int);
      ++at;
      char number[16];
      std::snprintf(number, sizeof number, "%d", width);
      for (const char* digit = number; *digit != '\0'; ++digit) keep(*digit);
    }
    for (; std::isdigit(static_cast<unsigned char>(*at)); keep(*at++))
      width = width * 10 + (*at - '0');
    if (*at == '.') {
      keep(*at++);
      if (*at == '*') {
        int precision = va_arg(args, int);
        ++at;
        char number[16];
        std::snprintf(number, sizeof number, "%d", precision);
        for (const char* digit = number; *digit != '\0'; ++digit) keep(*digit);
      }
      while (std::isdigit(static_cast<unsigned char>(*at))) keep(*at++);
    }
    int longs = 0;
    bool sized = false;
    while (*at != '\0' && std::strchr("hlLzjt", *at) != nullptr) {
      if (*at == 'l') ++longs;
      if (*at == 'z' || *at == 'j' || *at == 't') sized = true;
      keep(*at++);
    }
    const char conversion = *at;
    if (conversion == '\0') break;
    keep(*at++);
    directive[length] = '\0';
    switch (conversion) {
      case '%':
        out.put("%", 1);
        break;
      case 'd':
      case 'i':
        if (sized || longs >= 2)
          putOne(out, directive, va_arg(args, long long));
        else if (longs == 1)
          putOne(out, directive, va_arg(args, long));
        else
          putOne(out, directive, va_arg(args, int));
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o':
        if (sized || longs >= 2)
          putOne(out, directive, va_arg(args, unsigned long long));
        else if (longs == 1)
          putOne(out, directive, va_arg(args, unsigned long));
        else
          putOne(out, directive, va_arg(args, unsigned));
        break;
      case 'c':
        putOne(out, directive, va_arg(args, int));
        break;
      case 's': {
        // Through a piece as long as any text printed: a name may be longer than a number.
        static char piece[8192];
        int written = std::snprintf(piece, sizeof piece, directive, va_arg(args, const char*));
        if (written > 0)
          out.put(piece, static_cast<size_t>(written) < sizeof piece ? static_cast<size_t>(written)
                                                                     : sizeof piece - 1);
        break;
      }
      case 'p':
        putOne(out, directive, va_arg(args, void*));
        break;
      default: {  // f F e E g G a A; no text of this program prints a long double or %n
        const double value = va_arg(args, double);
        if (std::isnan(value))
          putNan(out, value, flags, width, std::isupper(static_cast<unsigned char>(conversion)));
        else
          putOne(out, directive, value);
      }
    }
  }
  va_end(args);
  if (capacity > 0) text[out.length < capacity ? out.length : capacity - 1] = '\0';
  return static_cast<int>(out.length);
}
