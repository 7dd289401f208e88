// moxdb split against the menu's own split and against prices worked out here; its refusals;
// and the advice of moxdb check: sessions naming the same day, and split-like jumps.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Shortest fixed-point text that reads back as the same float, so a database built from it holds
// exactly the value the test computed. to_chars writes no closing zero, hence the string is made
// from the two pointers.
std::string figure(float value) {
  char text[64];
  auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
  return std::string(text, end);
}

// Sessions 21..25 (20 dropped). BETA's values begin at session 23; Dup and DUP share a code
// when case is ignored and hold no values, and the code names the later, DUP.
const char* const LABELS[] = {"02.01.97", "1997-01-03", "06/01/1997", "07.01.97", "SESJA 25"};
// One price per session, so index 0 is session 21 and index 4 is session 25.
const std::vector<float> ALFA = {45.6f, 46.7f, 10.1f, 3.3f, 0.7f};
// Index 0 is row 2 of the database, which is why the code below uses beta[row - 2].
const std::vector<float> BETA = {7.3f, 123.45f, 1.1f};  // sessions 23..25

// Called with the original prices for the database before a split and with divided ones for the
// expected result, so everything but the prices is the same in both. BETA's "first 3" is a
// position among the kept sessions: with 20 dropped, position 3 is session 23.
std::string databaseText(const std::vector<float>& alfa, const std::vector<float>& beta) {
  std::string text =
      "dropped 20\n"
      "company 101 code ALFA name Alfa\n"
      "company 102 code BETA name Beta first 3 span 3\n"
      "company 103 code Dup span 0\n"
      "company 104 code DUP span 0\n";
  for (size_t row = 0; row < 5; ++row) {
    text += "session " + std::to_string(21 + row) + " label \"" + LABELS[row] + "\" wig 1000\n";
    text += "quote ALFA " + figure(alfa[row]) + " - 0 " + std::to_string(1000 + row) + "\n";
    // A BETA quote in rows 0 and 1 would lie outside its window, and build refuses such a quote.
    if (row >= 2)
      text += "quote BETA " + figure(beta[row - 2]) + " - 0 " + std::to_string(500 + row) + "\n";
  }
  return text;
}

// The expected database is built from prices divided here, not by the tool, and compared with the
// tool's file as a whole. The cases name the company by code in either case or by number, and the
// session by number, by date or by its label.
TEST(MoxdbSplit, DividesThePricesUpToTheNamedSession) {
  struct Case {
    std::vector<std::string> arguments;
    std::string database;  // the file named by --db, if any
    // A price becomes price * oldShares / newShares: the ratio 3/2 turns 123.45 into 82.30, and
    // 1/10 turns 45.6 into 456.
    double newShares, oldShares;
    size_t company;  // 0 ALFA, 1 BETA
    // Counted from session 21 for both companies. For BETA the first two rows hold no price, so 4
    // rows mean two divided prices, sessions 23 and 24, as the output says.
    size_t rows;     // sessions 21.. divided
    std::string output;
  };
  // The output quotes the label as stored, whatever form the argument had: 1997-01-07 finds the
  // session labelled 07.01.97.
  const Case cases[] = {
      {{"split", "ALFA", "23", "10"},
       "MOX.DAT",
       10,
       1,
       0,
       3,
       "Split ALFA (101): ceny 3 sesji (numery 21..23, do \"06/01/1997\") podzielone przez 10.\n"
       "Poprzednia baza: MOX.OLD\n"},
      {{"split", "beta", "1997-01-07", "3/2"},
       "MOX.DAT",
       3,
       2,
       1,
       4,
       "Split BETA (102): ceny 2 sesji (numery 23..24, do \"07.01.97\") podzielone przez 3/2.\n"
       "Poprzednia baza: MOX.OLD\n"},
      {{"split", "--db", "B.DAT", "101", "1997-01-03", "1/10"},
       "B.DAT",
       1,
       10,
       0,
       2,
       "Split ALFA (101): ceny 2 sesji (numery 21..22, do \"1997-01-03\") podzielone przez 1/10.\n"
       "Poprzednia baza: B.OLD\n"},
      {{"split", "102", "07.01.97", "7/3"},
       "MOX.DAT",
       7,
       3,
       1,
       4,
       "Split BETA (102): ceny 2 sesji (numery 23..24, do \"07.01.97\") podzielone przez 7/3.\n"
       "Poprzednia baza: MOX.OLD\n"},
      {{"split", "Alfa", "25", "2"},
       "MOX.DAT",
       2,
       1,
       0,
       5,
       "Split ALFA (101): ceny 5 sesji (numery 21..25, do \"SESJA 25\") podzielone przez 2.\n"
       "Poprzednia baza: MOX.OLD\n"},
  };
  const std::string before = builtDatabase(databaseText(ALFA, BETA));
  for (const Case& c : cases) {
    // The session is taken from the end because --db and its value move the other arguments along.
    SCOPED_TRACE(c.arguments[1] + " " + c.arguments[c.arguments.size() - 2]);
    std::vector<float> alfa = ALFA, beta = BETA;
    for (size_t row = 0; row < c.rows; ++row) {
      // Null for BETA in sessions 21 and 22, where there is nothing to divide.
      float* price = c.company == 0 ? &alfa[row] : row >= 2 ? &beta[row - 2] : nullptr;
      // Worked out in double and rounded to float once at the end. The files are compared byte for
      // byte, so rounding to float in between could differ in the last bit.
      if (price != nullptr)
        *price = static_cast<float>(static_cast<double>(*price) * c.oldShares / c.newShares);
    }
    TempDir dir;
    dir.write(c.database, before);
    RunResult result = runMoxdb(dir, c.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, c.output);
    // The backup keeps the database's own base name, B.DAT giving B.OLD; this relies on a
    // three-letter extension.
    const std::string backup = c.database.substr(0, c.database.size() - 3) + "OLD";
    // The whole folder is compared, so a leftover temporary file fails the test as surely as a
    // wrong price does.
    EXPECT_TRUE(result.files ==
                FileMap({{c.database, builtDatabase(databaseText(alfa, beta))}, {backup, before}}))
        << "the database is not the expected one, or the backup not the old one";
  }
}

