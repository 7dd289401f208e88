// Reading MOX.DAT: where values land in the tables, and every file the loader refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "database/format.h"
#include "harness.h"
#include "mox_builder.h"
#include "screens.h"

namespace {

// The tests that call parse() share this one database, so every load writes over what an earlier
// test left. Their checks on empty rows hold only because a load clears the tables. The tests that
// use runMerkasto look at screens and files instead.
QuoteDatabase db;

// The length comes from size(), so zero bytes inside the file count as data. The result tells how
// the load ended; the values themselves are read from db afterwards.
DatabaseCheck parse(const std::string& bytes) {
  return parseDatabase(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), db);
}

TEST(LoadDatabase, ACompanyWindowInTheMiddleFillsOnlyItsRows) {
  MoxFile file = sampleDatabase(2, 7);
  MoxCompany& late = file.companies[1];
  // Sessions count from 1 and a window has to end at the newest: 5 + 3 - 1 = 7, the last of the
  // seven. The three quotes below match the span of 3.
  late.firstSession = 5;
  late.sessionSpan = 3;
  late.quotes = {{1.5f, 1, 11, 100}, {2.5f, 2, 12, 200}, {3.5f, 3, 13, 300}};
  ASSERT_EQ(parse(file.bytes()).damage, DatabaseDamage::none);

  // The loop covers the whole table, past the seven sessions too, so a quote put in the wrong row
  // shows up as a nonzero value. Session 5 lands in row 4, giving 1.5, 1, 11 and 100 there, and
  // row 6 holds 3.5, 3, 13 and 300.
  for (int row = 0; row < TABLE_ROWS; ++row) {
    SCOPED_TRACE(row);
    bool inWindow = row >= 4 && row <= 6;
    EXPECT_EQ(db.priceTable[1][row], inWindow ? 1.5f + static_cast<float>(row - 4) : 0.0f);
    EXPECT_EQ(db.noteCodeTable[1][row], inWindow ? row - 3 : 0);
    EXPECT_EQ(db.noteNumberTable[1][row], inWindow ? 7 + row : 0);
    EXPECT_EQ(db.secondTable[1][row], inWindow ? 100.0f * static_cast<float>(row - 3) : 0.0f);
  }
  // Company 0 has quotes from session 1 on, so its quote index and row are the same.
  EXPECT_EQ(db.priceTable[0][0], file.companies[0].quotes[0].price);
  EXPECT_EQ(db.priceTable[0][6], file.companies[0].quotes[6].price);
  EXPECT_EQ(db.wigTable[6], file.sessions[6].wig);
  EXPECT_EQ(db.wigTable[7], 0.0f);
  EXPECT_EQ(db.sessionCount, 7);
}

TEST(LoadDatabase, CodesAreTheTenCharacterBytesWhateverTheLengthByte) {
  MoxFile file;
  MoxCompany alfa;
  alfa.code = "ALFA";
  alfa.codeLength = 4;
  MoxCompany odd;
  // The explicit length of 4 keeps the zero byte; built from the bare literal, the string would
  // end after the A.
  odd.code = std::string("A\0B\xA2", 4);
  // 255 is far more than the ten characters of the field, so a loader that trusted the length byte
  // would read or cut wrongly.
  odd.codeLength = 255;
  odd.number = 102;
  file.companies = {alfa, odd};
  ASSERT_EQ(parse(file.bytes()).damage, DatabaseDamage::none);
  // Eleven bytes are compared: ten code characters padded with blanks, then the closing zero.
  // memcmp is needed because a string comparison would stop at the zero inside the second code.
  EXPECT_EQ(std::memcmp(db.companyCodes[0].data(), "ALFA      \0", 11), 0);
  EXPECT_EQ(std::memcmp(db.companyCodes[1].data(), "A\0B\xA2      \0", 11), 0);
  EXPECT_EQ(db.companies[1].companyNumber, 102);
  EXPECT_EQ(db.sessionCount, 0);
}

TEST(LoadDatabase, TheFullestDatabaseLoadsAndTrailingBytesAreIgnored) {
  MoxFile file = sampleDatabase(MAX_COMPANIES, MAX_SESSIONS, 41);
  std::string bytes = file.bytes();
  // This ties the sample to the size limit: with fewer bytes, the checks below would not exercise
  // the largest file.
  ASSERT_EQ(bytes.size(), MAX_DATABASE_BYTES);
  DatabaseCheck check = parse(bytes + "trailing");
  ASSERT_EQ(check.damage, DatabaseDamage::none);
  EXPECT_EQ(check.section, DatabaseSection::end);
  // The count of used bytes stops at the end of the database and leaves out the eight bytes of
  // "trailing".
  EXPECT_EQ(check.used, MAX_DATABASE_BYTES);
  EXPECT_EQ(db.companyCount, MAX_COMPANIES);
  EXPECT_EQ(db.droppedCount, 41);
  // Indices 24 and 299 are the far corner of the tables: the last of 25 companies in the last of
  // 300 sessions.
  EXPECT_EQ(db.priceTable[24][299], file.companies[24].quotes[299].price);
  EXPECT_EQ(db.secondTable[24][299], file.companies[24].quotes[299].second);
}

