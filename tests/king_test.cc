// Menu choice 1: telling the KING layouts and a teletext capture apart, reading both KING layouts
// column by column, and the files that are refused.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "harness.h"
#include "mox_builder.h"
#include "screens.h"

namespace {

// One CR LF line with each text at its column; the gaps are blanks.
std::string row(std::initializer_list<std::pair<int, std::string>> fields) {
  std::string text;
  for (const auto& [column, piece] : fields) {
    // Padding is needed because replace throws when its position lies past the end. A line that
    // already reaches the column is left as long as it is, so a later field may start left of an
    // earlier one and overwrites whatever it covers.
    if (text.size() < static_cast<size_t>(column)) text.resize(static_cast<size_t>(column), ' ');
    text.replace(static_cast<size_t>(column), piece.size(), piece);
  }
  return text + "\r\n";
}

// `text` placed so that its last character is at column `end`.
std::pair<int, std::string> rightAt(int end, const std::string& text) {
  // rightAt(38, "12.600") gives column 38 + 1 - 6 = 33, so the figure fills 33 to 38. Empty text
  // gives column `end` + 1, which makes row() pad the line with blanks through `end`. The text
  // must not be longer than `end` + 1, or the column turns negative and row() casts it to a huge
  // size.
  return {end + 1 - static_cast<int>(text.size()), text};
}

// A database with one company per code, in the order given. That order matters to the tests: the
// indexes in expected quotes are positions in this list, and the echo numbers the companies from
// 101, so index 3 is printed as 104.
MoxFile database(const std::vector<std::string>& codes) {
  MoxFile file = sampleDatabase(static_cast<int>(codes.size()), 3);
  for (size_t c = 0; c < codes.size(); ++c) file.companies[c].code = codes[c];
  return file;
}

// The five companies of the fixtures; CEMIX joined the database a session late.
MoxFile fixtureDatabase() {
  MoxFile file = database({"ALFA", "BOREX", "CEMIX", "DROMAR", "EKOPOL"});
  // Index 2 is CEMIX. Neither fixture test lists a quote for it, so the new session must reach a
  // company with a shorter history as zeros.
  file.companies[2].dropOldest();
  return file;
}

// `base` with one more session; companies missing from `quotes` get zeros.
std::string withSession(MoxFile base, const std::string& label, float wig,
                        const std::vector<std::pair<size_t, MoxQuote>>& quotes) {
  // `base` is taken by value, so the caller's copy still gives the bytes from before the import.
  // Each index must be below the number of companies, since nothing checks it here.
  std::vector<MoxQuote> all(base.companies.size());
  for (const auto& [c, quote] : quotes) all[c] = quote;
  base.appendSession({label, wig}, all);
  return base.bytes();
}

// A quoted price as the database stores it, in thousands: price(12600) is 12.6f. The division is
// done in double and rounded to float once. Expected databases are compared byte for byte, so a
// different last bit would fail a test.
float price(double quoted) {
  return static_cast<float>(quoted / 1000);
}

// Runs menu choice 1 on a directory holding just the database and the results file. The first
// input line picks the choice and the second answers the prompt for the file name.
RunResult importFile(const std::string& database, const std::string& results) {
  return runMerkasto({{"MOX.DAT", database}, {"WYNIKI.TXT", results}}, "1\nWYNIKI.TXT\n");
}

// The end of the output after the echoed companies. `wig` is the index exactly as printed, padded
// by the caller to ten characters, so "   14523.7" carries three blanks. No line end is added,
// because SAVED is appended directly.
std::string closing(const char* wig, int companies, int matched) {
  return "\n\n     WIG \t" + std::string(wig) + "\n\nLiczba spolek w bazie wynosi " +
         std::to_string(companies) + "\nWyniki zostaly wczytane dla  " + std::to_string(matched) +
         " spolek";
}

// The whole directory is compared: the new database is in place, the previous one is kept as
// MOX.OLD, the results file is untouched, and any further file, such as a leftover MOX.NEW, fails
// the test.
void expectSaved(const RunResult& run, const std::string& before, const std::string& results,
                 const std::string& after) {
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.files, (FileMap{{"MOX.DAT", after}, {"MOX.OLD", before}, {"WYNIKI.TXT", results}}));
}

