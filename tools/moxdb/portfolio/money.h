// Amounts in zl as the accounting tools compute them: each price taken as the views show it
// (the shortest decimal that reads back to the stored float), products and sums made in
// integer grosze, rounded once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An exact decimal: `significand` * 10^`exponent`.
struct Decimal {
  int64_t significand = 0;
  int exponent = 0;
};

// The price as priceText shows it, exactly; nullopt for a figure that is not finite or has more
// than 18 significant digits.
std::optional<Decimal> shownDecimal(float price);
// A decimal written by a user ("38.50", "38,50", "41.125"); nullopt for anything else.
std::optional<Decimal> decimalFromText(std::string_view text);
// `a` - `b` exactly, with the finer of the two exponents; nullopt when it does not fit.
std::optional<Decimal> decimalDifference(const Decimal& a, const Decimal& b);
// The decimal with all its digits and at least two decimals ("41.125", "38.50"), optionally
// with a sign always ("+0.0005").
std::string decimalText(const Decimal& decimal, bool sign);

using Grosze = int64_t;

// `numerator` / `divisor` rounded half away from zero, for a positive `divisor`: the one rounding
// of every amount, average, tax and per cent.
__int128 roundedQuotient(__int128 numerator, __int128 divisor);

// `count` times `price` in grosze, rounded half away from zero once; nullopt when it does not
// fit in 64 bits.
std::optional<Grosze> amountGrosze(uint64_t count, const Decimal& price);
// A price itself (or a difference of prices) rounded to the grosz.
std::optional<Grosze> priceGrosze(const Decimal& price);
// `a` + `b` and `a` - `b`; nullopt when the result does not fit.
std::optional<Grosze> sumGrosze(Grosze a, Grosze b);
std::optional<Grosze> differenceGrosze(Grosze a, Grosze b);

// "2088000.00", and with a sign always ("+84000.00", "-400.00", "+0.00").
std::string moneyText(Grosze amount);
std::string signedMoneyText(Grosze amount);

// A per cent in hundredths (1234 is 12.34 %), so that per cents shown side by side can be
// compared and subtracted as shown.
using Hundredths = int64_t;
// `part` in per cent of `whole`, rounded half away from zero once; nullopt when `whole` is not
// positive or the figures are too far apart to compare.
std::optional<Hundredths> percentOf(Grosze part, Grosze whole);
std::optional<Hundredths> percentOf(const Decimal& part, const Decimal& whole);
// "+12.34", "-0.50", "+0.00"; without the sign for a share of a whole ("2.45").
std::string hundredthsText(Hundredths percent, bool sign = true);
// percentOf as signed text; "-" when there is no per cent.
std::string percentText(Grosze part, Grosze whole);
std::string percentText(const Decimal& part, const Decimal& whole);
