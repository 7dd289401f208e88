// Typed answers are converted the same wherever they come from, so this stands apart from the
// terminal code.
#include "reports/typed_number.h"

#include <cctype>

int16_t typedNumber(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = *text == '-';
  if (*text == '+' || *text == '-') ++text;
  uint16_t value = 0;  // only the low 16 bits survive, so wrapping here is the conversion
  for (; *text >= '0' && *text <= '9'; ++text)
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*text - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}