// The message must follow the prompt directly, so a refused file may not echo any company first.
// The files are checked one by one rather than as a whole map, which lets the same helper serve
// when there is no results file at all.
void expectRefused(const RunResult& run, const std::string& before, const std::string& message) {
  EXPECT_EQ(run.output, crlf(menuScreen('1') + IMPORT_PROMPT + message));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.files.at("MOX.DAT"), before);
  EXPECT_EQ(run.files.count("MOX.NEW"), 0u);
  EXPECT_EQ(run.files.count("MOX.OLD"), 0u);
}

TEST(KingImport, TheBlockLayoutIsReadEndToEnd) {
  const MoxFile base = fixtureDatabase();
  const std::string before = base.bytes();
  const std::string results = readTestData("king_block.txt");
  RunResult run = importFile(before, results);

  // The echo rounds prices to whole thousands, so 12.6 prints as 13 and 1.2345 as 1, while the
  // saved database keeps the full value. CEMIX, number 103, has no line here and is left out of
  // the second count: five companies in the database, four read.
  EXPECT_EQ(run.output, crlf(menuScreen('1') + IMPORT_PROMPT +
                             "\n 101 ALFA        \t    13 \trk  3 \t   12345"
                             "\n 102 BOREX       \t     1 \tos 12 \t  987654"
                             "\n 104 DROMAR      \t   305 \tns 17 \t    4500"
                             "\n 105 EKOPOL      \t     9 \t      \t    2000" +
                             closing("   14523.7", 5, 4) + SAVED));
  // The second member of a quote is the code of the note text. Across these tests rk is 1, rs 2,
  // ok 3, os 4, nk 5 and ns 6, with 0 for no note. The third is the note number and the fourth the
  // second figure.
  expectSaved(run, before, results,
              withSession(base, "15-03-1996", 14523.7f,
                          {{0, {price(12600), 1, 3, 12345}},
                           {1, {price(1234.5), 4, 12, 987654}},
                           {3, {price(305000), 6, 17, 4500}},
                           {4, {price(8750), 0, 0, 2000}}}));
}

TEST(KingImport, TheLineLayoutIsReadEndToEnd) {
  const MoxFile base = fixtureDatabase();
  const std::string before = base.bytes();
  const std::string results = readTestData("king_line.txt");
  RunResult run = importFile(before, results);

  EXPECT_EQ(run.output, crlf(menuScreen('1') + IMPORT_PROMPT +
                             "\n 101 ALFA        \t    13 \tok  2 \t   23456"
                             "\n 102 BOREX       \t     1 \trs 15 \t 1000000"
                             "\n 104 DROMAR      \t   310 \t      \t     800" +
                             closing("   14688.3", 5, 3) + SAVED));
  // The label keeps the slashes of this layout's date, where the block layout's label has hyphens;
  // neither is converted to the other form.
  expectSaved(run, before, results,
              withSession(base, "18/03/1996", 14688.3f,
                          {{0, {price(12900), 3, 2, 23456}},
                           {1, {price(1201.25), 2, 15, 1000000}},
                           {3, {price(310000), 0, 0, 800}}}));
}

// Pieces for small block-layout files: the results header with its date at 46, the AKCJE line,
// and a company's three lines.
std::string blockHeader() {
  // AKCJE at column 1 selects the block reader, and the date at 46 becomes the session label as
  // written, which is why the block tests expect "01-02-1997".
  return row({{0, "KING"}}) + row({{14, "WYNIKI SESJI GIELDOWEJ"}, {46, "01-02-1997"}}) +
         row({{1, "AKCJE"}});
}

