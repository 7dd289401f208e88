// The rules every results-file reader shares: line pieces, raw fields, Polish numbers, notes,
// note numbers, the echo line and the company-code comparison.
#include "import/import_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "database/format.h"
#include "harness.h"
#include "mox_builder.h"
#include "platform/console.h"

namespace {

// Building the string with an explicit length takes the buffer whole, embedded NULs included. A
// string built from the bare pointer would stop at the first NUL and hide the leftovers behind it,
// which the tests below compare.
std::string bufferBytes() {
  return std::string(lineBuffer, LINE_BUFFER_SIZE);
}

// Reads `text` as a results file, piece by piece, and returns each buffer the reads leave.
std::vector<std::string> readPieces(const std::string& text, int reads) {
  TempDir dir;
  dir.write("RESULTS.TXT", text);
  InputFile file;
  EXPECT_TRUE(openInputFile(file, (dir.path() + "/RESULTS.TXT").c_str()));
  std::vector<std::string> buffers;
  // The reset comes once, before the first read and not between reads, so each returned buffer
  // also shows what the earlier pieces left behind.
  resetLineBuffer();
  for (int i = 0; i < reads; ++i) {
    // A read that finds nothing more still has its buffer recorded, with "EOF:" in front, so a
    // test can check both the result and the contents.
    bool got = readImportLine(file);
    buffers.push_back((got ? "" : "EOF:") + bufferBytes());
  }
  closeInputFile(file);
  return buffers;
}

TEST(LineBuffer, StartsAsSpacesSplitsLongLinesAndKeepsItsContentsAtTheEnd) {
  const std::string longLine = std::string(79, 'x') + "tail";
  auto buffers = readPieces("ab\r\n" + longLine + "\r\nlast", 5);

  // The pieces in `buffers` are copies, so this reset does not disturb them.
  resetLineBuffer();
  EXPECT_EQ(bufferBytes(), std::string(79, ' ') + std::string(1, '\0'));
  EXPECT_EQ(buffers[0], std::string("ab\r\n\0", 5) + std::string(74, ' ') + std::string(1, '\0'));
  // The first piece is 79 characters without any line end.
  EXPECT_EQ(buffers[1], std::string(79, 'x') + std::string(1, '\0'));
  // The continuation overwrites only its own characters; the rest stays from the piece before.
  EXPECT_EQ(buffers[2], std::string("tail\r\n\0", 7) + std::string(72, 'x') + std::string(1, '\0'));
  // "last" and its NUL cover positions 0 to 4 of "tail\r\n\0". The newline at 5 and the NUL at 6
  // are therefore still those of the previous piece, and the x's follow from position 7.
  EXPECT_EQ(buffers[3], std::string("last\0\n\0", 7) + std::string(72, 'x') + std::string(1, '\0'));
  EXPECT_EQ(buffers[4], "EOF:" + buffers[3]);
}

TEST(ReadField, CopiesRawBytesPastTheEndOfAShortLine) {
  auto buffers = readPieces(std::string(40, '7') + "\r\nab\r\n", 2);
  // The second line with its NUL covers positions 0 to 4, so position 5 still holds a 7 of the
  // first line. The literal is split because "\0" directly followed by 7 would be read as one
  // octal escape.
  ASSERT_EQ(buffers[1].substr(0, 6), std::string("ab\r\n\0"
                                                 "7",
                                                 6));
  // Six characters from position 2 are \r, \n, the NUL and three old sevens: a NUL inside the
  // range does not end the copy, and a closing NUL is added after the sixth.
  char* field = readField(lineBuffer, 2, 6);
  EXPECT_EQ(std::string(field, 7), std::string("\r\n\0"
                                               "777\0",
                                               7));
  EXPECT_EQ(field, scratchField);
  // Positions past the 80-character buffer are never read.
  field = readField(lineBuffer, 78, 4);
  // Position 78 holds a space and 79 the buffer's last NUL. The two positions beyond come back as
  // spaces, so the field keeps its full width of 4.
  EXPECT_EQ(std::string(field, 5), std::string(" \0  \0", 5));
}

// Dots are dropped as thousands separators and each comma becomes a decimal point, so "1.234,50"
// turns into "1234.50". Other characters vanish, even an exponent's e: "1e5" gives 15. With
// "1,2,3" both points stay, and the conversion stops at the second.
TEST(Numbers, NormalisingAndConvertingPolishFields) {
  struct Case {
    std::string field;
    std::string normalised;
    double value;
  } cases[] = {
      {"1.234,50", "1234.50", 1234.5},
      {"   12.500", "12500", 12500},
      {" 125.000", "125000", 125000},
      {"-", "", 0},
      {"         ", "", 0},
      {"-12,5", "12.5", 12.5},  // signs are not part of the page's figures
      {"1e5", "15", 15},
      {"1,2,3", "1.2.3", 1.2},
      {"12 345", "12345", 12345},
      {"ab123456789", "123456789", 123456789},  // an 11-character field ends at its own NUL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    char field[SCRATCH_FIELD_SIZE] = {};
    std::memcpy(field, c.field.data(), c.field.size());
    normalizeNumber(field);
    EXPECT_EQ(std::string(field), c.normalised);
    EXPECT_EQ(convertNumber(field), c.value);
  }
}

// Here the text is converted without being normalised first, so "1e5" is 100000. Unlike strtod,
// the conversion does not take inf, nan or hexadecimal: "0x1A" ends after its 0. An exponent
// counts only if it has digits, so "7e+" is 7. Zeros compare equal whatever their sign.
TEST(Numbers, ConversionTakesOnlyTheDecimalPrefix) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"inf", 0},
      {"INFINITY", 0},
      {"nan", 0},
      {"0x1A", 0},
      {"-0x1A", 0},
      {"  -12.5", -12.5},
      {"+3", 3},
      {"1e5", 100000},
      {"1.5e-2", 0.015},
      {"2E+3x", 2000},
      {"1e", 1},
      {"7e+", 7},
      {".", 0},
      {"", 0},
      {"-", 0},
      {".5", 0.5},
      {"\t\n 42", 42},
      {"1 234", 1},
      {"1.234.5", 1.234},
      {"12abc", 12},
      {"00x5", 0},
      {"123456789012345678", 123456789012345678.0},
      {"+.5", 0.5},
      {"-.5e1", -5},
      {"1e999", std::numeric_limits<double>::infinity()},
      {"-1e999", -std::numeric_limits<double>::infinity()},
      {"1e-999", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(convertNumber(c.text), c.value);
  }
}

