// Typed answers: atol on a token, kept as a signed 16-bit value; how tokens are cut from input;
// and bytes made safe to show.
#include <gtest/gtest.h>

#include "platform/shown_bytes.h"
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

TEST(ShownBytes, ControlsAndBrokenUtf8BecomeQuestionMarksAndValidUtf8StaysWhenAsked) {
  struct Case {
    std::string text, ascii, utf8;
  };
  const Case cases[] = {
      {"MOX.DAT", "MOX.DAT", "MOX.DAT"},
      {"notowania_\xc5\xba\xc3\xb3"
       "d\xc5\x82o.csv",
       "notowania_????d??o.csv",
       "notowania_\xc5\xba\xc3\xb3"
       "d\xc5\x82o.csv"},  // notowania_zrodlo with Polish letters
      {"a\x1b]0;x\x07"
       "b",
       "a?]0;x?b", "a?]0;x?b"},  // C0
      {"a\nb\rc\td", "a?b?c?d", "a?b?c?d"},
      {std::string("a\0b", 3), "a?b", "a?b"},
      {"a\x7f"
       "b",
       "a?b", "a?b"},  // DEL
      {"x\xc2\x9b"
       "2J",
       "x??2J", "x??2J"},                                         // the 8-bit CSI in UTF-8
      {"x\xc2\x80\xc2\x9f\xc2\xa0", "x??????", "x????\xc2\xa0"},  // C1's ends; a no-break space
      {"x\x9b"
       "2J",
       "x?2J", "x?2J"},    // a C1 byte alone
      {"\xc5", "?", "?"},  // cut short
      {"\xc5x", "?x", "?x"},
      {"\xc0\xaf\xe0\x80\xaf", "?????", "?????"},        // overlong forms
      {"\xed\xa0\x80", "???", "???"},                    // a surrogate
      {"\xf4\x90\x80\x80\xf5\x80", "??????", "??????"},  // above U+10FFFF
      {"\xe2\x82\xac\xf0\x9f\x98\x80", "???????", "\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"\xef\xbf\xbd\xff", "????", "\xef\xbf\xbd?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ascii);
    std::string ascii = c.text, utf8 = c.text;
    makeShowable(ascii.data(), ascii.size(), ShownBytes::ascii);
    makeShowable(utf8.data(), utf8.size(), ShownBytes::utf8);
    EXPECT_EQ(ascii, c.ascii);
    EXPECT_EQ(utf8, c.utf8);
  }
}