TEST(LoadDatabase, DamagedFilesAreNamedPrecisely) {
  MoxFile good = sampleDatabase(2, 4);
  const std::string bytes = good.bytes();
  // Works on a fresh copy and changes just the second company, so the first stays valid and no
  // case inherits the damage of another.
  auto withCompany = [&](auto change) {
    MoxFile file = good;
    change(file.companies[1]);
    return file.bytes();
  };
  struct Case {
    const char* name;
    std::string bytes;
    DatabaseDamage damage;
    // The number the loader objects to. For a window that ends wrongly it is the session where the
    // window ends: 1 + 3 - 1 = 3 or 2 + 4 - 1 = 5, while the newest is 4. Truncated cases carry a
    // 0 that is not compared.
    long value;
    DatabaseSection section;  // where the parse stopped
  };
  MoxFile negativeDropped = good;
  negativeDropped.droppedCount = -1;
  // Only the count claims 301 sessions; no session follows it. Getting sessionCountOutOfRange and
  // not truncated shows that the count is judged before its records are looked for.
  MoxFile tooManySessions = sampleDatabase(0, 0);
  tooManySessions.sessionCountOverride = 301;
  // The cuts follow the layout: 2 bytes of company count, 60 for each company record, 4 of counts,
  // then the sessions. So 2 + 60 + 30 ends halfway through the second record, and 2 + 120 + 3 is
  // one byte short of complete counts.
  const Case cases[] = {
      {"empty file", "", DatabaseDamage::truncated, 0, DatabaseSection::companyCount},
      {"one byte", "\x01", DatabaseDamage::truncated, 0, DatabaseSection::companyCount},
      {"cut in a company record", bytes.substr(0, 2 + 60 + 30), DatabaseDamage::truncated, 0,
       DatabaseSection::companyRecord},
      {"cut before the counts", bytes.substr(0, 2 + 120 + 3), DatabaseDamage::truncated, 0,
       DatabaseSection::sessionCounts},
      {"cut in the labels", bytes.substr(0, 2 + 120 + 4 + 20), DatabaseDamage::truncated, 0,
       DatabaseSection::sessions},
      {"cut in the last block", bytes.substr(0, bytes.size() - 1), DatabaseDamage::truncated, 0,
       DatabaseSection::quotes},
      {"negative company count", int16Bytes(-1) + bytes.substr(2),
       DatabaseDamage::negativeCompanyCount, -1, DatabaseSection::companyCount},
      {"negative dropped count", negativeDropped.bytes(), DatabaseDamage::negativeDroppedCount, -1,
       DatabaseSection::sessionCounts},
      {"301 sessions", tooManySessions.bytes(), DatabaseDamage::sessionCountOutOfRange, 301,
       DatabaseSection::sessionCounts},
      {"first session 0", withCompany([](MoxCompany& c) {
         // The span of 5 makes the window still end at session 4 (0 + 5 - 1), so the first session
         // is the only rule broken.
         c.firstSession = 0;
         c.sessionSpan = 5;
       }),
       DatabaseDamage::firstSessionBelowOne, 0, DatabaseSection::sessionCounts},
      {"negative span", withCompany([](MoxCompany& c) {
         // Again 6 - 1 - 1 = 4 matches the newest session, which leaves the negative span as the
         // sole damage.
         c.firstSession = 6;
         c.sessionSpan = -1;
       }),
       DatabaseDamage::negativeSpan, -1, DatabaseSection::sessionCounts},
      {"window ends early", withCompany([](MoxCompany& c) { c.sessionSpan = 3; }),
       DatabaseDamage::windowNotAtNewest, 3, DatabaseSection::sessionCounts},
      {"window ends late", withCompany([](MoxCompany& c) { c.firstSession = 2; }),
       DatabaseDamage::windowNotAtNewest, 5, DatabaseSection::sessionCounts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatabaseCheck check = parse(c.bytes);
    EXPECT_EQ(check.damage, c.damage);
    EXPECT_EQ(check.section, c.section);
    EXPECT_LE(check.used, c.bytes.size());
    // A truncated file has no bad value to report; instead the loader must ask for more bytes than
    // the file has.
    if (c.damage == DatabaseDamage::truncated)
      EXPECT_GT(check.needed, c.bytes.size());
    else
      EXPECT_EQ(check.value, c.value);
  }
}

// One text serves for every kind of damage below; the kind and section that parseDatabase reports
// do not reach the screen.
const std::string DAMAGED = crlf(LOADING_LINE + "\n\n Plik MOX.DAT jest uszkodzony \n");

TEST(LoadDatabase, TheProgramRefusesEachDamagedFileAndWritesNothing) {
  MoxFile good = sampleDatabase(1, 2);
  MoxFile badWindow = good;
  // With two sessions the window now ends at 2 + 2 - 1 = 3, one past the newest. The 70 bytes in
  // the list below end 4 bytes into the sessions, which start at 2 + 60 + 4 = 66.
  badWindow.companies[0].firstSession = 2;
  for (const std::string& bytes :
       {std::string(), good.bytes().substr(0, 70), int16Bytes(-3), badWindow.bytes()}) {
    RunResult run = runMerkasto({{"MOX.DAT", bytes}}, "0");
    EXPECT_EQ(run.output, DAMAGED);
    EXPECT_EQ(run.status, 1);
    // Comparing the whole map proves both that MOX.DAT kept its bytes and that no other file
    // appeared.
    EXPECT_EQ(run.files, (FileMap{{"MOX.DAT", bytes}}));
  }
}

TEST(LoadDatabase, AMissingDatabaseCannotBeOpened) {
  RunResult run = runMerkasto({}, "0");
  EXPECT_EQ(run.output, crlf(cannotOpen("MOX.DAT")));
  EXPECT_EQ(run.status, 1);
  // The failed open must not leave an empty MOX.DAT behind.
  EXPECT_TRUE(run.files.empty());
}

TEST(LoadDatabase, TwentyFiveCompaniesLoadAndTwentySixAreRefusedWithTheCapacityLines) {
  // 25 is the last count accepted; the key 0 then quits from the menu, hence status 0.
  RunResult full = runMerkasto({{"MOX.DAT", sampleDatabase(25, 3).bytes()}}, "0");
  EXPECT_EQ(full.output, crlf(menuScreen('0')));
  EXPECT_EQ(full.status, 0);

  // The count alone decides: the records that follow are never read.
  for (const std::string& bytes : {sampleDatabase(26, 3).bytes(), int16Bytes(26)}) {
    RunResult run = runMerkasto({{"MOX.DAT", bytes}}, "0");
    EXPECT_EQ(run.output,
              crlf(LOADING_LINE + "\n Liczba spolek w pliku MOX.DAT wynosi   26"
                                  "\n Maksymalna dopuszczalna liczba dla tej wersji programu"
                                  "\n nie moze przekroczyc 25"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.files.size(), 1u);
  }
}

TEST(LoadDatabase, ReusedTablesHoldNothingOutsideTheNewWindows) {
  // Fills the tables to the last session first, so that anything the later, shorter loads fail to
  // clear is still there to be found.
  ASSERT_EQ(parse(sampleDatabase(3, MAX_SESSIONS).bytes()).damage, DatabaseDamage::none);
  // Values set by hand, not by a load, have to vanish as well.
  db.priceTable[1][INCOMING_ROW] = 7.0f;
  db.noteCodeTable[2][INCOMING_ROW] = 3;
  MoxFile later = sampleDatabase(3, 4);
  // Sessions 3 and 4 fill rows 2 and 3, so rows 0 and 1 of this company must be blank although the
  // newest session is 4.
  later.companies[2].firstSession = 3;
  later.companies[2].sessionSpan = 2;
  for (const MoxFile& file : {sampleDatabase(3, 0), later}) {
    ASSERT_EQ(parse(file.bytes()).damage, DatabaseDamage::none);
    for (int c = 0; c < 3; ++c) {
      const int first = file.companies[c].firstSession - 1;
      for (int row = 0; row < TABLE_ROWS; ++row) {
        // Skips the rows inside the window. Its upper end is the session count because windows end
        // at the newest session; with no sessions nothing is skipped and the whole table must be
        // zero.
        if (row >= first && row < static_cast<int>(file.sessions.size())) continue;
        SCOPED_TRACE(testing::Message() << "company " << c << " row " << row);
        ASSERT_EQ(db.priceTable[c][row], 0.0f);
        ASSERT_EQ(db.secondTable[c][row], 0.0f);
        ASSERT_EQ(db.noteCodeTable[c][row], 0);
        ASSERT_EQ(db.noteNumberTable[c][row], 0);
      }
    }
    EXPECT_EQ(db.wigTable[static_cast<int>(file.sessions.size())], 0.0f);
  }
}

TEST(LoadDatabase, AnEmptyDatabaseLoads) {
  MoxFile file = sampleDatabase(3, 0);
  ASSERT_EQ(parse(file.bytes()).damage, DatabaseDamage::none);
  EXPECT_EQ(db.sessionCount, 0);
  // With no sessions the window is empty: first session 1 and span 0 end at 1 + 0 - 1 = 0, which
  // equals the session count and so passes the window rule.
  EXPECT_EQ(db.companies[2].firstSession, 1);
  RunResult run = runMerkasto({{"MOX.DAT", file.bytes()}}, "0");
  EXPECT_EQ(run.output, crlf(menuScreen('0')));
}

}  // namespace