class IncomingRow : public ::testing::Test {
 protected:
  // The tests write to the global quoteDatabase, so it is parsed afresh before each one. A fatal
  // assertion here keeps the test body from running on a database that did not load.
  void SetUp() override {
    MoxFile file = sampleDatabase(2, 3);
    file.companies[1].code = "omega";
    std::string bytes = file.bytes();
    ASSERT_EQ(
        parseDatabase(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), quoteDatabase)
            .damage,
        DatabaseDamage::none);
  }
  // Only the characters are copied, without a terminator, so the spaces of the reset follow them.
  // The text must fit in the line buffer, as nothing here checks its length.
  static void placeLine(const std::string& text) {
    resetLineBuffer();
    std::memcpy(lineBuffer, text.data(), text.size());
  }
  static std::string echo(int c, const char* noteNumberText) {
    testing::internal::CaptureStdout();
    echoMatch(c, noteNumberText);
    // The flush has to come before the capture is collected, so that output still held back is
    // part of the returned text.
    consoleFlush();
    return testing::internal::GetCapturedStdout();
  }
  uint8_t& note(int c) { return quoteDatabase.noteCodeTable[c][INCOMING_ROW]; }
};

TEST_F(IncomingRow, PriceIsScaledAndSecondFigureIsNot) {
  placeLine("x 125.000 4.567,80");
  // The field " 125.000" normalises to 125000 and is divided by 1000, giving 125. The second
  // figure, 4567.80, is stored as it stands.
  takePrice(0, lineBuffer, 1);
  takeSecondFigure(0, lineBuffer, 9);
  EXPECT_EQ(quoteDatabase.priceTable[0][INCOMING_ROW], 125.0f);
  EXPECT_EQ(quoteDatabase.secondTable[0][INCOMING_ROW], 4567.8f);
  placeLine(" 1.234,50");
  takePrice(1, lineBuffer, 0);
  EXPECT_EQ(quoteDatabase.priceTable[1][INCOMING_ROW], static_cast<float>(1234.5 / 1000.0));
  // Stored rows are not the import's to change.
  EXPECT_EQ(quoteDatabase.priceTable[0][2], 10.25f);
}

