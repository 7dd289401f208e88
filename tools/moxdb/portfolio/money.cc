/*
 * Does exact arithmetic on decimals and grosze. Text and floats become a Decimal, products and
 * ratios are worked out in 128-bit integers, and roundedQuotient does the rounding. Decimals with
 * different exponents are brought to a common unit before they are subtracted or compared. A
 * result that does not fit in 64 bits comes back as nullopt, which callers must handle before
 * using the amount.
 */
#include "tools/moxdb/portfolio/money.h"

#include <cmath>
#include <cstdio>

#include "tools/moxdb/common/stored_quotes.h"

namespace {

constexpr int MAX_DIGITS = 18;  // what an int64_t significand always holds

// Digits with at most one decimal separator, nothing else.
std::optional<Decimal> parseDigits(std::string_view text, char separator, char other) {
  Decimal decimal;
  int digits = 0;
  bool seenPoint = false, seenDigit = false;
  for (char ch : text) {
    // Both separators share one flag, so "1,234.5" is refused at the point and not read as
    // thousands.
    if (ch == separator || ch == other) {
      if (seenPoint) return std::nullopt;
      seenPoint = true;
      continue;
    }
    if (ch < '0' || ch > '9') return std::nullopt;
    seenDigit = true;
    // Lowered before the zero check below, since a zero after the point still shifts the value:
    // "0.05" gives significand 5 and exponent -2.
    if (seenPoint) --decimal.exponent;
    if (decimal.significand == 0 && ch == '0') continue;  // leading zeros carry nothing
    if (++digits > MAX_DIGITS) return std::nullopt;
    decimal.significand = decimal.significand * 10 + (ch - '0');
  }
  // Refuses an empty text and a lone separator; ".5" and "5." pass.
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
    // A nonzero amount times 10^19 is already past INT64_MAX, about 9.2 * 10^18.
    if (shift > 18) return std::nullopt;
    const __int128 scaled = units * powerOfTen(shift);
    if (scaled > LIMIT || -scaled > LIMIT) return std::nullopt;
    return static_cast<Grosze>(scaled);
  }
  // 10^39 does not fit in 128 bits, and even the largest 128-bit value, about 1.7 * 10^38, is less
  // than half of it and rounds to 0.
  if (-shift > 38) return 0;
  // A price of 38.505 is 38505 with exponent -3, so the shift is -1 and 38505 / 10 rounds to 3851
  // grosze.
  const __int128 whole = roundedQuotient(units, powerOfTen(-shift));
  if (whole > LIMIT || -whole > LIMIT) return std::nullopt;
  return static_cast<Grosze>(whole);
}

std::string groszeText(Grosze amount, bool sign) {
  // The minus has to come from here: for -50 the whole part is 0 and would show no sign, while the
  // text must be "-0.50".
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

// Both decimals as whole multiples of the finer unit; false when that does not fit well within
// 128 bits (so that the callers may still multiply by 10^4).
bool alignedUnits(const Decimal& a, const Decimal& b, __int128& x, __int128& y) {
  constexpr __int128 LIMIT = static_cast<__int128>(1) << 100;
  // Only the coarser decimal is scaled: 38.5 and 41.125 meet at exponent -3 as 38500 and 41125.
  const int finest = a.exponent < b.exponent ? a.exponent : b.exponent;
  x = a.significand;
  y = b.significand;
  for (int e = a.exponent; e > finest; --e) {
    // The check after each step keeps x at no more than 2^100 before the next one, so the
    // multiplication itself cannot overflow.
    x *= 10;
    if (x > LIMIT || -x > LIMIT) return false;
  }
  for (int e = b.exponent; e > finest; --e) {
    y *= 10;
    if (y > LIMIT || -y > LIMIT) return false;
  }
  return true;
}

// `part` / `whole` * 100 in hundredths, rounded half away from zero.
std::optional<Hundredths> hundredthsOf(__int128 part, __int128 whole) {
  constexpr __int128 LIMIT = static_cast<__int128>(1) << 100;
  if (whole <= 0 || part > LIMIT || -part > LIMIT) return std::nullopt;
  // One factor of 100 makes per cents, the other hundredths: 84 of 2004 is 840000 / 2004, rounded
  // to 419, or 4.19 %. With part held to 2^100 the product fits in 128 bits.
  const __int128 quotient = roundedQuotient(part * 10000, whole);
  if (quotient > INT64_MAX || -quotient > INT64_MAX) return std::nullopt;
  return static_cast<Hundredths>(quotient);
}

}  // namespace