// Whole ratios only, each given to the menu and to moxdb on the same starting database. The cases
// divide the first price alone (101 up to 21), part of a window and all of BETA's window (102 up
// to 25).
TEST(MoxdbSplit, AWholeRatioGivesTheMenusSplitByteForByte) {
  struct Case {
    const char* company;
    const char* session;
    const char* ratio;
  };
  const Case cases[] = {
      {"101", "23", "10"}, {"102", "25", "3"}, {"101", "21", "7"}, {"102", "24", "32767"}};
  const std::string before = builtDatabase(databaseText(ALFA, BETA));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.company) + " " + c.session + " " + c.ratio);
    // The choice 3 is followed at once by the company number, with no line end between them, so
    // the first case types 3101, then 23, then 10.
    RunResult menu = runMerkasto({{"MOX.DAT", before}}, std::string("3") + c.company + "\n" +
                                                            c.session + "\n" + c.ratio + "\n");
    ASSERT_EQ(menu.status, 0) << menu.output;
    TempDir dir;
    dir.write("MOX.DAT", before);
    RunResult tool = runMoxdb(dir, {"split", c.company, c.session, c.ratio});
    ASSERT_EQ(tool.status, 0) << tool.output;
    // Without this the comparison below would also pass if neither program had changed anything.
    EXPECT_NE(tool.files.at("MOX.DAT"), before);
    // Covers the backups as well as the databases.
    EXPECT_TRUE(tool.files == menu.files) << "moxdb and the menu wrote different files";
  }
}

