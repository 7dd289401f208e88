// The price export: the dialogue, the table's exact bytes, the session range, and every file it
// refuses to write or fails to write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <limits>

#include "database/quote_database.h"
#include "harness.h"
#include "mox_builder.h"
#include "screens.h"

namespace {

// \xA2 is the prompt's accented letter as one byte of code page 852. The hex escape ends there
// only because the next letter, r, is not a hex digit; a letter from a to f would be taken into
// the number.
const std::string NAME_PROMPT = "\n\nPodaj nazwe pliku do kt\xA2rego beda wpisywane kursy : ";
const std::string SESSION_PROMPT = "\nPodaj numer sesji od kt\xA2rej chcesz zaczac wypisywanie : ";

// Both bounds count from the first session ever recorded, dropped ones included. With nothing
// stored, first is one more than last and the question is still printed that way.
std::string rangeQuestion(int first, int last) {
  return "\nBaza zawiera sesje o numerach od " + std::to_string(first) + " do " +
         std::to_string(last) + SESSION_PROMPT;
}

// Two companies, the second quoted only from the database's second stored session on.
MoxFile smallDatabase() {
  MoxFile file;
  // Four dropped sessions number the three stored ones 5, 6 and 7, so a mix-up between a row's
  // position and its session number shows.
  file.droppedCount = 4;
  // 1000.25 is exact in binary and lies midway between two decimals; "%.1f" takes the even digit
  // and prints 1000.2.
  file.sessions = {{"02-01-1995", 1000.25f}, {"03-01-1995", 1010.5f}, {"04-01-1995", 998.0f}};
  MoxCompany alfa;
  alfa.code = "ALFA";
  alfa.sessionSpan = 3;
  alfa.quotes = {{12.5f}, {13.0f}, {12.75f}};
  MoxCompany beta;
  beta.code = "BETA-X";
  beta.number = 102;
  // Counted from 1 among the stored sessions, not by session number: 2 here is session 6, so the
  // table shows 0.0 for BETA-X in session 5.
  beta.firstSession = 2;
  beta.sessionSpan = 2;
  // The quotes start at firstSession, so 0.25 belongs to session 6 and 1250.5 to session 7.
  beta.quotes = {{0.25f}, {1250.5f}};
  file.companies = {alfa, beta};
  return file;
}

// A figure as glibc's printf writes "%.1f", which is the program's on both systems; mingw-w64's
// printf, the Windows tests' own, would drop a NaN's sign.
std::string printed(float figure) {
  if (std::isnan(figure)) return std::signbit(figure) ? "-nan" : "nan";
  // The longest text comes from the lowest float: a sign, 39 digits, the point, one decimal and
  // the final zero byte make 43.
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(figure));
  return text;
}

// Builds the expected line for a stored row counted from 0, without its line end. The number is
// the dropped count plus row plus 1: with 7 dropped, row 299 is session 307.
std::string dataLine(const MoxFile& file, size_t row) {
  std::string line = std::to_string(file.droppedCount + static_cast<int>(row) + 1) + "\t" +
                     printed(file.sessions[row].wig);
  for (const MoxCompany& company : file.companies) {
    size_t first = static_cast<size_t>(company.firstSession - 1);
    // The quotes begin at the company's first session, so the row is shifted by it. The comparison
    // must come before the subtraction, which is unsigned and would wrap for an earlier row; those
    // rows get 0.0.
    float price = row >= first ? company.quotes[row - first].price : 0.0f;
    line += "\t" + printed(price);
  }
  return line;
}

TEST(Export, WritesTheTableInDosTextFromTheChosenSession) {
  const std::string database = smallDatabase().bytes();
  RunResult run = runMerkasto({{"MOX.DAT", database}}, "4KURSY.TXT\n5\n");
  EXPECT_EQ(run.output, crlf(menuScreen('4') + NAME_PROMPT + rangeQuestion(5, 7)));
  EXPECT_EQ(run.status, 0);
  // The whole folder is compared, so an export that also left a MOX.NEW or MOX.OLD behind would
  // fail here.
  EXPECT_EQ(run.files, (FileMap{{"MOX.DAT", database},
                                {"KURSY.TXT",
                                 "\tWIG\tALFA      \tBETA-X    \r\n"
                                 "5\t1000.2\t12.5\t0.0\r\n"
                                 "6\t1010.5\t13.0\t0.2\r\n"
                                 "7\t998.0\t12.8\t1250.5\r\n"}}));
}

