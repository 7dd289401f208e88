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

// One directive as read from the format: its text for snprintf, with any * replaced by the
// number it took, and what decides how its argument is taken.
struct Directive {
  char text[64] = {};
  size_t length = 0;
  char flags[8] = {};
  int width = 0;
  int longs = 0;
  bool sized = false;
  char conversion = '\0';

  void keep(char ch) {
    if (length + 1 < sizeof text) text[length++] = ch;
  }
  void keepNumber(int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    for (const char* digit = digits; *digit != '\0'; ++digit) keep(*digit);
  }
};

// %[flags][width][.precision][length]conversion from `at`; a * takes its number from the
// arguments. Returns where the format goes on; the conversion is '\0' at a cut-off end.
const char* readDirective(const char* at, Directive& directive, va_list* args) {
  directive.keep(*at++);
  size_t flagCount = 0;
  while (*at != '\0' && std::strchr("-+ #0", *at) != nullptr) {
    if (flagCount + 1 < sizeof directive.flags) directive.flags[flagCount++] = *at;
    directive.keep(*at++);
  }
  if (*at == '*') {
    directive.width = va_arg(*args, int);
    directive.keepNumber(directive.width);
    ++at;
  }
  for (; std::isdigit(static_cast<unsigned char>(*at)); directive.keep(*at++))
    directive.width = directive.width * 10 + (*at - '0');
  if (*at == '.') {
    directive.keep(*at++);
    if (*at == '*') {
      directive.keepNumber(va_arg(*args, int));
      ++at;
    }
    while (std::isdigit(static_cast<unsigned char>(*at))) directive.keep(*at++);
  }
  while (*at != '\0' && std::strchr("hlLzjt", *at) != nullptr) {
    if (*at == 'l') ++directive.longs;
    if (*at == 'z' || *at == 'j' || *at == 't') directive.sized = true;
    directive.keep(*at++);
  }
  directive.conversion = *at;
  if (*at == '\0') return at;
  directive.keep(*at++);
  directive.text[directive.length] = '\0';
  return at;
}

// Writes one directive with the argument it takes.
void putArgument(Output& out, const Directive& directive, va_list* args) {
  const char* text = directive.text;
  const bool wide = directive.sized || directive.longs >= 2;
  switch (directive.conversion) {
    case '%':
      out.put("%", 1);
      break;
    case 'd':
    case 'i':
      if (wide)
        putOne(out, text, va_arg(*args, long long));
      else if (directive.longs == 1)
        putOne(out, text, va_arg(*args, long));
      else
        putOne(out, text, va_arg(*args, int));
      break;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      if (wide)
        putOne(out, text, va_arg(*args, unsigned long long));
      else if (directive.longs == 1)
        putOne(out, text, va_arg(*args, unsigned long));
      else
        putOne(out, text, va_arg(*args, unsigned));
      break;
    case 'c':
      putOne(out, text, va_arg(*args, int));
      break;
    case 's': {
      // Through a piece as long as any text printed: a name may be longer than a number.
      static char piece[8192];
      int written = std::snprintf(piece, sizeof piece, text, va_arg(*args, const char*));
      if (written > 0)
        out.put(piece, static_cast<size_t>(written) < sizeof piece ? static_cast<size_t>(written)
                                                                   : sizeof piece - 1);
      break;
    }
    case 'p':
      putOne(out, text, va_arg(*args, void*));
      break;
    default: {  // f F e E g G a A; no text of this program prints a long double or %n
      const double value = va_arg(*args, double);
      if (std::isnan(value))
        putNan(out, value, directive.flags, directive.width,
               std::isupper(static_cast<unsigned char>(directive.conversion)));
      else
        putOne(out, text, value);
    }
  }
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
    Directive directive;
    at = readDirective(at, directive, &args);
    if (directive.conversion == '\0') break;
    putArgument(out, directive, &args);
  }
  va_end(args);
  if (capacity > 0) text[out.length < capacity ? out.length : capacity - 1] = '\0';
  return static_cast<int>(out.length);
}
