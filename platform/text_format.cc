#include "platform/text_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int MAX_FAST_PRECISION = 9;
constexpr double POWERS_OF_TEN[MAX_FAST_PRECISION + 1] = {1e0, 1e1, 1e2, 1e3, 1e4,
                                                          1e5, 1e6, 1e7, 1e8, 1e9};

struct Conversion {
  bool plus = false;
  bool left = false;
  int width = 0;
  int precision = -1;
  char kind = 0;
};

// Reads one conversion after its '%'; false for anything this formatter leaves to the library.
bool parseConversion(const char*& p, Conversion& conversion) {
  for (;; ++p) {
    if (*p == '+')
      conversion.plus = true;
    else if (*p == '-')
      conversion.left = true;
    else
      break;
  }
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (conversion.width == 0 && *p == '0') return false;  // zero padding
    if (conversion.width > 1000) return false;
    conversion.width = conversion.width * 10 + (*p - '0');
  }
  if (*p == '.') {
    ++p;
    conversion.precision = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      if (conversion.precision > 1000) return false;
      conversion.precision = conversion.precision * 10 + (*p - '0');
    }
  }
  conversion.kind = *p;
  switch (conversion.kind) {
    case 'd':
      return conversion.precision < 0;
    case 's':
      return conversion.precision < 0 && !conversion.plus;
    case 'f':
      return true;
    case '%':
      return !conversion.plus && !conversion.left && conversion.width == 0 &&
             conversion.precision < 0;
    default:
      return false;
  }
}

struct Output {
  char* out;
  size_t capacity;
  size_t length;

  void put(const char* text, size_t size) {
    if (length + size < capacity) {
      std::memcpy(out + length, text, size);
    } else if (length + 1 < capacity) {
      std::memcpy(out + length, text, capacity - 1 - length);
    }
    length += size;
  }
  void pad(int count) {
    static const char blanks[] = "                                ";
    for (; count > 0; count -= 32) put(blanks, count < 32 ? static_cast<size_t>(count) : 32);
  }
  void field(const Conversion& conversion, const char* text, size_t size) {
    int fill =
        conversion.width > static_cast<int>(size) ? conversion.width - static_cast<int>(size) : 0;
    if (!conversion.left) pad(fill);
    put(text, size);
    if (conversion.left) pad(fill);
  }
};

// The rounding error of `product` = a * b, exactly (Dekker's product), for operands far from
// overflow. Plain arithmetic, so the program needs no maths library for it.
double productError(double a, double b, double product) {
  constexpr double SPLITTER = 134217729.0;  // 2^27 + 1 splits a double into two 26-bit halves
  const double ca = SPLITTER * a, aHigh = ca - (ca - a), aLow = a - aHigh;
  const double cb = SPLITTER * b, bHigh = cb - (cb - b), bLow = b - bHigh;
  return ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
}

// The nearest whole number to a non-negative x, an exact half going to the even one: adding 2^52
// leaves no bits below the unit, so the addition itself rounds in the default mode.
double roundHalfEven(double x) {
  constexpr double TWO_TO_52 = 4503599627370496.0;
  return x >= TWO_TO_52 ? x : (x + TWO_TO_52) - TWO_TO_52;
}

size_t formatInteger(long long value, bool plus, char* out) {
  char digits[24];
  size_t count = 0;
  unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  size_t length = 0;
  if (value < 0)
    out[length++] = '-';
  else if (plus)
    out[length++] = '+';
  while (count > 0) out[length++] = digits[--count];
  return length;
}

}  // namespace

size_t formatFixed(double value, int precision, char* out) {
  if (precision < 0 || precision > MAX_FAST_PRECISION) return 0;
  const double scale = POWERS_OF_TEN[precision];
  const double scaled = value * scale;
  // printf rounds the exact decimal value of `value`; the scaled value stands for it only when
  // the multiplication was exact.
  if (!(std::fabs(scaled) < 9.0e18) || productError(value, scale, scaled) != 0.0) return 0;
  // Ties go to the even neighbour, as printf rounds an exact half in the default mode.
  const auto units = static_cast<uint64_t>(roundHalfEven(std::fabs(scaled)));
  char digits[24];
  int count = 0;
  uint64_t rest = units;
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  while (count <= precision) digits[count++] = '0';  // at least one digit before the point
  size_t length = 0;
  if (std::signbit(value)) out[length++] = '-';
  while (count > precision) out[length++] = digits[--count];
  if (precision > 0) {
    out[length++] = '.';
    while (count > 0) out[length++] = digits[--count];
  }
  return length;
}

int formatText(char* out, size_t capacity, const char* format, va_list arguments) {
  // Formats in one pass; a conversion this formatter does not know hands the whole text to the
  // library, from the arguments' start.
  va_list again;
  va_copy(again, arguments);
  Output text{out, capacity, 0};
  const char* p = format;
  for (;;) {
    const char* literal = p;
    while (*p != '%' && *p != '\0') ++p;
    text.put(literal, static_cast<size_t>(p - literal));
    if (*p == '\0') break;
    ++p;
    Conversion conversion;
    char number[512];
    if (!parseConversion(p, conversion)) {
      int length = vsnprintf(out, capacity, format, again);
      va_end(again);
      return length;
    }
    ++p;
    switch (conversion.kind) {
      case '%':
        text.put("%", 1);
        break;
      case 'd': {
        size_t size = formatInteger(va_arg(arguments, int), conversion.plus, number);
        text.field(conversion, number, size);
        break;
      }
      case 's': {
        const char* string = va_arg(arguments, const char*);
        text.field(conversion, string, std::strlen(string));
        break;
      }
      case 'f': {
        double value = va_arg(arguments, double);
        int precision = conversion.precision < 0 ? 6 : conversion.precision;
        size_t size = formatFixed(value, precision, number + 1);
        if (size > 0) {
          // A sign of its own is only ever the minus; '+' adds one to the rest.
          if (conversion.plus && number[1] != '-') {
            number[0] = '+';
            text.field(conversion, number, size + 1);
          } else {
            text.field(conversion, number + 1, size);
          }
          break;
        }
        int length =
            snprintf(number, sizeof number, conversion.plus ? "%+.*f" : "%.*f", precision, value);
        if (length < 0 || static_cast<size_t>(length) >= sizeof number) {
          // Too long for a field of our own: the library formats the whole text.
          length = vsnprintf(out, capacity, format, again);
          va_end(again);
          return length;
        }
        text.field(conversion, number, static_cast<size_t>(length));
        break;
      }
    }
  }
  va_end(again);
  if (capacity > 0) out[text.length < capacity ? text.length : capacity - 1] = '\0';
  return static_cast<int>(text.length);
}
