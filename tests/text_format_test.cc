// The program's own formatter must print exactly what the C library prints, for every format the
// program uses and for the values that make fixed-point printing hard: ties, inexact products,
// huge and tiny magnitudes, signed zeros and non-finite values.
#include "platform/text_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

std::string ours(const char* format, ...) {
  char text[4096];
  va_list arguments;
  va_start(arguments, format);
  int length = formatText(text, sizeof text, format, arguments);
  va_end(arguments);
  EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
  return text;
}

std::string library(const char* format, ...) {
  char text[4096];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

const char* const kFloatFormats[] = {"%.1f", "%6.0f",  "%8.0f", "%10.1f", "%11.1f", "%+11.1f",
                                     "%.0f", "%-8.1f", "%+.0f", "%.3f",   "%f",     "%.9f"};

void expectSameForAllFormats(double value) {
  for (const char* format : kFloatFormats) {
    SCOPED_TRACE(format);
    EXPECT_EQ(ours(format, value), library(format, value)) << "value " << value;
  }
}

TEST(FormatText, FixedPointMatchesTheLibraryOnHardValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {0.0,    -0.0, 0.5,          1.5,      2.5,      -2.5,  0.25,  0.75,
                           -0.05,  0.05, 0.15,         1e15,     9.0e18,   1e19,  1e300, -1e300,
                           5e-324, 1e-7, 3.4e38,       123456.5, 99999.95, 0.45,  -0.45, 1234.5,
                           inf,    -inf, std::nan(""), 15395.25, 125.0,    1.2345};
  for (double value : values) expectSameForAllFormats(value);
}

TEST(FormatText, FixedPointMatchesTheLibraryOnRandomFloatsAndTheirDifferences) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<uint32_t> bits;
  for (int i = 0; i < 20000; ++i) {
    uint32_t pattern = bits(random);
    float a;
    std::memcpy(&a, &pattern, sizeof a);
    // Prices and values lie in a narrower range; draw most from it so rounding ties occur.
    if (i % 2 == 0) a = static_cast<float>(static_cast<int>(pattern % 2000000) - 1000000) / 8.0f;
    float b = static_cast<float>(static_cast<int>(bits(random) % 20000)) * 0.37f;
    expectSameForAllFormats(static_cast<double>(a));
    expectSameForAllFormats(static_cast<double>(a) - static_cast<double>(b));
    if (HasFailure()) return;
  }
}

TEST(FormatText, TheProgramsOtherConversionsMatchTheLibrary) {
  EXPECT_EQ(
      ours("\n %d %s  \t%6.0f \t%s %s \t%8.0f", 101, "ALFA      ", 125.0, "rk", "4 ", 4567.8),
      library("\n %d %s  \t%6.0f \t%s %s \t%8.0f", 101, "ALFA      ", 125.0, "rk", "4 ", 4567.8));
  for (int value : {0, 7, -7, 26, 32767, -32768, 2147483647, -2147483647 - 1}) {
    for (const char* format : {"%d", "%4d", "%5d", "%-5d", "%+d", "%+6d"}) {
      SCOPED_TRACE(format);
      EXPECT_EQ(ours(format, value), library(format, value));
    }
  }
  EXPECT_EQ(ours("%s|%12s|%-12s|", "", "abc", "abc"), library("%s|%12s|%-12s|", "", "abc", "abc"));
  EXPECT_EQ(ours("100%% %d", 5), "100% 5");
  // Forms the program never uses are still right, through the library.
  EXPECT_EQ(ours("%05d %x %c %ld", 42, 255, 'z', 7L), library("%05d %x %c %ld", 42, 255, 'z', 7L));
}

TEST(FormatText, ACutOutputKeepsTheFullLengthAndItsTerminator) {
  char text[5];
  auto cut = [&](const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int length = formatText(text, sizeof text, format, arguments);
    va_end(arguments);
    return length;
  };
  EXPECT_EQ(cut("%s-%d", "abcdef", 12), 9);
  EXPECT_STREQ(text, "abcd");
  // A field the formatter cannot hold goes to the library whole.
  EXPECT_EQ(cut("%.1f", 1e300), static_cast<int>(library("%.1f", 1e300).size()));
  EXPECT_STREQ(text, "1000");
}

}  // namespace
