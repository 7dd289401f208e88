#include "database/quote_database.h"

#include <cstring>
#include <limits>

const char* const noteTexts[NOTE_CODES] = {"  ", "rk", "rs", "ok", "os", "nk", "ns"};

QuoteDatabase quoteDatabase;

LabelField sessionLabel(const char* characters, int count) {
  if (count > CODE_LENGTH) count = CODE_LENGTH;
  LabelField label;
  label.bytes.fill(0);  // a shorter date leaves the bytes after it zero
  label.bytes[0] = static_cast<uint8_t>(count);
  std::memcpy(label.bytes.data() + 1, characters, static_cast<size_t>(count));
  return label;
}

size_t unpaddedLength(const char* bytes, size_t count) {
  while (count > 0 && (bytes[count - 1] == ' ' || bytes[count - 1] == '\0')) --count;
  return count;
}

int lastCompanyWithCode(const QuoteDatabase& db, const char* code) {
  for (int c = db.companyCount - 1; c >= 0; --c)
    if (sameLetters(db.companyCodes[c].data(), code, CODE_LENGTH)) return c;
  return -1;
}

// A figure beyond the float range (an exponent in an index field can write one) is stored as an
// infinity; converting it directly would be undefined.
float toFloat32(double value) {
  // Halfway between the largest float and the next power of two: from here on, rounding to
  // nearest gives an infinity.
  constexpr double ROUNDS_TO_INFINITY = 0x1.ffffffp127;
  if (value >= ROUNDS_TO_INFINITY) return std::numeric_limits<float>::infinity();
  if (value <= -ROUNDS_TO_INFINITY) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}