TEST(Export, AnswersOutOfRangeOrWithoutDigitsAreAskedAgain) {
  // Seven dropped and 300 stored sessions make 8 to 307 the accepted range.
  const MoxFile file = sampleDatabase(2, MAX_SESSIONS, 7);
  // 7 and 308 lie just outside the range, abc has no digits and -307 is negative; 307, the last
  // session, is accepted.
  RunResult run = runMerkasto({{"MOX.DAT", file.bytes()}}, "4 out.txt 7 308 abc -307 307");
  std::string expected = menuScreen('4') + NAME_PROMPT;
  // Four refused answers and the accepted one make five questions.
  for (int asked = 0; asked < 5; ++asked) expected += rangeQuestion(8, 307);
  EXPECT_EQ(run.output, crlf(expected));
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> lines = crlfLines(run.files["out.txt"]);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "\tWIG\tC01       \tC02       ");
  EXPECT_EQ(lines[1], dataLine(file, 299));
  // Checks the number apart from dataLine, whose own arithmetic could be wrong in the same way as
  // the program's.
  EXPECT_EQ(lines[1].substr(0, 4), "307\t");
}

TEST(Export, TheOldestSessionWritesTheWholeWindow) {
  const MoxFile file = sampleDatabase(3, MAX_SESSIONS, 7);
  // 8 is the first session after the seven dropped ones, so every stored row follows the heading.
  RunResult run = runMerkasto({{"MOX.DAT", file.bytes()}}, "4 out.txt 8");
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> lines = crlfLines(run.files["out.txt"]);
  ASSERT_EQ(lines.size(), 1u + MAX_SESSIONS);
  for (size_t row = 0; row < MAX_SESSIONS; ++row) ASSERT_EQ(lines[row + 1], dataLine(file, row));
}

// The figures print as "%.1f" prints them, whatever their bits: ties between two decimals,
// signed zeros and NaNs, infinities and the extremes of the float range.
TEST(Export, EveryKindOfFigureIsPrintedAsPrintfPrintsIt) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Some literals are not stored as written: 0.35f is slightly below 0.35 and prints 0.3, -0.05f
  // is slightly beyond -0.05 and prints -0.1, and 16777217 needs one bit more than a float has and
  // becomes 16777216.
  const float figures[] = {0.25f,
                           0.35f,
                           -0.05f,
                           -0.0f,
                           nan,
                           -nan,
                           inf,
                           -inf,
                           std::numeric_limits<float>::max(),
                           -std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::denorm_min(),
                           16777217.0f,
                           1234.45f};
  // Starting with no sessions keeps row i of the table in step with figures[i].
  MoxFile file = sampleDatabase(1, 0);
  // The index takes the negated figure and the price the figure itself, so each value is printed
  // with both signs, in two columns.
  for (float figure : figures) file.appendSession({"", -figure}, {{figure}});
  RunResult run = runMerkasto({{"MOX.DAT", file.bytes()}}, "4 out.txt 1");
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> lines = crlfLines(run.files["out.txt"]);
  ASSERT_EQ(lines.size(), 1 + std::size(figures));
  for (size_t row = 0; row < std::size(figures); ++row)
    EXPECT_EQ(lines[row + 1], dataLine(file, row));
}

TEST(Export, TheFileIsEmptiedBeforeTheSessionIsAsked) {
  const std::string database = smallDatabase().bytes();
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed);
    FileMap files{{"MOX.DAT", database}};
    if (existed) files["out.txt"] = "an earlier table\r\n";
    // The input ends after the file name, so the run stops at the session question with status 1,
    // when the file has already been created or emptied.
    RunResult run = runMerkasto(files, "4 out.txt\n");
    EXPECT_EQ(run.output, crlf(menuScreen('4') + NAME_PROMPT + rangeQuestion(5, 7) + END_OF_INPUT));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.files, (FileMap{{"MOX.DAT", database}, {"out.txt", ""}}));
  }
}

TEST(Export, WithNoStoredSessionNoAnswerIsAccepted) {
  // Three dropped and none stored give the range 4 to 3, which no number can satisfy.
  MoxFile file = sampleDatabase(1, 0, 3);
  RunResult run = runMerkasto({{"MOX.DAT", file.bytes()}}, "4 out.txt 3 4 1\n");
  std::string expected = menuScreen('4') + NAME_PROMPT;
  // The answers 3, 4 and 1 are each refused, and the fourth question meets the end of the input.
  for (int asked = 0; asked < 4; ++asked) expected += rangeQuestion(4, 3);
  EXPECT_EQ(run.output, crlf(expected + END_OF_INPUT));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.files, (FileMap{{"MOX.DAT", file.bytes()}, {"out.txt", ""}}));
}

TEST(Export, APathThatCannotBeWrittenIsRefused) {
  const std::string database = smallDatabase().bytes();
  // One character more than the 255 that common file systems allow in a name.
  const std::string tooLong(256, 'a');
  for (const std::string& name : {std::string("nodir/out.txt"), std::string("."), tooLong}) {
    SCOPED_TRACE(name.substr(0, 20));
    RunResult run = runMerkasto({{"MOX.DAT", database}}, "4" + name + "\n5\n");
    // The refusal comes straight after the name, with no session question; the 5 in the input is
    // left unread.
    EXPECT_EQ(run.output, crlf(menuScreen('4') + NAME_PROMPT + cannotOpen(name)));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.files, (FileMap{{"MOX.DAT", database}}));
  }
}

