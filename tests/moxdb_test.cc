// The companion tool: dump and build give back every file the loader accepts byte for byte,
// check names the damage, and build refuses bad text and existing files.
#include <gtest/gtest.h>
#include <unistd.h>

#include "harness.h"
#include "mox_builder.h"

namespace {

// A database image to be dumped, rebuilt and compared; the name only marks the case in a failure.
struct RoundTripCase {
  const char* name;
  MoxFile file;
  std::string tail = "";  // bytes after the last company block, which the loader ignores
};

// Windows that do not start at the first session. Each must still end at the newest, firstSession
// - 1 + sessionSpan = 7: here 5 - 1 + 3 and 8 - 1 + 0. These are positions, not session numbers,
// which run from 41 because 40 sessions were dropped.
MoxFile windowInTheMiddle() {
  MoxFile file = sampleDatabase(3, 7, 40);
  file.companies[1].firstSession = 5;
  file.companies[1].sessionSpan = 3;
  file.companies[2].firstSession = 8;  // listed, no values yet
  file.companies[2].sessionSpan = 0;
  return file;
}

// Text fields whose bytes and stored lengths disagree or cannot be written plainly. The dump has
// to carry both the bytes and the length, since neither can be worked out from the other.
MoxFile oddBytes() {
  MoxFile file = sampleDatabase(4, 3);
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  file.companies[0].code = std::string("A\0B\xA2\xFF\"\\#", 8);
  // Far beyond the ten bytes of the field, yet kept as stored.
  file.companies[0].codeLength = 255;
  file.companies[1].code = "  LEAD SP";  // blanks in front and inside
  file.companies[1].codeLength = 0;
  // The literal has eight characters; the ninth byte is its own closing zero, so the name ends in
  // a zero byte.
  file.companies[1].name = std::string("\x01\x7F\x80 tab\t", 9);
  file.companies[1].nameLength = 3;  // shorter than the text
  file.companies[2].code = "SAME";
  file.companies[3].code = "SAME";  // two companies may share a code
  file.companies[2].name = "";
  file.companies[2].nameLength = 10;  // all padding, counted
  // Nine bytes with a zero in the middle, while the stored length says 8.
  file.sessions[0].label = std::string("01-02\0-97", 9);
  file.sessions[0].labelLength = 8;
  file.sessions[1].label = std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10);
  // One more than the ten bytes a label can hold.
  file.sessions[1].labelLength = 11;
  file.sessions[2].label = "";
  file.sessions[2].labelLength = 0;
  // 7 is one past the last note with a name (ns, 6), so the dump cannot use a word for it, nor for
  // 255.
  const uint8_t notes[] = {7, 255, 0};
  const uint8_t noteNumbers[] = {100, 255, 0};
  for (size_t k = 0; k < 3; ++k) {
    file.companies[3].quotes[k].note = notes[k];
    file.companies[3].quotes[k].noteNumber = noteNumbers[k];
  }
  return file;
}

// Floats whose bits are easily lost in text: NaNs with various payloads, infinities, minus zero,
// subnormals and values at the edge of the precision.
MoxFile oddFigures() {
  MoxFile file = sampleDatabase(2, 4);
  // In order: three NaNs, plus and minus infinity, minus zero, the smallest subnormal and the
  // largest finite float.
  file.companies[0].extraFigures = {0x7FC00001u, 0x7F800001u, 0xFFFFFFFFu, 0x7F800000u,
                                    0xFF800000u, 0x80000000u, 0x00000001u, 0x7F7FFFFFu};
  // 1000052.5: eight digits, which %g writes without an exponent; 2^-96, whose shortest text
  // 1.2621775e-29 has no neighbour of eight digits that reads back in %g.
  file.companies[1].extraFigures = {0x3DCCCCCDu, 0x4B800001u, 1, 2, 3, 4, 0x0F800000u, 0x49742748u};
  const float prices[] = {fromBits(0x7FC12345u), fromBits(0xFFA00000u), -0.0f, 1e-40f};
  // 16777217 is 2^24 + 1, which a float cannot hold; the literal is already rounded to 16777216
  // when it is stored.
  const float seconds[] = {fromBits(0x7FC00000u), 16777217.0f, 123456789.0f, -2.5e12f};
  for (size_t k = 0; k < 4; ++k) {
    file.companies[0].quotes[k].price = prices[k];
    file.companies[1].quotes[k].second = seconds[k];
  }
  // A NaN as an index value, so that the session lines are tried as well as the quotes.
  file.sessions[3].wig = fromBits(0x7FF00000u);
  file.sessions[2].wig = 0.1f;
  return file;
}