std::string blockFirstLine(const std::string& code, const std::string& quoted,
                           const std::string& note, const std::string& second) {
  // The code starts at 20, the price ends at 38, the note starts at 40 and the second figure ends
  // at 76. The note number is not on this line; it ends at 41 on the third line, in the same
  // columns as the note text here.
  return row({{20, code}, rightAt(38, quoted), {40, note}, rightAt(76, second)});
}

std::string blockThirdLine(const std::string& noteNumber) {
  // The word at 20 stands in the code column, where later companies are compared with this line,
  // so it must not equal a company code used in a test.
  return row({{20, "zlec."}, rightAt(41, noteNumber)});
}

std::string block(const std::string& code, const std::string& quoted, const std::string& note,
                  const std::string& noteNumber, const std::string& second) {
  return blockFirstLine(code, quoted, note, second) + row({{20, "poprz."}}) +
         blockThirdLine(noteNumber);
}

std::string lineHeader(const std::string& date = "01/02/1997") {
  // AKCJE at column 28 selects the line reader. The label is found by the date's slash, not by a
  // fixed column, so a test may pass any text with a slash in it.
  return row({{2, "WYNIKI SESJI"}, {30, date}}) + row({{28, "AKCJE"}});
}

std::string lineData(const std::string& code, const std::string& quoted, const std::string& note,
                     const std::string& noteNumber, const std::string& second) {
  // All of a company's fields are on one line: code from 2, price ending at 29, note from 31, note
  // number ending at 35 and second figure ending at 61.
  return row(
      {{2, code}, rightAt(29, quoted), {31, note}, rightAt(35, noteNumber), rightAt(61, second)});
}

// Teletext page: header with its date at 32, then code at 1, price at 11, note at 21, note
// number at 24, second figure at 32.
std::string teletextPage() {
  // AKCJE stands at 4 here, neither at 1 nor at 28, so this line cannot be taken for the start of
  // either KING layout.
  return row({{1, "Telegazeta"}, {20, "str. 503"}}) +
         row({{4, "AKCJE-rynek podstawowy"}, {32, "03.02.97"}}) +
         row({{1, "ALFA"},
              rightAt(19, "33.000"),
              {21, "ok"},
              rightAt(25, "4"),
              rightAt(40, "777")});
}