// Two spaces clear the note to 0 and the six lower-case pairs set 1 to 6. Anything else leaves the
// code as it was, which is why `before` differs between cases; two NULs do not count as blanks.
TEST_F(IncomingRow, NotesMatchExactlyAndKeepTheEarlierCodeOtherwise) {
  struct Case {
    const char* field;
    int before;
    int after;
  } cases[] = {
      {"  ", 5, 0}, {"rk", 0, 1}, {"rs", 0, 2}, {"ok", 0, 3}, {"os", 0, 4}, {"nk", 0, 5},
      {"ns", 0, 6}, {"RK", 0, 0}, {"RK", 3, 3}, {"r ", 2, 2}, {"Ns", 6, 6}, {"\0\0", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    note(0) = static_cast<uint8_t>(c.before);
    matchNote(0, c.field, 0);
    EXPECT_EQ(note(0), c.after);
  }
}

TEST_F(IncomingRow, NoteNumberKeepsDigitsAndTheEchoShowsItsText) {
  struct Case {
    std::string field;
    int number;
    std::string text;
  } cases[] = {
      {"4x", 4, "4 "},
      {"  ", 0, "  "},
      {"07", 7, "07"},
      {"x9", 9, " 9"},
      {"99", 99, "99"},
      {std::string("\0"
                   "5",
                   2),
       5, " 5"},
  };
  quoteDatabase.priceTable[1][INCOMING_ROW] = 125.0f;
  quoteDatabase.secondTable[1][INCOMING_ROW] = 4567.8f;
  note(1) = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    placeLine("  " + c.field);
    char text[3];
    // A character that is not a digit becomes a space in `text` and is skipped in the number, so
    // "4x" gives 4 and "4 ". The array holds two characters and the NUL, and the echo prints it
    // instead of the stored number.
    takeNoteNumber(1, lineBuffer, 2, text);
    EXPECT_EQ(quoteDatabase.noteNumberTable[1][INCOMING_ROW], c.number);
    EXPECT_EQ(echo(1, text), "\r\n 102 omega       \t   125 \trk " + c.text + " \t    4568");
  }
}