// The way back is compared as bytes, not as fields, so lengths, padding and NaN payloads all
// count. The "full" case has 25 companies and 300 sessions, the largest counts that check accepts.
TEST(MoxdbRoundTrip, DumpThenBuildGivesBackEveryByte) {
  MoxFile oneCompany;
  oneCompany.companies.push_back({});
  oneCompany.companies[0].code = "ALFA";
  // The last case expects the bytes after the data to return too, so the dump must record them
  // although the loader ignores them.
  std::vector<RoundTripCase> cases = {
      {"empty", MoxFile{}},
      {"one company, no sessions", oneCompany},
      {"one company", sampleDatabase(1, 5)},
      {"window in the middle", windowInTheMiddle()},
      {"full", sampleDatabase(25, 300, 1234)},
      {"odd bytes", oddBytes()},
      {"odd figures", oddFigures()},
      {"bytes after the data", sampleDatabase(2, 2), std::string("\0\xFFxyz", 5)},
  };
  for (const RoundTripCase& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    const std::string original = test.file.bytes() + test.tail;
    dir.write("IN.DAT", original);
    RunResult dump = runMoxdb(dir, {"dump", "IN.DAT"});
    ASSERT_EQ(dump.status, 0) << dump.output;
    // The output of dump is used unchanged as the input of build; anything else printed there
    // would become part of the text.
    dir.write("IN.txt", dump.output);
    RunResult build = runMoxdb(dir, {"build", "IN.txt", "OUT.DAT"});
    ASSERT_EQ(build.status, 0) << build.output;
    EXPECT_EQ(dir.read("OUT.DAT"), original) << dump.output;
  }
}

