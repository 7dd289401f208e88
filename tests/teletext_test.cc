// Importing a teletext capture of the share page (menu choice 2): matching by whole and cut
// codes, the figures and notes taken, the WIG line, the session window, and refused files.
#include "import/teletext.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "database/format.h"
#include "harness.h"
#include "import/import_rules.h"
#include "mox_builder.h"
#include "platform/console.h"
#include "screens.h"

namespace {

// The page in tests/data/teletext_session.txt lists, below its header dated 12.03.97:
//   ALFA in full; BETAGAMMA (the first 9 of BETAGAMMAX); korona in lower case with the note RK;
//   WEKTORPL (the first 8 of WEKTORPLUS); MOSTPOL- (the first 8 of both MOSTPOL-A and -B);
//   MOSTPOL-A in full; a 120-character OMEGA line whose second piece quotes ALFA again with a
//   note that is none; and, without a line end, the WIG line.
// Above the header it has an ALFA and a WIG line that must not count.
const char* const CODES[] = {"ALFA",      "BETAGAMMAX", "KORONA", "WEKTORPLUS",
                             "MOSTPOL-A", "MOSTPOL-B",  "omega",  "ZETA"};
constexpr int COMPANIES = 8;

const MoxQuote INCOMING[COMPANIES] = {
    {130.0f, 1, 13, 5000.0f},  // the later ALFA piece wins, but its note "xx" keeps rk
    {static_cast<float>(1234.5 / 1000.0), 4, 4, 12500.0f},
    {static_cast<float>(87400.0 / 1000.0), 0, 0, 900.0f},
    {static_cast<float>(3050.0 / 1000.0), 5, 7, 1200.0f},
    {46.0f, 3, 5, 2000.0f},  // the full code of the later line reaches MOSTPOL-A alone
    {45.125f, 6, 99, 30000.0f},
    {static_cast<float>(550.0 / 1000.0), 2, 1, 750.0f},
    {0.0f, 0, 0, 0.0f},  // not on the page
};
const float WIG = 14567.8f;

std::string echo(int number, const char* code, const std::string& figures) {
  return "\n " + std::to_string(number) + " " + padCode(code) + "  \t" + figures;
}

const std::string ECHOES = echo(101, "ALFA", "   125 \trk 12 \t    4568") +
                           echo(102, "BETAGAMMAX", "     1 \tos 4  \t   12500") +
                           echo(103, "KORONA", "    87 \t      \t     900") +
                           echo(104, "WEKTORPLUS", "     3 \tnk 07 \t    1200") +
                           echo(105, "MOSTPOL-A", "    45 \tns 99 \t   30000") +
                           echo(106, "MOSTPOL-B", "    45 \tns 99 \t   30000") +
                           echo(105, "MOSTPOL-A", "    46 \tok 05 \t    2000") +
                           echo(107, "omega", "     1 \trs 1  \t     750") +
                           echo(101, "ALFA", "   130 \trk 13 \t    5000");
const std::string REPORT = ECHOES + "\n\n     WIG \t   14567.8" +
                           "\n\nLiczba spolek w bazie wynosi 8" +
                           "\nWyniki zostaly wczytane dla  9 spolek";

MoxFile database(int sessions, int16_t droppedCount = 0) {
  MoxFile file = sampleDatabase(COMPANIES, sessions, droppedCount);
  for (int c = 0; c < COMPANIES; ++c) file.companies[c].code = CODES[c];
  return file;
}

// The database as it should be saved after the page was imported.
MoxFile afterImport(const MoxFile& before) {
  MoxFile after = before;
  after.appendSession({"12.03.97", WIG}, std::vector<MoxQuote>(INCOMING, INCOMING + COMPANIES));
  return after;
}

void expectImported(const MoxFile& before) {
  const std::string original = before.bytes();
  const std::string page = readTestData("teletext_session.txt");
  RunResult run = runMerkasto({{"MOX.DAT", original}, {"TELE.TXT", page}}, "2TELE.TXT\n");
  EXPECT_EQ(run.output, crlf(menuScreen('2') + IMPORT_PROMPT + REPORT + SAVED));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(sameBytes(run.files["MOX.DAT"], afterImport(before).bytes()));
  EXPECT_TRUE(sameBytes(run.files["MOX.OLD"], original));
  EXPECT_EQ(run.files.count("MOX.NEW"), 0u);
  EXPECT_EQ(run.files.size(), 3u);
}

TEST(TeletextImport, IntoAnEmptyDatabaseGivesItsFirstSession) {
  expectImported(database(0));
}

TEST(TeletextImport, IntoAWindowOneShortOfFullGrowsItTo300) {
  MoxFile before = database(299);
  before.companies[7].dropOldest(100);  // ZETA's values start later and it is not quoted
  expectImported(before);
}

TEST(TeletextImport, IntoAFullWindowDropsTheOldestSession) {
  MoxFile before = database(300, 12);
  before.companies[7].dropOldest(39);
  before.companies[6].dropOldest(300);  // omega has no stored value yet
  ASSERT_EQ(afterImport(before).droppedCount, 13);
  expectImported(before);
}

TEST(TeletextImport, ANameOf255BytesIsUsedWhole) {
  const std::string name = std::string(251, 'n') + ".TXT";
  const MoxFile before = database(0);
  RunResult run =
      runMerkasto({{"MOX.DAT", before.bytes()}, {name, readTestData("teletext_session.txt")}},
                  "2" + name + "\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(sameBytes(run.files["MOX.DAT"], afterImport(before).bytes()));
}

TEST(TeletextImport, RefusedFilesLeaveTheDatabaseAlone) {
  const std::string page = readTestData("teletext_session.txt");
  const std::string header = " AKCJE-rynek podstawowy   str.  12.03.97\r\n";
  const size_t headerAt = page.find(header);
  ASSERT_NE(headerAt, std::string::npos);
  std::string noHeader = page;
  noHeader.erase(headerAt, header.size());
  std::string otherCase = page;
  otherCase.replace(headerAt + 1, 22, "AKCJE-RYNEK PODSTAWOWY");
  const std::string unknownCodes = header +
                                   " OMIKRON       12.000 rk 12          1.000\r\n"
                                   " WIG          14.567,8\r\n";
  const std::string onlyAbove = page.substr(0, headerAt + header.size());
  const std::string longName(256, 'n');

  struct Case {
    const char* what;
    std::string input;
    FileMap files;
    std::string message;
  } cases[] = {
      {"missing file", "2BRAK.TXT\n", {}, cannotOpen("BRAK.TXT")},
      {"no header", "2T.TXT\n", {{"T.TXT", noHeader}}, BAD_FORMAT},
      {"header in other case", "2T.TXT\n", {{"T.TXT", otherCase}}, BAD_FORMAT},
      {"no company of the database", "2T.TXT\n", {{"T.TXT", unknownCodes}}, BAD_FORMAT},
      {"matches only above the header", "2T.TXT\n", {{"T.TXT", onlyAbove}}, BAD_FORMAT},
      {"empty file", "2T.TXT\n", {{"T.TXT", ""}}, BAD_FORMAT},
      // Cutting the name would open the file that its first 255 bytes name.
      {"256-byte name",
       "2" + longName + "\n",
       {{longName.substr(0, 255), page}},
       cannotOpen(longName)},
  };
  const std::string original = database(4).bytes();
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.files["MOX.DAT"] = original;
    RunResult run = runMerkasto(c.files, c.input);
    EXPECT_EQ(run.output, crlf(menuScreen('2') + IMPORT_PROMPT + c.message));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.files == c.files) << "the directory changed";
  }
}

