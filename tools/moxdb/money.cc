/*
 * Does money arithmetic on exact decimals: text becomes a significand and a power of ten, a count
 * multiplies the significand, and the result is rounded to whole grosze and printed back as zl.
 * Stored floats enter through their printed form and user input directly, both by way of one digit
 * parser. Products and single prices share one scaling function, so halves round alike.
 */
#include "tools/moxdb/money.h"

#include <cmath>
#include <cstdio>

#include "tools/moxdb/stored_quotes.h"

namespace {

constexpr int MAX_DIGITS = 18;  // what an int64_t significand always holds

// Digits with at most one decimal separator, nothing else.
std::optional<Decimal> parseDigits(std::string_view text, char separator, char other) {
  Decimal decimal;
  int digits = 0;
  bool seenPoint = false, seenDigit = false;
  for (char ch : text) {
    // Either separator uses up the one allowed, so "1.234,50" is refused.
    if (ch == separator || ch == other) {
      if (seenPoint) return std::nullopt;
      seenPoint = true;
      continue;
    }
    if (ch < '0' || ch > '9') return std::nullopt;
    seenDigit = true;
    if (seenPoint) --decimal.exponent;
    // The exponent has already moved, so "0.05" becomes 5 with exponent -2, and the zeros do not
    // count towards the digit limit.
    if (decimal.significand == 0 && ch == '0') continue;  // leading zeros carry nothing
    if (++digits > MAX_DIGITS) return std::nullopt;
    decimal.significand = decimal.significand * 10 + (ch - '0');
  }
  if (!seenDigit) return std::nullopt;
  return decimal;
}

// 10^n for 0 <= n <= 38.
__int128 powerOfTen(int n) {
  __int128 power = 1;
  while (n-- > 0) power *= 10;
  return power;
}

std::optional<Grosze> scaledGrosze(__int128 units, int exponent) {
  // `units` * 10^`exponent` zl is `units` * 10^(exponent + 2) grosze.
  const int shift = exponent + 2;
  constexpr __int128 LIMIT = INT64_MAX;
  if (shift >= 0) {
    if (units == 0) return 0;
    if (shift > 18) return std::nullopt;
    const __int128 scaled = units * powerOfTen(shift);
    if (scaled > LIMIT || -scaled > LIMIT) return std::nullopt;
    return static_cast<Grosze>(scaled);
  }
  // A 128-bit magnitude stays below 1.8 * 10^38, so dividing it by 10^39 or more leaves under half
  // a grosz.
  if (-shift > 38) return 0;
  const __int128 divisor = powerOfTen(-shift);
  const __int128 magnitude = units < 0 ? -units : units;
  __int128 whole = magnitude / divisor;
  // Doubling the remainder finds halves without fractions: 41.125 arrives as 41125 with shift -1,
  // giving 4112 remainder 5, hence 4113. Working on the magnitude makes negative amounts round the
  // same way.
  if ((magnitude % divisor) * 2 >= divisor) ++whole;
  if (whole > LIMIT) return std::nullopt;
  return static_cast<Grosze>(units < 0 ? -whole : whole);
}

std::string groszeText(Grosze amount, bool sign) {
  // The sign is printed apart from the digits because -5 / 100 is 0, and "-0.05" would lose its
  // minus.
  const char* prefix = amount < 0 ? "-" : (sign ? "+" : "");
  // The magnitude as unsigned, so INT64_MIN has one too.
  const uint64_t magnitude =
      amount < 0 ? 0 - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu.%02llu", prefix,
                static_cast<unsigned long long>(magnitude / 100),
                static_cast<unsigned long long>(magnitude % 100));
  return text;
}

}  // namespace

std::optional<Decimal> shownDecimal(float price) {
  if (!std::isfinite(price)) return std::nullopt;
  const std::string text = priceText(price);
  const bool negative = text[0] == '-';
  // The parser takes no sign, so the minus is cut off here and put back on the significand below.
  auto decimal = parseDigits(std::string_view(text).substr(negative ? 1 : 0), '.', '.');
  if (decimal && negative) decimal->significand = -decimal->significand;
  return decimal;
}

std::optional<Decimal> decimalFromText(std::string_view text) {
  return parseDigits(text, '.', ',');
}

std::optional<Grosze> amountGrosze(uint64_t count, const Decimal& price) {
  // At most 2^64 times 10^18: within 128 bits.
  const __int128 units = static_cast<__int128>(count) * price.significand;
  return scaledGrosze(units, price.exponent);
}

std::optional<Grosze> priceGrosze(const Decimal& price) {
  return scaledGrosze(price.significand, price.exponent);
}

std::string moneyText(Grosze amount) {
  return groszeText(amount, false);
}

std::string signedMoneyText(Grosze amount) {
  return groszeText(amount, true);
}

std::string percentText(Grosze part, Grosze whole) {
  if (whole <= 0) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%+.2f",
                static_cast<double>(part) / static_cast<double>(whole) * 100.0);
  return text;
}