__int128 roundedQuotient(__int128 numerator, __int128 divisor) {
  // Rounding is done on the magnitude and the sign put back last, so both directions behave alike:
  // 25 / 10 gives 3 and -25 / 10 gives -3.
  const __int128 magnitude = numerator < 0 ? -numerator : numerator;
  __int128 quotient = magnitude / divisor;
  if ((magnitude % divisor) * 2 >= divisor) ++quotient;
  return numerator < 0 ? -quotient : quotient;
}

std::optional<Decimal> shownDecimal(float price) {
  if (!std::isfinite(price)) return std::nullopt;
  const std::string text = priceText(price);
  // parseDigits accepts no sign, so it is cut off here and put back on the significand.
  const bool negative = text[0] == '-';
  auto decimal = parseDigits(std::string_view(text).substr(negative ? 1 : 0), '.', '.');
  if (decimal && negative) decimal->significand = -decimal->significand;
  return decimal;
}

std::optional<Decimal> decimalFromText(std::string_view text) {
  return parseDigits(text, '.', ',');
}

std::optional<Decimal> decimalDifference(const Decimal& a, const Decimal& b) {
  __int128 x = 0, y = 0;
  if (!alignedUnits(a, b, x, y)) return std::nullopt;
  const __int128 difference = x - y;
  if (difference > INT64_MAX || difference < INT64_MIN) return std::nullopt;
  return Decimal{static_cast<int64_t>(difference),
                 a.exponent < b.exponent ? a.exponent : b.exponent};
}

std::string decimalText(const Decimal& decimal, bool sign) {
  const int64_t s = decimal.significand;
  std::string digits =
      std::to_string(s < 0 ? 0 - static_cast<uint64_t>(s) : static_cast<uint64_t>(s));
  size_t decimals = 0;
  if (decimal.exponent >= 0) {
    // A zero gets no further zeros, or it would read "000.00" for an exponent of 2.
    if (s != 0) digits.append(static_cast<size_t>(decimal.exponent), '0');
  } else {
    decimals = static_cast<size_t>(-decimal.exponent);
    // Leaves at least one digit before the point: 5 with exponent -4 is padded to "00005" and
    // shown as "0.0005".
    if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
  }
  std::string text =
      digits.substr(0, digits.size() - decimals) + "." + digits.substr(digits.size() - decimals);
  if (decimals < 2) text.append(2 - decimals, '0');
  const char* prefix = s < 0 ? "-" : (sign ? "+" : "");
  return prefix + text;
}

std::optional<Grosze> amountGrosze(uint64_t count, const Decimal& price) {
  // At most 2^64 times 10^18: within 128 bits.
  const __int128 units = static_cast<__int128>(count) * price.significand;
  return scaledGrosze(units, price.exponent);
}

std::optional<Grosze> priceGrosze(const Decimal& price) {
  return scaledGrosze(price.significand, price.exponent);
}

std::optional<Grosze> sumGrosze(Grosze a, Grosze b) {
  Grosze sum = 0;
  // The builtin reports whether the sum wrapped, so a wrapped value is never returned.
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

std::optional<Grosze> differenceGrosze(Grosze a, Grosze b) {
  Grosze difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) return std::nullopt;
  return difference;
}

std::string moneyText(Grosze amount) {
  return groszeText(amount, false);
}

std::string signedMoneyText(Grosze amount) {
  return groszeText(amount, true);
}

std::optional<Hundredths> percentOf(Grosze part, Grosze whole) {
  return hundredthsOf(part, whole);
}

std::optional<Hundredths> percentOf(const Decimal& part, const Decimal& whole) {
  __int128 x = 0, y = 0;
  // The common unit cancels out in the ratio, so the two exponents need not match.
  if (!alignedUnits(part, whole, x, y)) return std::nullopt;
  return hundredthsOf(x, y);
}

std::string hundredthsText(Hundredths percent, bool sign) {
  return groszeText(percent, sign);  // the same two decimals
}

std::string percentText(Grosze part, Grosze whole) {
  const auto percent = percentOf(part, whole);
  return percent ? hundredthsText(*percent) : "-";
}

std::string percentText(const Decimal& part, const Decimal& whole) {
  const auto percent = percentOf(part, whole);
  return percent ? hundredthsText(*percent) : "-";
}