TEST(KingImport, TheLayoutIsToldByTheFirstAkcjeLineAfterTheHeader) {
  // Each file holds a line-layout ALFA line quoted 11 and a block-layout ALFA block quoted 22,
  // so the echo shows which reader took it.
  const std::string lineAlfa = lineData("ALFA", "11.000", "rk", "1", "100");
  // The two ALFA entries cannot be mistaken for each other: the line layout has its code at 2 and
  // the block layout at 20, and each entry is blank in the other's code column.
  const std::string blockAlfa = block("ALFA", "22.000", "rs", "2", "200");
  const std::string header = row({{14, "WYNIKI SESJI"}, {46, "01-02-1997"}});
  const std::string asLine = "\n 101 ALFA        \t    11 \trk  1 \t     100";
  const std::string asBlock = "\n 101 ALFA        \t    22 \trs  2 \t     200";
  const std::string asTeletext = "\n 101 ALFA        \t    33 \tok  4 \t     777";
  struct Case {
    const char* name;
    std::string results;
    std::string expected;  // after the prompt
  };
  // The first six cases carry both ALFA entries and are settled by the column of AKCJE, in either
  // case of letters. In the last two no AKCJE stands at 1 or 28. The page alone has no results
  // header, while the page after a header is accepted with Telegazeta on the last line; the
  // refusal test below has the counterpart where it is not last.
  const Case cases[] = {
      {"AKCJE at 28", header + row({{28, "AKCJE"}}) + lineAlfa + blockAlfa, asLine},
      {"lower-case akcje at 28", header + row({{28, "akcje"}}) + lineAlfa + blockAlfa, asLine},
      {"AKCJE at 1", header + row({{1, "AKCJE"}}) + lineAlfa + blockAlfa, asBlock},
      {"mixed-case Akcje at 1", header + row({{1, "Akcje"}}) + lineAlfa + blockAlfa, asBlock},
      {"28 is tested before 1", header + row({{1, "AKCJE"}, {28, "AKCJE"}}) + lineAlfa + blockAlfa,
       asLine},
      {"lines before the header are not looked at",
       row({{1, "AKCJE"}}) + header + row({{28, "AKCJE"}}) + lineAlfa + blockAlfa, asLine},
      {"a teletext capture is handed on without a second question", teletextPage(), asTeletext},
      {"a header without AKCJE and a last line with Telegazeta",
       header + teletextPage() + row({{1, "Telegazeta"}}), asTeletext},
  };
  const MoxFile base = database({"ALFA"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = importFile(base.bytes(), c.results);
    EXPECT_EQ(run.status, 0);
    // None of these files has an index line, so the index is expected as 0.0 and the import is
    // still saved.
    EXPECT_EQ(run.output, crlf(menuScreen('1') + IMPORT_PROMPT + c.expected +
                               closing("       0.0", 1, 1) + SAVED));
  }
}

TEST(KingImport, FilesWhoseLayoutIsNotFoundAreRefused) {
  const std::string lineAlfa = lineData("ALFA", "11.000", "rk", "1", "100");
  const std::string header = row({{14, "WYNIKI SESJI"}, {46, "01-02-1997"}});
  struct Case {
    const char* name;
    std::string results;
  };
  // Each case lacks one thing the accepted files have. WYNIKI without SESJI is no header, and
  // AKCJE counts only on a line after the header, so having both on one line is not enough.
  const Case cases[] = {
      {"empty", ""},
      {"no header and no Telegazeta", row({{28, "AKCJE"}}) + lineAlfa},
      {"line layout without its header", row({{2, "WYNIKI"}}) + row({{28, "AKCJE"}}) + lineAlfa},
      {"block layout without its header", row({{1, "AKCJE"}}) + block("ALFA", "1", "", "", "1")},
      {"AKCJE only on the header line itself",
       row({{2, "WYNIKI SESJI"}, {28, "AKCJE"}}) + lineAlfa},
      {"Telegazeta after the header but not last", header + row({{1, "Telegazeta"}}) + lineAlfa},
      {"header without AKCJE", header + lineAlfa},
  };
  const std::string before = database({"ALFA"}).bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectRefused(importFile(before, c.results), before, BAD_FORMAT);
  }
}

TEST(KingImport, AFileThatCannotBeOpenedIsNamed) {
  const std::string before = database({"ALFA"}).bytes();
  // The name follows the choice on the same input line, and the expected output is the same as
  // when it is typed on a line of its own. BRAK.TXT is not among the files given to the run.
  RunResult run = runMerkasto({{"MOX.DAT", before}}, "1 BRAK.TXT\n");
  expectRefused(run, before, cannotOpen("BRAK.TXT"));
}

TEST(KingImport, AFileMatchingNoCompanyIsRefusedInBothLayouts) {
  const std::string before = database({"ALFA", "BETA"}).bytes();
  const std::string wig = row({{20, "WIG "}, {30, "1234,5"}});
  // The first two files carry a readable index, which does not save them: without a matching
  // company nothing is written. In the last two a database code is the beginning of the file's
  // code, ALFA of ALFAX and BETA of BETAB, and that must not count as a match.
  const std::string files[] = {
      blockHeader() + block("GAMMA", "1.000", "rk", "1", "10") + wig,
      lineHeader() + lineData("GAMMA", "1.000", "rk", "1", "10") + row({{2, "WIG "}, {21, "5"}}),
      // A code is compared over all ten characters.
      blockHeader() + block("ALFAX", "1.000", "rk", "1", "10"),
      lineHeader() + lineData("BETAB", "1.000", "rk", "1", "10"),
  };
  for (const std::string& results : files) {
    SCOPED_TRACE(results);
    expectRefused(importFile(before, results), before, BAD_FORMAT);
  }
}