// Status 1 is for words that are well formed but do not fit this database, status 2 for wrong
// usage. Each case gets a fresh folder.
TEST(MoxdbSplit, RefusalsSayWhyAndChangeNothing) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    // Looked for anywhere in the output, so a case may give only the telling part of a longer
    // message.
    std::string message;
  };
  // 4294967319 is 2^32 + 23: cut to 32 bits it would pass for session 23. BETA up to 22 stops one
  // session before its first price, and "dup" finds the later of the two companies whose codes
  // differ only in case.
  const Case cases[] = {
      {{"GAMMA", "23", "10"},
       1,
       "moxdb: nie ma spolki GAMMA; spolki w bazie: ALFA (101), BETA (102), Dup (103), DUP "
       "(104)\n"},
      {{"105", "23", "10"}, 1, "moxdb: nie ma spolki 105; spolki w bazie: ALFA (101), BETA"},
      {{"dup", "23", "10"},
       1,
       "moxdb: spolka DUP (104) nie ma cen do sesji 23 wlacznie; nic nie zmieniono\n"},
      {{"ALFA", "20", "10"}, 1, "moxdb: nie ma sesji numer 20; sesje w bazie: 21..25\n"},
      {{"ALFA", "26", "10"}, 1, "moxdb: nie ma sesji numer 26; sesje w bazie: 21..25\n"},
      {{"ALFA", "4294967319", "10"}, 1, "moxdb: nie ma sesji numer 4294967319; sesje"},
      {{"ALFA", "1997-01-08", "10"},
       1,
       "moxdb: zadna sesja nie ma daty 1997-01-08; podaj numer sesji (sesje w bazie: 21..25)\n"},
      {{"BETA", "22", "10"},
       1,
       "moxdb: spolka BETA (102) nie ma cen do sesji 22 wlacznie; nic nie zmieniono\n"},
      {{"ALFA", "1997-02-30", "10"}, 2, "\"1997-02-30\" nie jest ani data RRRR-MM-DD"},
      {{"ALFA", "23"}, 2, "potrzebne sa trzy argumenty"},
  };
  // Zero on either side, missing parts, a decimal point, an empty word and a second slash are all
  // refused.
  const char* const badRatios[] = {"0",  "abc", "3/0", "0/3",     "1.5",
                                   "2/", "/2",  "",    "1000001", "1/2/3"};
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (const char* ratio : badRatios)
    all.push_back({{"ALFA", "23", ratio}, 2, std::string("zly stosunek \"") + ratio + "\""});
  // The terms are valid here, but a ratio of one would leave every price as it was, so it has its
  // own message.
  all.push_back({{"ALFA", "23", "10/10"}, 2, "stosunek 10/10 nic nie zmienia"});
  all.push_back({{"ALFA", "23", "-2"}, 2, "nieznana opcja -2"});  // read as an option
  // After "--" the word -2 is no longer an option and is judged as a ratio.
  all.push_back({{"--", "ALFA", "23", "-2"}, 2, "zly stosunek \"-2\""});

  const std::string before = builtDatabase(databaseText(ALFA, BETA));
  for (const Case& c : all) {
    std::vector<std::string> arguments = {"split"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(c.message);
    TempDir dir;
    dir.write("MOX.DAT", before);
    RunResult result = runMoxdb(dir, arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    // The map has one entry, so a backup made before the refusal would fail too.
    EXPECT_TRUE(result.files == FileMap({{"MOX.DAT", before}})) << "files were touched";
  }

  TempDir dir;  // no database at all
  RunResult missing = runMoxdb(dir, {"split", "ALFA", "23", "10"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output, "moxdb: nie moge otworzyc pliku MOX.DAT\n");
  // A failed open must not leave a new, empty database behind.
  EXPECT_TRUE(missing.files.empty());
  // A malformed word is wrong usage whatever the folder holds: it is refused before any file.
  RunResult malformed = runMoxdb(dir, {"split", "ALFA", "1997-02-30", "10"});
  EXPECT_EQ(malformed.status, 2);
  EXPECT_EQ(malformed.output,
            "moxdb split: \"1997-02-30\" nie jest ani data RRRR-MM-DD, ani numerem sesji (opis: "
            "moxdb split --help)\n");
  EXPECT_TRUE(malformed.files.empty());
}

// Sessions 4 and 5 name one day in two forms. ALFA falls tenfold, then doubles across a
// session without a price; BETA doubles within 3%, then falls threefold, and moves by 2.07
// (beyond the tolerance) and by normal amounts.
const char* const ADVICE_DATABASE =
    "company 101 code ALFA\n"
    "company 102 code BETA\n"
    "session 1 label \"02.01.97\"\n"
    "quote ALFA 100 - 0 1\nquote BETA 50 - 0 1\n"
    "session 2 label \"1997-01-03\"\n"
    "quote ALFA 10 - 0 1\nquote BETA 101.5 - 0 1\n"
    "session 3 label \"06-01-1997\"\n"
    "quote ALFA 10.5 - 0 1\nquote BETA 103.6 - 0 1\n"
    "session 4 label \"07.01.97\"\n"
    "quote ALFA 0 - 0 0\nquote BETA 35 - 0 1\n"
    "session 5 label \"1997-01-07\"\n"
    "quote ALFA 21 - 0 1\nquote BETA 35 - 0 1\n"
    "session 6 label \"08/01/1997\"\n"
    "quote ALFA 21.5 - 0 1\nquote BETA 72.45 - 0 1\n"
    "session 7 label \"X\"\n"
    "quote ALFA 30 - 0 1\nquote BETA 72.45 - 0 1\n";

// The factor in a jump line is new price over old, and the suggested split takes its inverse: 100
// to 10 is factor 1/10, so the ratio is 10. The session named is the last one with a price before
// the jump, so for ALFA's doubling across session 4 it is session 3.
TEST(MoxdbCheck, WarnsOfRepeatedDaysAndListsSplitLikeJumps) {
  TempDir dir;
  dir.write("MOX.DAT", builtDatabase(ADVICE_DATABASE));
  // The start of both outputs: --jumps adds lines after the ordinary verdict and replaces none of
  // it.
  const std::string checked =
      "MOX.DAT: poprawny: 2 spolki, 7 sesji (numery 1..7)\n"
      "uwaga: sesje 4 (07.01.97), 5 (1997-01-07) to ten sam dzien 1997-01-07\n";
  RunResult plain = runMoxdb(dir, {"check"});
  // A repeated day is advice, so the status stays 0; the jumps below do not change it either.
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.output, checked);

  RunResult jumps = runMoxdb(dir, {"check", "--jumps", "MOX.DAT"});
  EXPECT_EQ(jumps.status, 0);
  // BETA's 50 to 101.5 is 2.03, 1.5 % from 2, and is listed; 35 to 72.45 is 2.07, 3.5 % from it,
  // and is not. ALFA's 21.5 to 30 is about 1.4 and matches no listed factor.
  EXPECT_EQ(jumps.output,
            checked +
                "skok: ALFA (101): sesja 1 (02.01.97) 100.00 -> sesja 2 (1997-01-03) 10.00, "
                "czynnik 1/10 (niezapisany split? moxdb split 101 1 10)\n"
                "skok: ALFA (101): sesja 3 (06-01-1997) 10.50 -> sesja 5 (1997-01-07) 21.00, "
                "czynnik 2 (niezapisany split? moxdb split 101 3 1/2)\n"
                "skok: BETA (102): sesja 1 (02.01.97) 50.00 -> sesja 2 (1997-01-03) 101.50, "
                "czynnik 2 (niezapisany split? moxdb split 102 1 1/2)\n"
                "skok: BETA (102): sesja 3 (06-01-1997) 103.60 -> sesja 4 (07.01.97) 35.00, "
                "czynnik 1/3 (niezapisany split? moxdb split 102 3 3)\n");

  // The repeated day cannot name the session to split.
  RunResult split = runMoxdb(dir, {"split", "ALFA", "1997-01-07", "2"});
  EXPECT_EQ(split.status, 1);
  // The message gives the numbers that share the day, either of which can then be used in place of
  // the date.
  EXPECT_EQ(split.output, "moxdb: date 1997-01-07 maja sesje 4 5; podaj numer sesji\n");

  // The suggested command records the split, after which no jump is left for ALFA's first one.
  ASSERT_EQ(runMoxdb(dir, {"split", "101", "1", "10"}).status, 0);
  RunResult after = runMoxdb(dir, {"check", "--jumps"});
  // Session 1 is now 10.00, the same as session 2. Only this line is looked for, because the other
  // jumps are still there.
  EXPECT_EQ(after.output.find("skok: ALFA (101): sesja 1"), std::string::npos) << after.output;
}

// 10 to 14.9 is a factor of 1.49, a large move that is still not reported. With --jumps the
// absence is stated in a line of its own.
TEST(MoxdbCheck, AGoodDatabaseWithoutJumpsSaysSo) {
  TempDir dir;
  dir.write("MOX.DAT", builtDatabase("company 101 code ALFA\nsession 1 label \"02.01.97\"\n"
                                     "quote ALFA 10 - 0 1\nsession 2 label \"03.01.97\"\n"
                                     "quote ALFA 14.9 - 0 1\n"));
  RunResult result = runMoxdb(dir, {"check", "--jumps"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "MOX.DAT: poprawny: 1 spolka, 2 sesje (numery 1..2)\nskoki cen: brak\n");
}

}  // namespace
