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

using Grosze = int64_t;

// `count` times `price` in grosze, rounded half away from zero once; nullopt when it does not
// fit in 64 bits.
std::optional<Grosze> amountGrosze(uint64_t count, const Decimal& price);
// A price itself (or a difference of prices) rounded to the grosz.
std::optional<Grosze> priceGrosze(const Decimal& price);

// "2088000.00", and with a sign always ("+84000.00", "-400.00", "+0.00").
std::string moneyText(Grosze amount);
std::string signedMoneyText(Grosze amount);
// `part` in per cent of `whole`, two decimals with a sign; "-" when `whole` is not positive.
std::string percentText(Grosze part, Grosze whole);