// In-process: the page handed over by the KING import, and what a short line reads.
class HandedOver : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string bytes = database(0).bytes();
    ASSERT_EQ(
        parseDatabase(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), quoteDatabase)
            .damage,
        DatabaseDamage::none);
    // Any question would meet the end of input and end the test process.
    savedInput = dup(STDIN_FILENO);
    int empty = open("/dev/null", O_RDONLY);
    dup2(empty, STDIN_FILENO);
    close(empty);
  }
  void TearDown() override {
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    nameAlreadyGiven = 0;
  }
  std::string import(const std::string& page) {
    dir.write("T.TXT", page);
    std::string path = dir.path() + "/T.TXT";
    std::strcpy(importFileName, path.c_str());
    nameAlreadyGiven = 1;
    testing::internal::CaptureStdout();
    importTeletext();
    consoleFlush();
    return testing::internal::GetCapturedStdout();
  }
  TempDir dir;
  int savedInput = -1;
};

TEST_F(HandedOver, TheGivenNameIsReadWithoutAQuestion) {
  std::string output = import(readTestData("teletext_session.txt"));
  EXPECT_EQ(output, crlf(REPORT));
  const uint8_t label[] = {8, '1', '2', '.', '0', '3', '.', '9', '7', 0, 0};
  EXPECT_EQ(std::memcmp(quoteDatabase.sessionLabels[INCOMING_ROW].bytes.data(), label, 11), 0);
  EXPECT_EQ(quoteDatabase.wigTable[INCOMING_ROW], WIG);
  for (int c = 0; c < COMPANIES; ++c) {
    SCOPED_TRACE(CODES[c]);
    EXPECT_EQ(quoteDatabase.priceTable[c][INCOMING_ROW], INCOMING[c].price);
    EXPECT_EQ(quoteDatabase.noteCodeTable[c][INCOMING_ROW], INCOMING[c].note);
    EXPECT_EQ(quoteDatabase.noteNumberTable[c][INCOMING_ROW], INCOMING[c].noteNumber);
    EXPECT_EQ(quoteDatabase.secondTable[c][INCOMING_ROW], INCOMING[c].second);
  }
  EXPECT_EQ(quoteDatabase.sessionCount, 1);
  EXPECT_EQ(quoteDatabase.hasIncoming, 1);
  EXPECT_EQ(quoteDatabase.grewByOne, 1);
  EXPECT_EQ(quoteDatabase.dropOldest, 0);
}

TEST_F(HandedOver, AShortLineReadsItsLaterFieldsFromTheLineBefore) {
  import(
      " AKCJE-rynek podstawowy   str.  12.03.97\r\n"
      " ALFA        125.000 rk 12       4.567,80\r\n"
      " korona        1.000\r\n");
  EXPECT_EQ(quoteDatabase.priceTable[2][INCOMING_ROW], 1.0f);
  EXPECT_EQ(quoteDatabase.noteCodeTable[2][INCOMING_ROW], 0);  // the note holds LF and NUL
  EXPECT_EQ(quoteDatabase.noteNumberTable[2][INCOMING_ROW], 12);
  EXPECT_EQ(quoteDatabase.secondTable[2][INCOMING_ROW], 4567.8f);
}

}  // namespace