TEST(KingBlockLayout, AnyCharacterBeforeTheCodeColumnShiftsCodePriceNoteAndNoteNumber) {
  // The company's code starts with the byte at 19, so it matches only if that byte shifts the
  // fields. A figure ending at 69 and a ':' at 29 show the second figure and the index unshifted.
  for (char at19 : {'D', '\t', '\r', '\0'}) {
    SCOPED_TRACE(static_cast<int>(at19));
    const std::string code = std::string(1, at19) + "ALFA";
    const MoxFile base = database({code, "BETA"});
    // Price, note and note number each sit one column left of their usual place, at 37, 39 and 40.
    // The third line itself has a blank at 19, so the shift found on the first line has to hold
    // for the whole block. The index line also has a character at 19, yet its number is read from
    // 30.
    const std::string results =
        blockHeader() +
        row({{19, code},
             rightAt(37, "12.600"),
             {39, "ok"},
             rightAt(69, "+9"),
             rightAt(76, "45.678")}) +
        row({{20, "poprz."}}) + row({{20, "zlec."}, rightAt(40, "17")}) +
        // The shift moves BETA's code off its column too.
        row({{19, std::string(1, at19) + "BETA"}, rightAt(38, "5.000")}) +
        row({{19, std::string(1, at19)}, {20, "WIG "}, {29, ":"}, {30, "1234,5"}});
    RunResult run = importFile(base.bytes(), results);
    // Only the closing part is looked for, so the test does not pin how a code holding a tab or a
    // NUL is echoed. One of two companies is matched, because BETA's line is read from 19 and its
    // code no longer agrees.
    EXPECT_NE(run.output.find(crlf(closing("    1234.5", 2, 1))), std::string::npos) << run.output;
    expectSaved(run, base.bytes(), results,
                withSession(base, "01-02-1997", 1234.5f, {{0, {price(12600), 3, 17, 45678}}}));
  }
}

