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

namespace {

// The one rule of both lookups: the table searched from its end.
template <typename Matches>
int lastCompanyWhere(const QuoteDatabase& db, Matches matches) {
  for (int c = db.companyCount - 1; c >= 0; --c)
    if (matches(db.companyCodes[c].data())) return c;
  return -1;
}

}  // namespace

int lastCompanyWithCode(const QuoteDatabase& db, const char* code) {
  return lastCompanyWhere(
      db, [code](const char* stored) { return sameLetters(stored, code, CODE_LENGTH); });
}

int lastCompanyNamed(const QuoteDatabase& db, const char* typed, size_t length) {
  return lastCompanyWhere(db, [typed, length](const char* stored) {
    return unpaddedLength(stored, CODE_LENGTH) == length &&
           sameLetters(stored, typed, static_cast<int>(length));
  });
}

int sessionNumber(const QuoteDatabase& db, int row) {
  return db.droppedCount + row + 1;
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
