// The program's texts are formatted to the same bytes on both systems: glibc's printf, which on
// Windows is rebuilt around mingw-w64's wherever the two part (a NaN's sign).
#include "platform/text_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <string>

namespace {

// Joins the length formatText returns and the text it stored, so one comparison checks both. The
// capacity passed must not exceed the 256 bytes of the buffer, and even a cut text must end in NUL
// to be read back.
std::string formatted(size_t capacity, const char* format, ...) {
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  int length = formatText(text, capacity, format, arguments);
  va_end(arguments);
  return std::to_string(length) + ":" + text;
}

TEST(TextFormat, FiguresAsGlibcWritesThem) {
  const double nan = std::nan(""), negativeNan = -std::nan("");
  EXPECT_EQ(formatted(256, "[%10.1f][%+11.1f]", negativeNan, negativeNan),
            "25:[      -nan][       -nan]");
  EXPECT_EQ(formatted(256, "[%10.1f][%+11.1f][% f]", nan, nan, nan),
            "31:[       nan][       +nan][ nan]");
  // The zero flag does not apply to a NaN: %06.1f still pads with blanks.
  EXPECT_EQ(formatted(256, "[%-6.0f][%06.1f][%F]", negativeNan, negativeNan, negativeNan),
            "22:[-nan  ][  -nan][-NAN]");
  // The double nearest to -0.05 lies slightly beyond the tie, so it rounds to -0.1; negative zero
  // keeps its sign.
  EXPECT_EQ(formatted(256, "[%10.1f][%+11.1f][%6.0f][%.1f]", 1234.45, -0.05, 125.0, -0.0),
            "39:[    1234.5][       -0.1][   125][-0.0]");
  EXPECT_EQ(formatted(256, "[%10.1f][%e][%g]", -INFINITY, 1e300, 0.0001),
            "35:[      -inf][1.000000e+300][0.0001]");
}

TEST(TextFormat, EveryOtherConversionPassesThrough) {
  // Each asterisk takes an int of its own: 5 is the width for 42, 2 the precision for 3.14159.
  EXPECT_EQ(formatted(256, "\n %d %s  \t%4d|%-10s|%c|%%|%zu|%lld|%x|%*d|%.*f", 101, "ALFA", -7,
                      "BETA", 'x', size_t{300}, -123456789012LL, 255u, 5, 42, 2, 3.14159),
            "64:\n 101 ALFA  \t  -7|BETA      |x|%|300|-123456789012|ff|   42|3.14");
  EXPECT_EQ(formatted(256, "%s", std::string(200, 'a').c_str()), "200:" + std::string(200, 'a'));
}

TEST(TextFormat, ATextLongerThanTheRoomIsCountedWholeAndStoredCut) {
  // Four characters and a ten-wide field count 14; eight bytes hold seven characters and the NUL,
  // so three of the six padding blanks remain.
  EXPECT_EQ(formatted(8, "%s=%10.1f", "WIG", -std::nan("")), "14:WIG=   ");
  EXPECT_EQ(formatted(1, "abc"), "3:");
}

}  // namespace