TEST(Export, TheDatabaseFilesAreNeverOverwrittenByAnyName) {
  const std::string database = smallDatabase().bytes();
  // Differs from the database, so the final comparison would notice if one file had replaced the
  // other.
  const std::string backup = sampleDatabase(1, 1).bytes();
  struct Case {
    const char* name;
    std::string typed;
  };
  const Case cases[] = {
      {"the database", "MOX.DAT"},
      {"the backup by another path", "./MOX.OLD"},
      {"the new file, not there yet", "MOX.NEW"},
      {"the new file through a directory", "sub/../MOX.NEW"},
      {"a symbolic link to the database", "link.txt"},
      {"a hard link to the backup", "hard.txt"},
      {"a dangling link to the new file", "dangling.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // MOX.NEW is deliberately not created: its name must be refused even when there is no file to
    // compare with.
    dir.write({{"MOX.DAT", database}, {"MOX.OLD", backup}});
    ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/sub"));
    // A hard link has a name and path of its own, so comparing paths cannot reveal that it is the
    // backup; the file's identity has to be compared.
    ASSERT_TRUE(makeHardLink(dir.path() + "/MOX.OLD", dir.path() + "/hard.txt"));
    // The Windows build has no symbolic links to make; the other cases hold there too.
    if (WINDOWS_BUILD && (c.typed == "link.txt" || c.typed == "dangling.txt")) continue;
    if (!WINDOWS_BUILD) {
      ASSERT_TRUE(makeSymbolicLink("MOX.DAT", dir.path() + "/link.txt"));
      // The target is resolved from the link's own folder and passes through sub, which must
      // therefore exist already. Opening this link for writing would create MOX.NEW.
      ASSERT_TRUE(makeSymbolicLink("sub/../MOX.NEW", dir.path() + "/dangling.txt"));
    }
    RunResult run = runIn(dir, "4" + c.typed + "\n5\n");
    EXPECT_EQ(run.output, crlf(menuScreen('4') + NAME_PROMPT + "\n\n Nie moge otworzyc pliku " +
                               c.typed + " \n"));
    EXPECT_EQ(run.status, 1);
    // No MOX.NEW is expected, so creating one through the dangling link would fail the test, as
    // would any change to the backup seen through hard.txt.
    EXPECT_EQ(run.files,
              (FileMap{{"MOX.DAT", database}, {"MOX.OLD", backup}, {"hard.txt", backup}}));
  }
}

TEST(Export, ANameThatOnlyResemblesADatabaseFileIsWritten) {
  const std::string database = smallDatabase().bytes();
  // These names differ from the protected ones by case, by an added ending, or by lying in another
  // folder.
  for (const char* name : {"mox.dat", "MOX.DAT.TXT", "sub/MOX.OLD"}) {
    SCOPED_TRACE(name);
    // Windows names ignore case: there mox.dat is the database itself.
    if (WINDOWS_BUILD && std::string(name) == "mox.dat") continue;
    TempDir dir;
    dir.write({{"MOX.DAT", database}, {"MOX.OLD", database}});
    ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/sub"));
    // 7 is the last stored session, so the table is the heading and one row.
    RunResult run = runIn(dir, std::string("4") + name + "\n7\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.read(name), "\tWIG\tALFA      \tBETA-X    \r\n7\t998.0\t12.8\t1250.5\r\n");
    EXPECT_EQ(dir.read("MOX.DAT"), database);
    EXPECT_EQ(dir.read("MOX.OLD"), database);
  }
}

TEST(Export, AFailedWriteIsReported) {
  SKIP_ON_WINDOWS("no file size limit for a child process");
  const std::string database = sampleDatabase(MAX_COMPANIES, MAX_SESSIONS).bytes();
  RunOptions options;
  options.fileSizeLimit = 1000;  // the table takes far more; MOX.DAT is only read
  RunResult run = runMerkasto({{"MOX.DAT", database}}, "4 out.txt 1", options);
  // The error follows the session question, because opening the file succeeds and only writing the
  // table passes the limit.
  EXPECT_EQ(run.output, crlf(menuScreen('4') + NAME_PROMPT + rangeQuestion(1, 300) +
                             "\n\n Blad zapisu pliku out.txt \n"));
  EXPECT_EQ(run.status, 1);
  // Only the database and the absence of MOX.NEW are checked; how much of out.txt remains is left
  // open.
  EXPECT_EQ(run.files["MOX.DAT"], database);
  EXPECT_EQ(run.files.count("MOX.NEW"), 0u);
}

}  // namespace
