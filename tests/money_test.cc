// The money rule: prices as shown turned into exact decimals, amounts in grosze rounded once
// (half away from zero), per cents in hundredths, and refusal of what 64 bits cannot hold.
#include "tools/moxdb/portfolio/money.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

// Both overloads turn a refused result into "none", so the tables can list refusals beside
// ordinary texts and compare plain strings.
std::string shown(const std::optional<Decimal>& decimal) {
  return decimal ? decimalText(*decimal, false) : "none";
}
std::string shown(const std::optional<Grosze>& amount) {
  return amount ? moneyText(*amount) : "none";
}

TEST(Money, PricesAsShownAndAsWritten) {
  struct Case {
    float stored;
    const char* shown;
  };
  const Case stored[] = {{52.2f, "52.20"},
                         {24.3f, "24.30"},
                         {0.0125f, "0.0125"},
                         {41.125f, "41.125"},
                         {1e7f, "10000000.00"},
                         {0.0f, "0.00"},
                         {-3.5f, "-3.50"},
                         {1e-5f, "0.00001"},
                         // From 2^24 on, the shortest decimal, not every digit of the float.
                         {1e11f, "100000000000.00"},
                         {1.2345679e9f, "1234568000.00"},
                         {16777216.0f, "16777216.00"}};
  for (const Case& c : stored) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(shown(shownDecimal(c.stored)), c.shown);
  }
  EXPECT_EQ(shown(shownDecimal(std::numeric_limits<float>::infinity())), "none");
  EXPECT_EQ(shown(shownDecimal(3e38f)), "none");  // more digits than 64 bits hold

  struct Written {
    const char* text;
    const char* decimal;
  };
  const Written written[] = {
      {"38.50", "38.50"},
      {"38,50", "38.50"},
      {"41.125", "41.125"},
      {"38.", "38.00"},
      {"7", "7.00"},
      {"007.5", "7.50"},
      {"1,000.50", "none"},
      {"38.5zl", "none"},
      {"", "none"},
      {".", "none"},
      {"-1", "none"},
      {"1234567890123456789", "none"},
      {"123456789012345678", "123456789012345678.00"},
  };
  for (const Written& c : written) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shown(decimalFromText(c.text)), c.decimal);
  }
}

TEST(Money, AmountsAreRoundedOnceHalfAwayFromZero) {
  struct Case {
    uint64_t count;
    // A Decimal is digits and a power of ten: {5220, -2} is 52.20.
    Decimal price;
    const char* amount;
  };
  constexpr uint64_t MOST = std::numeric_limits<uint64_t>::max();
  // The product is formed first and rounded afterwards. Two at 0.0125 make 0.025, so 0.03;
  // rounding the price first would give 0.02. At the upper edge, 922337203685477580 at 0.1 is
  // 9223372036854775800 grosze, 7 below the 64-bit limit, and one more piece adds 10.
  const Case cases[] = {
      {40000, {5220, -2}, "2088000.00"},  // 52.20, not the float's 2088000.03
      {4000, {-10, -2}, "-400.00"},
      {1, {5, -3}, "0.01"},  // a tie rounds away from zero
      {1, {-5, -3}, "-0.01"},
      {1, {4999, -6}, "0.00"},
      {2, {125, -4}, "0.03"},          // 0.025
      {3, {125, -4}, "0.04"},          // 0.0375
      {333, {41125, -3}, "13694.63"},  // 13694.625
      {1, {1, -40}, "0.00"},           // far below a grosz
      {0, {5220, -2}, "0.00"},
      {922337203685477580u, {1, -1}, "92233720368547758.00"},  // the largest that fits
      {922337203685477581u, {1, -1}, "none"},
      {MOST, {1, -2}, "none"},
      {MOST, {1, -21}, "0.02"},  // 1.84 grosze, in 128 bits on the way
      {1, {1, 17}, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " x " + decimalText(c.price, false));
    EXPECT_EQ(shown(amountGrosze(c.count, c.price)), c.amount);
  }
  EXPECT_EQ(shown(priceGrosze({-125, -3})), "-0.13");
  EXPECT_EQ(shown(sumGrosze(INT64_MAX, 1)), "none");
  // A sum next to the limit is fine as long as the result fits; only the overflow above is
  // refused.
  EXPECT_EQ(shown(sumGrosze(INT64_MAX, -1)), "92233720368547758.06");
  EXPECT_EQ(shown(differenceGrosze(INT64_MIN, 1)), "none");
  // The smallest value has no positive counterpart in 64 bits, so simply negating it to print the
  // digits would overflow.
  EXPECT_EQ(moneyText(INT64_MIN), "-92233720368547758.08");
  EXPECT_EQ(signedMoneyText(0), "+0.00");
}

TEST(Money, DifferencesKeepTheDigitsOfThePrices) {
  struct Case {
    Decimal a, b;
    const char* difference;
  };
  // The prices are brought to the smaller exponent before subtracting: 0.013 becomes 130 and
  // 0.0125 is 125 ten-thousandths, leaving 5. Lining up the last pair would take 60 zeros, which
  // 64 bits cannot hold.
  const Case cases[] = {
      {{4200, -2}, {4000, -2}, "+2.00"}, {{13, -3}, {125, -4}, "+0.0005"},  // 0.013 - 0.0125
      {{2420, -2}, {2430, -2}, "-0.10"}, {{5, 0}, {5, 0}, "+0.00"},
      {{12, 1}, {1, -2}, "+119.99"},     {{INT64_MAX, 0}, {-1, 0}, "none"},
      {{1, 30}, {1, -30}, "none"},  // too far apart to line up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difference);
    const auto difference = decimalDifference(c.a, c.b);
    // The true asks for a plus sign, which zero gets too.
    EXPECT_EQ(difference ? decimalText(*difference, true) : "none", c.difference);
  }
}

TEST(Money, PerCentsInHundredthsRoundedOnce) {
  struct Case {
    Grosze part, whole;
    const char* percent;
  };
  // The result is part x 10000 / whole: -40000 of 9720000 gives -41.15 hundredths, shown as -0.41.
  // 1 of 20000 is exactly half a hundredth and rounds up, while 1 of 20001 falls just short. A
  // whole of zero or less gives "-". In the last case the product passes 64 bits although the
  // answer is a plain 100.
  const Case cases[] = {
      {-40000, 9720000, "-0.41"},
      {1, 8, "+12.50"},
      {1, 20000, "+0.01"},  // 0.005 %: a tie, away from zero
      {-1, 20000, "-0.01"},
      {1, 20001, "+0.00"},
      {-1, 3, "-33.33"},
      {2, 3, "+66.67"},
      {5, 0, "-"},
      {5, -10, "-"},
      {INT64_MAX, 1, "-"},  // a per cent beyond 64 bits of hundredths
      {INT64_MAX, INT64_MAX, "+100.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.part) + " / " + std::to_string(c.whole));
    EXPECT_EQ(percentText(c.part, c.whole), c.percent);
  }
  // Prices with different digits line up: 0.01 of 1.60 is 0.625 %, rounded up.
  EXPECT_EQ(percentText(Decimal{1, -2}, Decimal{160, -2}), "+0.63");
  // With equal exponents the digits alone decide: 5 of 125 is 4 per cent.
  EXPECT_EQ(percentText(Decimal{5, -4}, Decimal{125, -4}), "+4.00");
  EXPECT_EQ(percentText(Decimal{1, -2}, Decimal{0, -2}), "-");
  EXPECT_EQ(hundredthsText(245, false), "2.45");
}

}  // namespace
