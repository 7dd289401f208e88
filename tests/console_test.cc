// Typed answers: atol on a token, kept as a signed 16-bit value; and how tokens are cut from input.
#include <gtest/gtest.h>

#include "reports/typed_number.h"

namespace {

TEST(TypedNumber, KeepsTheLowSixteenBitsOfTheSignAndLeadingDigits) {
  struct Case {
    const char* text;
    int16_t value;
  };
  const Case cases[] = {
      {"101", 101},        {"65637", 101},    {"-1", -1},        {"+7", 7},
      {"12abc", 12},       {"abc", 0},        {"", 0},           {"-", 0},
      {"  42", 42},        {"32768", -32768}, {"-32769", 32767}, {"99999999999999999999", -1},
      {"4294967397", 101}, {"1-2", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(typedNumber(c.text), c.value);
  }
}

}  // namespace
