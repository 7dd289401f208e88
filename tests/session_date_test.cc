// Session labels as dates: every form the tools accept, and near misses that name no date.
#include "tools/moxdb/common/session_date.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The field is laid out as a count in byte 0 and the characters from byte 1, with the rest left
// zero. The default length of -1 counts the text itself; any other value is stored as given, so a
// test can make the count disagree with the characters. The text must fit behind the count byte.
LabelField label(const char* text, int length = -1) {
  LabelField field{};
  size_t size = std::strlen(text);
  field.bytes[0] = static_cast<uint8_t>(length < 0 ? static_cast<int>(size) : length);
  std::memcpy(field.bytes.data() + 1, text, size);
  return field;
}

// The rows pin the edges: two-digit years turn between 69 (2069) and 70 (1970), slashes go only
// with a four-digit year, and 29 February exists in 2000 but not in 1900 or 2100.
TEST(SessionDate, LabelForms) {
  struct Case {
    const char* text;
    const char* iso;  // nullptr: no date
  } cases[] = {
      {"23.12.26", "2026-12-23"},
      {"23.12.1999", "1999-12-23"},
      {"01/02/2003", "2003-02-01"},
      {"05-06-70", "1970-06-05"},
      {"05-06-69", "2069-06-05"},
      {"31-12-2026", "2026-12-31"},
      {"2026-12-23", "2026-12-23"},
      {"29.02.24", "2024-02-29"},
      {"29.02.23", nullptr},
      {"31.04.2026", nullptr},
      {"00.01.26", nullptr},
      {"01.13.26", nullptr},
      {"01/02/03", nullptr},
      {"01.02-2003", nullptr},
      {"1.2.2003", nullptr},
      {"+1.02.2003", nullptr},
      {"2026/12/23", nullptr},
      {"Sesja 61", nullptr},
      {"", nullptr},
      {"23.12.26 ", nullptr},
      {"29.02.2000", "2000-02-29"},
      {"29-02-1900", nullptr},
      {"2100-02-29", nullptr},
      {"30.02.2024", nullptr},
      {"31-06-2026", nullptr},
      {"31/07/2026", "2026-07-31"},
  };
  for (const Case& c : cases) {
    std::optional<Date> date = labelDate(label(c.text));
    if (c.iso == nullptr) {
      EXPECT_FALSE(date.has_value()) << c.text;
    } else {
      // Asserted, not expected, because the next check dereferences the date; a miss here ends the
      // whole table.
      ASSERT_TRUE(date.has_value()) << c.text;
      EXPECT_EQ(isoText(*date), c.iso) << c.text;
    }
  }
}

TEST(SessionDate, LengthByteDecides) {
  // Only the counted characters belong to the label; a count past the field names no date.
  EXPECT_EQ(isoText(*labelDate(label("23.12.26xx", 8))), "2026-12-23");
  // Six counted characters leave "23.12.", which has no year.
  EXPECT_FALSE(labelDate(label("23.12.26", 6)).has_value());
  EXPECT_FALSE(labelDate(label("2026-12-23", 11)).has_value());
}

TEST(SessionDate, CommandAndFileForms) {
  EXPECT_EQ(isoText(*isoDate("2026-01-31")), "2026-01-31");
  EXPECT_FALSE(isoDate("31.01.2026").has_value());
  EXPECT_FALSE(isoDate("2026-02-30").has_value());
  EXPECT_EQ(isoText(*compactDate("20261224")), "2026-12-24");
  EXPECT_FALSE(compactDate("2026122").has_value());
  EXPECT_FALSE(compactDate("20261324").has_value());
  LabelField written = dateLabel(*isoDate("2026-12-24"));
  EXPECT_EQ(written.bytes[0], 10);
  // Ten characters are compared, as many as the count byte gives; bytes after them go unchecked.
  EXPECT_EQ(std::memcmp(written.bytes.data() + 1, "2026-12-24", 10), 0);
}

}  // namespace