// Starts from the text instead of the database, so the demo must be written exactly as dump writes
// it, spacing and order included. Whoever edits the demo must keep that form and the counts
// checked at the end.
TEST(MoxdbRoundTrip, TheDemoTextIsWhatDumpWrites) {
  TempDir dir;
  const std::string text = readTestData("../../demo/MOX.txt");
  // Stops here if the demo could not be read, instead of failing later in build for a less obvious
  // reason.
  ASSERT_FALSE(text.empty());
  dir.write("MOX.txt", text);
  ASSERT_EQ(runMoxdb(dir, {"build", "MOX.txt", "MOX.DAT"}).status, 0);
  // Without a file name dump reads MOX.DAT, as check does below.
  RunResult dump = runMoxdb(dir, {"dump"});
  ASSERT_EQ(dump.status, 0);
  EXPECT_EQ(dump.output, text);
  RunResult check = runMoxdb(dir, {"check"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.output, "MOX.DAT: poprawny: 12 spolek, 60 sesji (numery 1..60)\n");
}

// The round trip would also pass with any other notation that build understands; this test fixes
// the notation itself.
TEST(MoxdbRoundTrip, AnEscapedDumpReadsAsTheBytesItNames) {
  TempDir dir;
  dir.write("IN.DAT", oddBytes().bytes());
  RunResult dump = runMoxdb(dir, {"dump", "IN.DAT"});
  // The quote and the backslash are written as \x22 and \x5C like the unprintable bytes, while #
  // stays as it is inside quotes. The length 255 is written out because it is not that of the
  // text.
  EXPECT_NE(dump.output.find("code \"A\\x00B\\xA2\\xFF\\x22\\x5C#\" codelen 255"),
            std::string::npos)
      << dump.output;
  EXPECT_NE(dump.output.find("label \"01-02\\x00-97\""), std::string::npos);
  EXPECT_NE(dump.output.find("quote SAME "), std::string::npos);
  dir.write("IN.DAT", oddFigures().bytes());
  dump = runMoxdb(dir, {"dump", "IN.DAT"});
  // NaNs and infinities are written as hex bits, which build reads back exactly; it refuses the
  // words inf and nan.
  EXPECT_NE(dump.output.find("extra 0x7FC00001 0x7F800001 0xFFFFFFFF 0x7F800000 0xFF800000 -0 "
                             "1e-45 3.4028235e+38"),
            std::string::npos)
      << dump.output;
  // 0x4B800001 is 16777218 and the bits 1 to 4 are the four smallest subnormals, each with the
  // fewest digits that still tell it from its neighbours.
  EXPECT_NE(
      dump.output.find("extra 0.1 16777218 1e-45 3e-45 4e-45 6e-45 1.26217745e-29 1000052.5\n"),
      std::string::npos)
      << dump.output;
  EXPECT_NE(dump.output.find("wig 0.1\n"), std::string::npos);
}

// ---- check --------------------------------------------------------------------------------

struct DamageCase {
  // The bytes are the whole MOX.DAT; the reason is the text after "uszkodzony: ", which check and
  // dump must share.
  const char* name;
  std::string bytes;
  std::string reason;
};

// Overwrites two bytes in a copy, so the size stays the same, the original can be used again and
// calls can be nested to damage two fields.
std::string patched(std::string bytes, size_t at, int16_t value) {
  bytes.replace(at, 2, int16Bytes(value));
  return bytes;
}

TEST(MoxdbCheck, NamesWhatTheLoaderRefuses) {
  // Two bytes of company count, two records of 60, two counts of 2, three labels with their index
  // values at 15 each, then 3 quotes of 10 bytes for each company. So droppedCount lies at 122,
  // sessionCount at 124, the labels at 126 and the quotes from 171.
  const std::string good = sampleDatabase(2, 3).bytes();  // 2 + 120 + 4 + 45 + 2 * 30 = 231
  // Within a record firstSession is at offset 0, sessionSpan at 2 and the company number at 4,
  // which the patches below rely on.
  const size_t second = 2 + 60;                           // the second company's record
  MoxFile many = sampleDatabase(26, 0);
  // A cut file is reported by the first part that does not fit, with the size needed up to the end
  // of that part: at 100 bytes the second record is missing, and it ends at 122. The patched count
  // of 301 is refused for its range, although the file would also be too short for 301 labels.
  const std::vector<DamageCase> cases = {
      {"empty file", "", "plik konczy sie za wczesnie (licznik spolek): potrzeba 2 bajtow, jest 0"},
      {"cut in a company record", good.substr(0, 100),
       "plik konczy sie za wczesnie (rekord spolki 2): potrzeba 122 bajtow, jest 100"},
      {"cut in the session counts", good.substr(0, 124),
       "plik konczy sie za wczesnie (liczniki sesji (droppedCount, sessionCount)): potrzeba 126 "
       "bajtow, jest 124"},
      {"cut in the labels", good.substr(0, 150),
       "plik konczy sie za wczesnie (etykiety i wartosci WIG 3 sesji): potrzeba 171 bajtow, jest "
       "150"},
      {"cut in the last block", good.substr(0, 230),
       "plik konczy sie za wczesnie (notowania spolki 2: 3 sesji po 10 bajtow): potrzeba 231 "
       "bajtow, jest 230"},
      {"negative company count", patched(good, 0, -1),
       "liczba spolek (companyCount) -1 jest ujemna"},
      {"26 companies", many.bytes(), "liczba spolek (companyCount) 26 przekracza 25"},
      {"negative dropped count", patched(good, 122, -3),
       "liczba usunietych sesji (droppedCount) -3 jest ujemna"},
      {"301 sessions", patched(good, 124, 301),
       "liczba sesji (sessionCount) 301 poza zakresem 0..300"},
      {"first session 0", patched(good, second, 0),
       "spolka nr 102 (pozycja 2, kod \"C02       \", rekord od bajtu 62): firstSession 0 jest "
       "mniejsze niz 1"},
      // The stored number is shown as stored, beside the position.
      {"number not in order", patched(patched(good, second + 4, 205), second, 0),
       "spolka nr 205 (pozycja 2, kod \"C02       \", rekord od bajtu 62): firstSession 0 jest "
       "mniejsze niz 1"},
      {"negative span", patched(good, second + 2, -1),
       "spolka nr 102 (pozycja 2, kod \"C02       \", rekord od bajtu 62): sessionSpan -1 jest "
       "ujemne"},
      {"window short of the newest", patched(good, second + 2, 2),
       "spolka nr 102 (pozycja 2, kod \"C02       \", rekord od bajtu 62): okno nie konczy sie na "
       "najnowszej "
       "sesji: firstSession 1 - 1 + sessionSpan 2 = 2, a sessionCount = 3"},
  };
  for (const DamageCase& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    dir.write("MOX.DAT", test.bytes);
    RunResult check = runMoxdb(dir, {"check"});
    EXPECT_EQ(check.status, 1);
    // Compared whole, so only the first damage found may be reported.
    EXPECT_EQ(check.output, "MOX.DAT: uszkodzony: " + test.reason + "\n");
    RunResult dump = runMoxdb(dir, {"dump", "MOX.DAT"});
    EXPECT_EQ(dump.status, 1);
    // dump gives the same verdict with its own name in front, and writes no part of the text
    // before it.
    EXPECT_EQ(dump.output, "moxdb: MOX.DAT: uszkodzony: " + test.reason + "\n");
    // The verdict is the program's own.
    EXPECT_EQ(runIn(dir, "0").status, 1);
  }
}

TEST(MoxdbCheck, AGoodFileAndAMissingOne) {
  TempDir dir;
  // With 7 sessions dropped the three kept ones are numbered 8 to 10; the two bytes added at the
  // end are mentioned but do not make the file damaged.
  dir.write("MOX.DAT", sampleDatabase(2, 3, 7).bytes() + "xy");
  RunResult check = runMoxdb(dir, {"check"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.output,
            "MOX.DAT: poprawny: 2 spolki, 3 sesje (numery 8..10), 2 bajty za danymi (program "
            "je pomija)\n");
  check = runMoxdb(dir, {"check", "NONE.DAT"});
  EXPECT_EQ(check.status, 1);
  // A file that cannot be read is an error of the call, so the line starts with "moxdb:" and gives
  // no verdict.
  EXPECT_EQ(check.output, "moxdb: nie moge odczytac pliku NONE.DAT\n");
  // A good database behind a link is still one the program refuses under that name.
  if (!makeSymbolicLink("MOX.DAT", dir.path() + "/LINK.DAT"))
    GTEST_SKIP() << "no symbolic links on this build";
  // The target passed the check above, so the refusal can only come from the link. Where links
  // cannot be made the test ends before this point, but the earlier checks have run.
  check = runMoxdb(dir, {"check", "LINK.DAT"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.output, "LINK.DAT: program go nie wczyta: to dowiazanie, a nie zwykly plik\n");
}

// ---- build --------------------------------------------------------------------------------

const std::string TWO_SESSIONS =
    "dropped 4\n"
    "company 101 code ALFA name \"Alfa SA\"\n"
    "company 102 code BETA span 1\n"
    "session 5 label \"02-01-1997\" wig 1234.5\n"
    "quote ALFA 12.5 rk 3 1500\n"
    "session 6 label \"03-01-97\" wig 1240\n"
    "quote BETA 7 - 0 10\n"
    "quote ALFA 12.75 ns 0 900\n";

// Also shows that a comment line, a line ending in CR LF and a name without blanks left unquoted
// are read. With no sessions each window is empty and needs no quotes.
TEST(MoxdbBuild, ACompanyListAloneIsANewEmptyDatabase) {
  TempDir dir;
  dir.write("NEW.txt",
            "# moja baza\n"
            "company 101 code ALFA name \"Alfa SA\"\r\n"
            "company 102 code BETAGAMMA\n");
  RunResult build = runMoxdb(dir, {"build", "NEW.txt", "MOX.DAT"});
  ASSERT_EQ(build.status, 0) << build.output;
  EXPECT_EQ(build.output, "Utworzony zostal plik MOX.DAT: 2 spolki, 0 sesji\n");

  MoxFile expected;
  // Only the second number is set below, since a new MoxCompany already has the number 101.
  expected.companies.resize(2);
  expected.companies[0].code = "ALFA";
  expected.companies[0].codeLength = 4;
  expected.companies[0].name = "Alfa SA";
  expected.companies[0].nameLength = 7;
  expected.companies[1].code = "BETAGAMMA";
  expected.companies[1].codeLength = 9;
  // No name in the text means an empty name of length 0, not the builder's default.
  expected.companies[1].nameLength = 0;
  expected.companies[1].number = 102;
  EXPECT_EQ(dir.read("MOX.DAT"), expected.bytes());
  // The program itself must open the new file; the 0 typed here ends it.
  RunResult run = runIn(dir, "0");
  EXPECT_EQ(run.status, 0) << run.output;
}

// The quotes of session 6 come in the order BETA, ALFA, but each must land in its own company's
// block, with the companies in the order of their own lines.
TEST(MoxdbBuild, QuotesLandInTheirCompaniesWindows) {
  TempDir dir;
  dir.write("T.txt", TWO_SESSIONS);
  RunResult build = runMoxdb(dir, {"build", "T.txt", "MOX.DAT"});
  ASSERT_EQ(build.status, 0) << build.output;

  MoxFile expected;
  // Four dropped sessions make the first one in the text number 5, which is position 1 in the
  // file.
  expected.droppedCount = 4;
  expected.sessions = {{"02-01-1997", 1234.5f}, {"03-01-97", 1240.0f}};
  MoxCompany alfa;
  alfa.code = "ALFA";
  alfa.codeLength = 4;
  alfa.name = "Alfa SA";
  alfa.nameLength = 7;
  alfa.sessionSpan = 2;
  // The notes are stored as numbers: rk is 1 and ns is 6. The 3 beside rk is the note number.
  alfa.quotes = {{12.5f, 1, 3, 1500}, {12.75f, 6, 0, 900}};
  MoxCompany beta;
  beta.code = "BETA";
  beta.codeLength = 4;
  beta.nameLength = 0;
  beta.number = 102;
  // The text gives BETA only a span of 1. Its first session follows from the rule that a window
  // ends at the newest: 2 sessions - 1 + 1 = 2.
  beta.firstSession = 2;
  beta.sessionSpan = 1;
  beta.quotes = {{7, 0, 0, 10}};
  expected.companies = {alfa, beta};
  EXPECT_EQ(dir.read("MOX.DAT"), expected.bytes());
}

// A text that build must refuse, with the line number and reason it must give.
struct BadText {
  const char* name;
  std::string text;
  std::string message;  // after "moxdb: T.txt:"
};

std::string companies(int count) {
  std::string text;
  for (int c = 0; c < count; ++c)
    text += "company " + std::to_string(101 + c) + " code C" + std::to_string(c) + "\n";
  return text;
}

// What the numbers of a text may write besides plain digits.
TEST(MoxdbBuild, NumbersTakeASignAPointAnExponentAndHexBits) {
  // Each number is written in an unusual way and then read back from a dump, which shows the value
  // that was stored.
  TempDir dir;
  dir.write(
      "T.txt",
      "dropped +2\ncompany 101 code A\nsession 3 wig +.5e+3\nquote A -1e-50 - +7 0x3F800000\n");
  ASSERT_EQ(runMoxdb(dir, {"build", "T.txt", "OUT.DAT"}).status, 0);
  RunResult dump = runMoxdb(dir, {"dump", "OUT.DAT"});
  EXPECT_NE(dump.output.find("dropped 2\n"), std::string::npos) << dump.output;
  // +.5e+3 is 500, and the bits 0x3F800000 are the float 1. -1e-50 is too small for a float and
  // becomes minus zero, keeping its sign; only numbers that are too large are refused.
  EXPECT_NE(dump.output.find("wig 500\nquote A -0 - 7 1\n"), std::string::npos) << dump.output;
}

// Some faults show only after later lines have been read, yet the message names the line to
// correct: a window that ends too early is reported at its company line, and a missing quote at
// the session line it belongs to.
TEST(MoxdbBuild, BadTextIsRefusedWithItsLineAndNothingIsWritten) {
  // Columns: the name of the case, the text, and the message beginning with its line number. In
  // "quote outside the window" the text gives no first session; with one session and span 0 it
  // works out as 1 - 0 + 1 = 2.
  const std::vector<BadText> cases = {
      {"unknown key", "companies 1\ncompany 101 code A\nsesion 1\n",
       "3: nieznany klucz \"sesion\""},
      {"unknown pair", "company 101 code A colour red\n", "1: nieznany klucz \"colour\""},
      {"span short of the newest",
       "company 101 code A first 1 span 1\nsession 1\nquote A 1 - 0 1\nsession 2\n",
       "1: okno spolki (first 1, span 1) nie konczy sie na najnowszej sesji: first - 1 + span = "
       "1, a sesji jest 2"},
      {"26 companies", companies(26), "26: wiecej niz 25 spolek"},
      {"price not a number", "company 101 code A\nsession 1\nquote A 12,5 - 0 1\n",
       "3: cena: \"12,5\" nie jest liczba"},
      {"infinity spelt out", "session 1 wig inf\n", "1: wig: \"inf\" nie jest liczba"},
      {"float overflow", "session 1 wig 1e39\n", "1: wig: 1e39 nie miesci sie w liczbie float"},
      {"count not a number", "dropped x1\n", "1: dropped: \"x1\" nie jest liczba calkowita"},
      {"two signs", "dropped +-1\n", "1: dropped: \"+-1\" nie jest liczba calkowita"},
      {"a sign alone", "dropped +\n", "1: dropped: \"+\" nie jest liczba calkowita"},
      {"a blank inside quotes", "dropped \" 1\"\n", "1: dropped: \" 1\" nie jest liczba calkowita"},
      {"nan spelt out", "session 1 wig -nan\n", "1: wig: \"-nan\" nie jest liczba"},
      {"an exponent without digits", "session 1 wig 1e\n", "1: wig: \"1e\" nie jest liczba"},
      {"nine hex digits", "session 1 wig 0x123456789\n", "1: wig: \"0x123456789\" nie jest liczba"},
      {"a signed hex", "session 1 wig 0x-1\n", "1: wig: \"0x-1\" nie jest liczba"},
      {"negative float overflow", "session 1 wig -1e39\n",
       "1: wig: -1e39 nie miesci sie w liczbie float"},
      {"note number too big", "company 101 code A\nsession 1\nquote A 1 - 256 1\n",
       "3: numer: 256 poza zakresem 0..255"},
      {"unknown note", "company 101 code A\nsession 1\nquote A 1 RK 0 1\n",
       "3: note: \"RK\" nie jest oznaczeniem (-, rk, rs, ok, os, nk, ns)"},
      {"code too long", "company 101 code ABCDEFGHIJK\n",
       "1: code: tekst \"ABCDEFGHIJK\" dluzszy niz 10 bajtow"},
      {"open quote", "company 101 code \"ALFA\n", "1: brak zamykajacego cudzyslowu"},
      {"session out of turn", "dropped 2\nsession 3\nsession 5\n",
       "3: sesja ma numer 5, a kolejna to 4 (dropped 2 + 2)"},
      {"missing quote", "company 101 code A\ncompany 102 code B\nsession 1\nquote B 1 - 0 1\n",
       "3: brak notowania spolki \"A\" w sesji 1"},
      {"quote of an unknown code", "company 101 code A\nsession 1\nquote X 1 - 0 1\n",
       "3: nieznany kod spolki \"X\""},
      {"quote outside the window", "company 101 code A span 0\nsession 1\nquote A 1 - 0 1\n",
       "3: sesja 1 lezy poza oknem spolki \"A\" (first 2, span 0)"},
      {"quote twice", "company 101 code A\nsession 1\nquote A 1 - 0 1\nquote A 2 - 0 1\n",
       "4: drugie notowanie spolki \"A\" w sesji 1"},
      {"count that disagrees", "companies 2\ncompany 101 code A\n",
       "1: zapowiedziano 2 spolki, a tekst opisuje 1"},
      {"quote before any session", "company 101 code A\nquote A 1 - 0 1\n",
       "2: \"quote\" przed pierwsza sesja"},
  };
  for (const BadText& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    dir.write("T.txt", test.text);
    RunResult build = runMoxdb(dir, {"build", "T.txt", "OUT.DAT"});
    EXPECT_EQ(build.status, 1);
    // The whole output is compared, so one fault must give one message and nothing after it.
    EXPECT_EQ(build.output, "moxdb: T.txt:" + test.message + "\n");
    // Neither OUT.DAT nor a temporary file may remain after a refusal.
    EXPECT_EQ(build.files.size(), 1u) << "only the text is left";
  }
}

// The same call is made without and then with --force. The old content is not a database, which
// matters neither to the refusal nor to the replacement.
TEST(MoxdbBuild, AnExistingFileIsReplacedOnlyWithForce) {
  TempDir dir;
  dir.write("T.txt", TWO_SESSIONS);
  dir.write("MOX.DAT", "keep me");
  RunResult refused = runMoxdb(dir, {"build", "T.txt", "MOX.DAT"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output, "moxdb: plik MOX.DAT juz istnieje; --force go zastapi\n");
  // The refusal must come before the output file is opened for writing, or its content would
  // already be lost.
  EXPECT_EQ(dir.read("MOX.DAT"), "keep me");

  RunResult forced = runMoxdb(dir, {"build", "--force", "T.txt", "MOX.DAT"});
  EXPECT_EQ(forced.status, 0) << forced.output;
  EXPECT_EQ(forced.files.size(), 3u) << "the text, the database and its backup; no temporary file";
  EXPECT_EQ(dir.read("MOX.OLD"), "keep me") << "the replaced file is the backup";
  RunResult check = runMoxdb(dir, {"check"});
  // Two sessions after four dropped ones are numbers 5 and 6, so this is the new database and not
  // the old content.
  EXPECT_EQ(check.output, "MOX.DAT: poprawny: 2 spolki, 2 sesje (numery 5..6)\n");
}

// Wrong calls give status 2, while problems with files or their content give 1.
TEST(MoxdbUsage, HelpAndWrongCalls) {
  TempDir dir;
  RunResult help = runMoxdb(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the start, so this means that the help begins with
  // these words.
  EXPECT_EQ(help.output.rfind("Uzycie: moxdb", 0), 0u);
  EXPECT_EQ(runMoxdb(dir, {}).status, 2);
  EXPECT_EQ(runMoxdb(dir, {"load"}).status, 2);
  // T.txt does not exist in this folder, yet the status is that of wrong usage: the missing
  // argument is noticed first.
  EXPECT_EQ(runMoxdb(dir, {"build", "T.txt"}).status, 2);
  EXPECT_EQ(runMoxdb(dir, {"dump", "A", "B"}).status, 2);
}

}  // namespace