// The characters just outside both letter ranges must stay unchanged, and so must \xE0 and \xC0,
// although they differ by the same 0x20 as a letter's two cases.
TEST(SameLetters, FoldsOnlyTheTwentySixLetters) {
  struct Case {
    char ch, upper, lower;
  } cases[] = {
      {'a', 'A', 'a'},          {'Z', 'Z', 'z'},          {'m', 'M', 'm'}, {'@', '@', '@'},
      {'[', '[', '['},          {'`', '`', '`'},          {'{', '{', '{'}, {'5', '5', '5'},
      {'\xE0', '\xE0', '\xE0'}, {'\xC0', '\xC0', '\xC0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ch);
    EXPECT_EQ(upperLetter(c.ch), c.upper);
    EXPECT_EQ(lowerLetter(c.ch), c.lower);
  }
}

// The result is 11 bytes, and the length byte is limited along with the text: a count of 12 gives
// 10. The literals are split after the \x escape, which would otherwise swallow the digits that
// follow.
TEST(SessionLabel, TheLengthByteThenTheCharactersThenZeros) {
  const struct {
    const char* characters;
    int count;
    std::string bytes;
  } cases[] = {
      {"12.03.97", 8,
       std::string("\x08"
                   "12.03.97\0\0",
                   11)},
      {"2026-12-17", 10,
       "\x0A"
       "2026-12-17"},
      {"2026-12-17XY", 12,
       "\x0A"
       "2026-12-17"},  // ten characters at most
      {"", 0, std::string(11, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.characters);
    const LabelField label = sessionLabel(c.characters, c.count);
    EXPECT_EQ(std::string(label.bytes.begin(), label.bytes.end()), c.bytes);
  }
}

// Spaces and NULs are stripped from the end in any mixture, while those before the last other
// character count: "A\0B " has length 3.
TEST(SameLetters, AStoredCodeEndsBeforeItsPadding) {
  const struct {
    std::string bytes;
    size_t length;
  } cases[] = {
      {"ALFA      ", 4},
      {std::string("ALFA\0\0 \0 \0", 10), 4},
      {" ALFA", 5},  // only the end is
                     // padding
      {"ZACH BANK ", 9},
      {std::string("A\0B ", 4), 3},
      {"          ", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(unpaddedLength(c.bytes.data(), c.bytes.size()), c.length);
  }
}

TEST(SameLetters, TheLastCompanyWithTheCodeIsFound) {
  QuoteDatabase& db = quoteDatabase;
  const char* const codes[] = {"ALFA      ", "DUPL      ", "dupl      ", "AB CD-E   "};
  db.companyCount = 4;
  // The codes are padded with spaces to their full width, and the extra byte brings the
  // terminating NUL along.
  for (size_t c = 0; c < 4; ++c) std::memcpy(db.companyCodes[c].data(), codes[c], CODE_LENGTH + 1);
  const struct {
    const char* code;
    int company;
  } cases[] = {
      {"ALFA      ", 0},  {"alfa      ", 0},  {"Dupl      ", 2},  {"AB CD-E   ", 3},
      {"ALFA     X", -1}, {"ALF       ", -1}, {"BETA      ", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(lastCompanyWithCode(db, c.code), c.company);
  }
  // The four codes are still in the table, so this shows that companyCount alone bounds the
  // search.
  db.companyCount = 0;
  EXPECT_EQ(lastCompanyWithCode(db, "ALFA      "), -1);
}

TEST(SameLetters, IgnoresTheCaseOfPlainLettersOnlyOverExactlyTheLength) {
  struct Case {
    std::string a, b;
    int length;
    bool same;
  } cases[] = {
      {"alfa", "ALFA", 4, true},
      {"AlFa", "aLfA", 4, true},
      {"[\\]^", "{|}~", 4, false},  // neighbours of the letters are not letters
      {"\xE0", "\xC0", 1, false},
      {"@", "`", 1, false},
      {"ALFAX", "ALFAY", 4, true},
      {std::string("AB\0C", 4), std::string("AB\0D", 4), 4, false},  // a NUL ends nothing
      {std::string("AB\0C", 4), std::string("ab\0c", 4), 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    // The length is passed separately, so characters after it are ignored and a NUL within it is
    // compared like any other byte.
    EXPECT_EQ(sameLetters(c.a.data(), c.b.data(), c.length), c.same);
  }
}

}  // namespace

namespace {

// The value 0x1.ffffffp127 lies exactly halfway between the largest float and 2^128, and the tie
// goes to infinity; 0x1.fffffefp127 is just below it and rounds down to the largest float. At the
// other end, 1e-50 is less than half the smallest subnormal and becomes 0.
TEST(ToFloat32, RoundsToNearestAndOverflowsToInfinity) {
  const float inf = std::numeric_limits<float>::infinity();
  const float largest = std::numeric_limits<float>::max();
  struct Case {
    double value;
    float stored;
  };
  const Case cases[] = {
      {1.5, 1.5f},
      {0.1, 0.1f},
      {static_cast<double>(largest), largest},
      {0x1.fffffefp127, largest},
      {0x1.ffffffp127, inf},
      {1e99, inf},
      {-1e99, -inf},
      {-0x1.ffffffp127, -inf},
      {1e-50, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(toFloat32(c.value), c.stored);
  }
}

}  // namespace