TEST(KingBlockLayout, TheIndexIsTakenAtColumnTwentyWithOnlyItsCommaChanged) {
  struct Case {
    const char* name;
    std::string line;
    const char* printed;
    float wig;
  };
  // Only the comma becomes a decimal point, and reading stops at the first character that does not
  // fit. "1.234,5" turns into "1.234.5" and yields 1.234, printed as 1.2, and "1 234,5" yields 1.
  // A line that is not recognised leaves the index at 0 without refusing the file.
  const Case cases[] = {
      {"decimal comma", row({{20, "WIG "}, {30, "1234,5"}}), "    1234.5", 1234.5f},
      {"a blank inside stops it", row({{20, "WIG "}, {30, "1 234,5"}}), "       1.0", 1.0f},
      {"a full stop inside stays", row({{20, "WIG "}, {30, "1.234,5"}}), "       1.2", 1.234f},
      {"signed", row({{20, "wig "}, {30, "-12,5"}}), "     -12.5", -12.5f},
      {"not at 19", row({{19, "WIG "}, {30, "1234,5"}}), "       0.0", 0.0f},
      {"WIG needs its blank", row({{20, "WIG2"}, {30, "1234,5"}}), "       0.0", 0.0f},
  };
  const MoxFile base = database({"ALFA"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The index line comes before the company here, so it must be picked up without disturbing the
    // block that follows.
    const std::string results = blockHeader() + c.line + block("ALFA", "2.000", "rk", "5", "9");
    RunResult run = importFile(base.bytes(), results);
    EXPECT_EQ(run.output, crlf(menuScreen('1') + IMPORT_PROMPT +
                               "\n 101 ALFA        \t     2 \trk  5 \t       9" +
                               closing(c.printed, 1, 1) + SAVED));
    expectSaved(run, base.bytes(), results,
                withSession(base, "01-02-1997", c.wig, {{0, {price(2000), 1, 5, 9}}}));
  }
}

TEST(KingBlockLayout, ABlockEndsWithItsThirdLineWhichOnlyLaterCompaniesAreComparedWith) {
  // Only two of ALFA's three lines, so whatever is appended next serves as its third line.
  const std::string alfa = blockFirstLine("ALFA", "1.000", "rk", "10") + row({{20, "poprz."}});
  const std::string beta = block("BETA", "2.000", "rs", "2", "20");
  // The '(' is the tenth character of the code, at column 29. On a first line it would be blanked
  // before the comparison; as ALFA's third line it stays, and the code does not match BETA.
  const std::string betaMarked = blockFirstLine("BETA     (", "2.000", "rs", "20") +
                                 row({{20, "poprz."}}) + blockThirdLine("2");
  struct Case {
    const char* name;
    std::vector<std::string> codes;
    std::string body;
    std::vector<std::pair<size_t, MoxQuote>> quotes;
  };
  // The note number is 0 because it is read from BETA's first line, where the note columns hold
  // "rs" and no digits.
  const MoxQuote alfaQuote{price(1000), 1, 0, 10};
  const MoxQuote betaQuote{price(2000), 2, 2, 20};
  // The order of the codes decides the second case. BETA comes before ALFA in that database, so
  // the line that ends ALFA's block is not compared with it and BETA gets zeros.
  const Case cases[] = {
      // BETA's first line is ALFA's third: ALFA's note number comes from it and BETA's block
      // starts there.
      {"a later company", {"ALFA", "BETA"}, alfa + beta, {{0, alfaQuote}, {1, betaQuote}}},
      {"an earlier company", {"BETA", "ALFA"}, alfa + beta, {{1, alfaQuote}}},
      {"no '(' blanking on a third line", {"ALFA", "BETA"}, alfa + betaMarked, {{0, alfaQuote}}},
      {"'(' at 28 and 29 on a first line",
       {"ALFA", "BETA"},
       blockFirstLine("BETA    ((", "2.000", "rs", "20") + row({}) + blockThirdLine("2"),
       {{1, betaQuote}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MoxFile base = database(c.codes);
    const std::string results = blockHeader() + c.body;
    RunResult run = importFile(base.bytes(), results);
    expectSaved(run, base.bytes(), results, withSession(base, "01-02-1997", 0, c.quotes));
  }
}

TEST(KingBlockLayout, ABlockCutShortByTheEndOfTheFileStillCounts) {
  struct Case {
    const char* name;
    std::string tail;
    std::string echoedNote;  // note text and note-number text
    uint8_t note;
    uint8_t noteNumber;
  };
  const std::string first = blockFirstLine("ALFA", "3.000", "ok", "30");
  // Digits in the note columns, which no note text matches, would be read as the note number
  // had the columns not been blanked before the reads.
  const std::string digits = blockFirstLine("ALFA", "3.000", "45", "30");
  // The number comes from the last line the file still has. With the second line present, its 42
  // at 40 and 41 is taken; with only the first line, those columns are blanked and the number is
  // 0. The echoed note is five characters wide: two for the text, a blank and two for the number.
  const Case cases[] = {
      {"after the first line", first, "ok   ", 3, 0},
      {"after the first line, without its line end", first.substr(0, first.size() - 2), "ok   ", 3,
       0},
      {"after a first line with digits as its note", digits, "     ", 0, 0},
      {"after the second line", first + row({{20, "poprz."}, rightAt(41, "42")}), "ok 42", 3, 42},
  };
  const MoxFile base = database({"ALFA"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string results = blockHeader() + c.tail;
    RunResult run = importFile(base.bytes(), results);
    EXPECT_EQ(run.output, crlf(menuScreen('1') + IMPORT_PROMPT + "\n 101 ALFA        \t     3 \t" +
                               c.echoedNote + " \t      30" + closing("       0.0", 1, 1) + SAVED));
    expectSaved(run, base.bytes(), results,
                withSession(base, "01-02-1997", 0, {{0, {price(3000), c.note, c.noteNumber, 30}}}));
  }
}

TEST(KingLineLayout, TheLabelIsTheTenCharactersFromTwoBeforeTheFirstSlash) {
  struct Case {
    const char* name;
    std::string header;
    std::string label;
  };
  // A header of 79 characters fills the line buffer; its slash at 76 leaves the label's last
  // characters past the buffer, where they read as blanks after the buffer's final NUL.
  std::string full = row({{2, "WYNIKI SESJI"}, {74, "01/02"}});
  // The search for the slash starts at 10 and the label at two columns before it. In the third
  // case the slash at 10 gives a label from 8, "a//cdefghi"; counting the one at 9 would start it
  // at 7, with a blank. The last label needs an explicit length of 10, or the string would end at
  // its NUL.
  const Case cases[] = {
      {"slash at 20", row({{2, "WYNIKI SESJI"}, {18, "01/02/1997x"}}), "01/02/1997"},
      {"slashes before 10 are passed over", row({{0, "1/2"}, {5, "WYNIKI SESJI 03/04/1998"}}),
       "03/04/1998"},
      {"slashes at 9 and 10", row({{8, "a//cdefghij"}, {20, "WYNIKI SESJI"}}), "a//cdefghi"},
      {"slash near the end", full, std::string("01/02\0    ", 10)},
  };
  const MoxFile base = database({"ALFA"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string results =
        c.header + row({{28, "AKCJE"}}) + lineData("ALFA", "4.000", "nk", "7", "70");
    RunResult run = importFile(base.bytes(), results);
    expectSaved(run, base.bytes(), results,
                withSession(base, c.label, 0, {{0, {price(4000), 5, 7, 70}}}));
  }
}

TEST(KingLineLayout, WithoutASlashTheLabelStaysEmpty) {
  const MoxFile base = database({"ALFA"});
  const std::string results =
      row({{2, "WYNIKI SESJI"}}) + row({{28, "AKCJE"}}) + lineData("ALFA", "4.000", "", "", "70");
  RunResult run = importFile(base.bytes(), results);
  // A missing date does not refuse the file: the session is added with an empty label. The empty
  // note and note number are stored as 0.
  expectSaved(run, base.bytes(), results, withSession(base, "", 0, {{0, {price(4000), 0, 0, 70}}}));
}

TEST(KingLineLayout, ALineFillsEveryCompanyItNamesAndLeavesNothingForTheNext) {
  // Two codes that differ only in case both take the line; the short BETA line after it must not
  // read ALFA's second figure.
  MoxFile base = database({"ALFA", "alfa", "BETA"});
  // Codes are compared without regard to case, so "Alfa" fills both of the first two companies.
  // BETA's line ends at 29, before the note and the second figure, which must come out blank and
  // 0. Unlike in the block layout, the full stop in the index is dropped, so "1.234,5" is read as
  // 1234.5.
  const std::string results = lineHeader() + lineData("Alfa", "5.600", "os", "8", "55.555") +
                              row({{2, "BETA"}, rightAt(29, "6.000")}) +
                              row({{2, "WIG "}, {21, "1.234,5"}});
  RunResult run = importFile(base.bytes(), results);
  // The count is of companies filled, not of lines read: two data lines give three.
  EXPECT_EQ(run.output, crlf(menuScreen('1') + IMPORT_PROMPT +
                             "\n 101 ALFA        \t     6 \tos  8 \t   55555"
                             "\n 102 alfa        \t     6 \tos  8 \t   55555"
                             "\n 103 BETA        \t     6 \t      \t       0" +
                             closing("    1234.5", 3, 3) + SAVED));
  const MoxQuote alfa{price(5600), 4, 8, 55555};
  expectSaved(run, base.bytes(), results,
              withSession(base, "01/02/1997", 1234.5f,
                          {{0, alfa}, {1, alfa}, {2, {price(6000), 0, 0, 0}}}));
}

}  // namespace
