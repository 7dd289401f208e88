// Writing MOX.NEW and rotating the three database files: byte-exact round trips, the window
// moves of an import, and every failure that must leave MOX.DAT and MOX.OLD as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database/format.h"
#include "harness.h"
#include "mox_builder.h"
#include "platform/files.h"
#include "screens.h"
#include "shell/database_run.h"

namespace {

// Shared by the serializer tests: parseInto loads it, a test may then move the window and fill the
// incoming row by hand, and serialized writes it out. Each of those tests parses first, because
// whatever the previous case left is still here.
QuoteDatabase db;
// Sized for the largest database the format allows, so one buffer serves each case. serialized
// copies its result out, so the next call may overwrite it.
uint8_t written[MAX_DATABASE_BYTES];

// The string is built from a pointer and the returned size, not as a C string, because the bytes
// hold zeros and would otherwise be cut at the first one.
std::string serialized(const QuoteDatabase& from) {
  size_t size = serializeDatabase(from, written);
  return std::string(reinterpret_cast<const char*>(written), size);
}

// A failed ASSERT leaves only this helper, not the calling test: the failure is recorded, but the
// caller goes on with whatever db holds then.
void parseInto(const MoxFile& file) {
  std::string bytes = file.bytes();
  ASSERT_EQ(parseDatabase(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), db).damage,
            DatabaseDamage::none);
}

// Splits company 101 at its first stored session, so that a ratio of 1 changes nothing.
std::string splitInput(const MoxFile& file, int ratio) {
  // The leading 3 is the menu choice, read as a single key, so the company number follows it with
  // no line break. The session is typed by its running number, which counts the dropped ones: with
  // 41 dropped and ratio 1 the input is "3101", "42", "1".
  return "3101\n" + std::to_string(file.droppedCount + 1) + "\n" + std::to_string(ratio) + "\n";
}

// Values whose bits a careless copy through arithmetic would change.
constexpr uint32_t SIGNALLING_NAN = 0x7F800001;
// In a NaN the top mantissa bit (bit 22) marks it as quiet. It is clear in this value and in
// 0x7F800001, and loading such a value through some floating-point units sets it, which would show
// up as a changed byte.
constexpr uint32_t NEGATIVE_SIGNALLING_NAN = 0xFFA00000;
constexpr uint32_t QUIET_NAN_WITH_PAYLOAD = 0x7FC12345;

// Three companies over four sessions after 7 dropped ones. Length bytes disagree with their text
// and floats hold unusual bit patterns, so a save that tidies, clamps or recomputes a field it
// should only carry along changes the file.
MoxFile oddBytesDatabase() {
  MoxFile file = sampleDatabase(3, 4, 7);
  // The explicit length 4 is needed: without it the string would end at its leading zero byte and
  // be empty. The length byte below then claims 255 characters, far more than are there.
  file.companies[0].code = std::string("\0A\xA2\xFF", 4);
  file.companies[0].codeLength = 255;
  file.companies[0].nameLength = 0;
  file.companies[0].name = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10);
  // Given as integers so that no float conversion touches them. After the NaNs come an all-ones
  // NaN, negative zero, the smallest subnormal, infinity and one ordinary number.
  file.companies[0].extraFigures = {SIGNALLING_NAN,
                                    NEGATIVE_SIGNALLING_NAN,
                                    QUIET_NAN_WITH_PAYLOAD,
                                    0xFFFFFFFF,
                                    0x80000000,
                                    0x00000001,
                                    0x7F800000,
                                    0x12345678};
  file.companies[1].code = std::string(10, '\0');
  // The opposite mismatch to company 0: a count of 0 over ten stored bytes here, and a count of
  // 200 over a ten-byte name below.
  file.companies[1].codeLength = 0;
  file.companies[1].name = std::string(10, '\xA2');
  file.companies[1].nameLength = 200;
  // Company 1 is never split, so its stored floats must survive as bits.
  const float prices[] = {fromBits(SIGNALLING_NAN), -0.0f, fromBits(0x00000001),
                          fromBits(QUIET_NAN_WITH_PAYLOAD)};
  // 0xFF800000 is negative infinity. Like the -0.0f among the prices, which compares equal to 0,
  // it is there for its bits, so the check has to compare bytes and not float values.
  const float seconds[] = {fromBits(NEGATIVE_SIGNALLING_NAN), fromBits(0xFF800000), 0, 0};
  const uint8_t notes[] = {255, 7, 0, 128};
  const uint8_t noteNumbers[] = {255, 100, 0, 99};
  for (size_t k = 0; k < 4; ++k) {
    file.companies[1].quotes[k].price = prices[k];
    file.companies[1].quotes[k].second = seconds[k];
    file.companies[2].quotes[k].note = notes[k];
    file.companies[2].quotes[k].noteNumber = noteNumbers[k];
  }
  // Ten label bytes with zeros in the middle, again with an explicit length, and a count of 255
  // where the label has room for ten characters.
  file.sessions[0] = {std::string("\xFF\0\x01 xyz\0\0\xA2", 10), fromBits(SIGNALLING_NAN), 255};
  file.sessions[1] = {"", 0, 0};
  file.sessions[2] = {std::string(10, '\x7F'), -0.0f, 10};
  // Eleven is one more than the ten characters a label can hold, the nearest count that is out of
  // range.
  file.sessions[3].labelLength = 11;
  return file;
}

struct RoundTrip {
  const char* name;
  MoxFile file;
};

// Used by both the serializer test and the whole-program split, so each database here needs a
// stored session for company 101: splitInput names its first one.
std::vector<RoundTrip> roundTrips() {
  MoxFile middle = sampleDatabase(3, 7);
  // Session positions count from 1 within the stored window. With 7 sessions, first 5 and span 3
  // cover 5, 6 and 7, so the window ends at the newest session; the quote list is cut to the same
  // three.
  middle.companies[1].firstSession = 5;
  middle.companies[1].sessionSpan = 3;
  middle.companies[1].quotes.resize(3);
  middle.companies[2].firstSession = 8;  // no values at all
  middle.companies[2].sessionSpan = 0;
  return {
      {"one company", sampleDatabase(1, 5)},
      {"a window in the middle", middle},
      {"25 companies over 300 sessions after 41 dropped", sampleDatabase(25, 300, 41)},
      {"odd label, code and name bytes and NaN patterns", oddBytesDatabase()},
  };
}

TEST(SerializeDatabase, WithoutAnImportTheLoadedBytesComeBackUnchanged) {
  std::vector<RoundTrip> cases = roundTrips();
  // Added here and not in roundTrips because a database without sessions has none that splitInput
  // could name.
  cases.push_back({"companies but no sessions", sampleDatabase(4, 0, 3)});
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    parseInto(c.file);
    EXPECT_TRUE(sameBytes(serialized(db), c.file.bytes()));
  }
}

TEST(SaveDatabase, ASplitOfRatioOneRewritesTheDatabaseByteForByte) {
  for (const RoundTrip& c : roundTrips()) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.file.bytes();
    // Runs the whole program, so loading, the split, writing MOX.NEW and the rotation are covered
    // together. Dividing by 1 must leave even the split company's bytes alone.
    RunResult result = runMerkasto({{"MOX.DAT", bytes}}, splitInput(c.file, 1));
    EXPECT_EQ(result.status, 0);
    // Only the end of the output is compared, since the company list printed before the prompts
    // differs from case to case.
    EXPECT_TRUE(result.output.ends_with(
        crlf(SPLIT_COMPANY_PROMPT + SPLIT_SESSION_PROMPT + SPLIT_RATIO_PROMPT + SAVED)))
        << result.output;
    // The complete set of files is compared, so a MOX.NEW left behind fails the test as surely as
    // a changed byte.
    EXPECT_TRUE(result.files == FileMap({{"MOX.DAT", bytes}, {"MOX.OLD", bytes}}))
        << "expected MOX.DAT and MOX.OLD equal to the loaded file, and nothing else";
  }
}

// Import states as closeImport leaves them: the window moved by the imports' own step, the
// incoming row filled, then written out.
TEST(SerializeDatabase, AnImportIntoAFullWindowDropsTheOldestSession) {
  MoxFile before = sampleDatabase(3, MAX_SESSIONS, 5);
  before.companies[1].dropOldest(39);            // values from session 40 on
  before.companies[2].dropOldest(MAX_SESSIONS);  // no values yet
  parseInto(before);

  // Makes room before the incoming row is filled. The order matters: the values below belong to
  // the new session and must not take part in the move.
  advanceWindow(db);
  db.sessionLabels[INCOMING_ROW].bytes = {8, '3', '1', '-', '1', '2', '-', '9', '9', 0, 0};
  db.wigTable[INCOMING_ROW] = 17000.5f;
  for (int c = 0; c < 3; ++c) {
    // Values differ by company and by table (500, 501, 502 against 9000, 9001, 9002), so a swapped
    // row, company or column cannot give the same bytes.
    db.priceTable[c][INCOMING_ROW] = 500.0f + static_cast<float>(c);
    db.noteCodeTable[c][INCOMING_ROW] = static_cast<uint8_t>(c + 1);
    db.noteNumberTable[c][INCOMING_ROW] = static_cast<uint8_t>(c + 40);
    db.secondTable[c][INCOMING_ROW] = 9000.0f + static_cast<float>(c);
  }

  // The expected file comes from the builder's own model of an import, not from the code under
  // test. The asserts below first check that model by hand.
  MoxFile after = before;
  after.appendSession(
      {"31-12-99", 17000.5f},
      {{500.0f, 1, 40, 9000.0f}, {501.0f, 2, 41, 9001.0f}, {502.0f, 3, 42, 9002.0f}});
  ASSERT_EQ(after.droppedCount, 6);
  // From row 0: keeps 1 and 300 and loses its oldest value.
  ASSERT_EQ(after.companies[0].firstSession, 1);
  // From session 40: keeps every value, one row nearer the front.
  ASSERT_EQ(after.companies[1].firstSession, 39);
  // 39 + 262 - 1 = 300: the window grew from 261 values to 262 and still ends at the newest
  // session.
  ASSERT_EQ(after.companies[1].sessionSpan, 262);
  ASSERT_EQ(after.companies[2].firstSession, MAX_SESSIONS);
  ASSERT_EQ(after.companies[2].sessionSpan, 1);

  EXPECT_TRUE(sameBytes(serialized(db), after.bytes()));
}

TEST(SerializeDatabase, AnImportIntoAGrowingWindowAppendsTheIncomingSession) {
  // With 299 sessions stored there is room for one more, so this import has no session to drop.
  MoxFile before = sampleDatabase(2, MAX_SESSIONS - 1, 9);
  MoxCompany& late = before.companies[1];
  late.firstSession = MAX_SESSIONS - 1;  // the newest session only
  late.sessionSpan = 1;
  late.quotes = {{77.0f, 6, 66, 55.0f}};
  parseInto(before);

  advanceWindow(db);
  db.sessionLabels[INCOMING_ROW].bytes = {10, '0', '2', '-', '0', '1', '-', '2', '0', '0', '1'};
  db.wigTable[INCOMING_ROW] = 1.25f;
  db.priceTable[0][INCOMING_ROW] = 3.5f;
  db.noteCodeTable[0][INCOMING_ROW] = 2;
  db.noteNumberTable[0][INCOMING_ROW] = 12;
  db.secondTable[0][INCOMING_ROW] = 4.5f;
  // Company 1 was not in the results file: its incoming row stays 0.

  MoxFile after = before;
  // One quote for two companies: the builder has to supply the zeros for the second, matching its
  // untouched incoming row in db.
  after.appendSession({"02-01-2001", 1.25f}, {{3.5f, 2, 12, 4.5f}});

  EXPECT_TRUE(sameBytes(serialized(db), after.bytes()));
}

TEST(RotateDatabaseFiles, TheLoadedDatabaseBecomesTheBackupUnderASecondName) {
  struct Case {
    const char* name;
    FileMap extra;  // files beside MOX.DAT before the run
  };
  // The 100000-byte leftover is longer than the new database, so a save that overwrote it without
  // removing or truncating it would leave a tail of x bytes.
  const Case cases[] = {
      {"first save, no backup yet", {}},
      {"an earlier backup", {{"MOX.OLD", "an earlier backup"}}},
      {"a longer leftover MOX.NEW", {{"MOX.NEW", std::string(100000, 'x')}}},
  };
  MoxFile file = sampleDatabase(2, 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("MOX.DAT", file.bytes());
    dir.write(c.extra);
    // Taken before the run, because afterwards the same file must be found under MOX.OLD.
    const std::string loaded = fileIdentity(dir.path() + "/MOX.DAT");
    RunResult result = runIn(dir, splitInput(file, 2));
    EXPECT_EQ(result.status, 0);
    MoxFile after = file;
    // A split by 2 at the first stored session halves that one price, for example 100 to 50, and
    // leaves the later sessions alone.
    after.companies[0].quotes[0].price /= 2;
    EXPECT_TRUE(result.files == FileMap({{"MOX.DAT", after.bytes()}, {"MOX.OLD", file.bytes()}}));
    // Linked, not copied: the old file itself is kept, and it was never without a name.
    EXPECT_EQ(fileIdentity(dir.path() + "/MOX.OLD"), loaded);
  }
}

TEST(SaveDatabase, ALeftoverNewFileThatNamesTheDatabaseIsReplacedNotWrittenThrough) {
  MoxFile file = sampleDatabase(2, 6);
  MoxFile after = file;
  after.companies[0].quotes[0].price /= 2;
  // The hard link comes first, so on Windows that case has already been checked when the symbolic
  // one skips the rest.
  for (bool symbolic : {false, true}) {
    SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
    TempDir dir;
    dir.write("MOX.DAT", file.bytes());
    const std::string database = dir.path() + "/MOX.DAT", leftover = dir.path() + "/MOX.NEW";
    if (symbolic && WINDOWS_BUILD) GTEST_SKIP() << "no symbolic links on the Windows build";
    // The symbolic link holds a bare name, resolved in its own folder, while the hard link needs
    // the full path of the existing file.
    ASSERT_TRUE(symbolic ? makeSymbolicLink("MOX.DAT", leftover)
                         : makeHardLink(database, leftover));
    RunResult result = runIn(dir, splitInput(file, 2));
    EXPECT_EQ(result.status, 0);
    // Written through the link, the new data would also be the backup's, and the old data gone.
    EXPECT_TRUE(result.files == FileMap({{"MOX.DAT", after.bytes()}, {"MOX.OLD", file.bytes()}}));
    EXPECT_FALSE(dir.exists("MOX.NEW"));
  }
}

TEST(RotateDatabaseFiles, ASecondRunKeepsThePreviousDatabaseAsTheBackup) {
  MoxFile first = sampleDatabase(2, 6);
  MoxFile second = first;
  second.companies[0].quotes[0].price /= 2;
  MoxFile third = second;
  third.companies[0].quotes[0].price /= 2;
  TempDir dir;
  dir.write("MOX.DAT", first.bytes());

  ASSERT_EQ(runIn(dir, splitInput(first, 2)).status, 0);
  // The same input works again, because a split does not change the session numbers. A price of
  // 100 becomes 50, then 25, and the backup must hold the 50.
  RunResult result = runIn(dir, splitInput(first, 2));
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.files == FileMap({{"MOX.DAT", third.bytes()}, {"MOX.OLD", second.bytes()}}));
}

TEST(SaveDatabase, AFailedWriteLeavesTheDatabaseAndItsBackupAsTheyWere) {
  SKIP_ON_WINDOWS("no file size limit for a child process");
  MoxFile file = sampleDatabase(1, MAX_SESSIONS);
  const std::string bytes = file.bytes();
  const FileMap before{{"MOX.DAT", bytes}, {"MOX.OLD", "the backup of an earlier run"}};
  // A small part of the file fits, or all but its last byte.
  const long limits[] = {1024, static_cast<long>(bytes.size()) - 1};
  for (long limit : limits) {
    SCOPED_TRACE(limit);
    TempDir dir;
    dir.write(before);
    RunOptions options;
    options.fileSizeLimit = limit;
    RunResult result = runIn(dir, splitInput(file, 1), options);
    EXPECT_EQ(result.status, 1);
    // The output is compared whole, so the failure message must follow the prompts directly, with
    // no SAVED before or after it.
    EXPECT_EQ(result.output,
              crlf(menuScreen('3') + "\n\n101 : C01          " + SPLIT_COMPANY_PROMPT +
                   SPLIT_SESSION_PROMPT + SPLIT_RATIO_PROMPT + NEW_NOT_WRITTEN));
    EXPECT_TRUE(result.files == before) << "MOX.DAT or MOX.OLD changed, or MOX.NEW was left";
  }
}

TEST(SaveDatabase, AnUncreatableNewFileIsReportedAndNothingRotates) {
  MoxFile file = sampleDatabase(2, 3);
  const FileMap before{{"MOX.DAT", file.bytes()}, {"MOX.OLD", "the backup of an earlier run"}};
  TempDir dir;
  dir.write(before);
  // A directory under that name can be neither unlinked nor opened for writing. The file map
  // leaves directories out, so the comparison at the end still expects exactly the two files.
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/MOX.NEW"));
  RunResult result = runIn(dir, splitInput(file, 1));
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.output.ends_with(
      crlf(SPLIT_COMPANY_PROMPT + SPLIT_SESSION_PROMPT + SPLIT_RATIO_PROMPT + CANNOT_CREATE_NEW)))
      << result.output;
  EXPECT_TRUE(result.files == before);
}

TEST(RotateDatabaseFiles, WithoutABackupTheDatabaseIsNotReplaced) {
  MoxFile file = sampleDatabase(2, 6);
  MoxFile after = file;
  after.companies[0].quotes[0].price /= 2;
  TempDir dir;
  dir.write("MOX.DAT", file.bytes());
  // A backup name that can neither be removed nor linked to.
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/MOX.OLD"));
  // The file inside makes the directory non-empty, so even a call that removes empty directories
  // would fail on it.
  dir.write("MOX.OLD/keep", "x");
  RunResult result = runIn(dir, splitInput(file, 2));
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.output.ends_with(
      crlf(SPLIT_COMPANY_PROMPT + SPLIT_SESSION_PROMPT + SPLIT_RATIO_PROMPT + CANNOT_RENAME_NEW)))
      << result.output;
  // The finished new database stays under MOX.NEW, so the user's change is not lost although
  // MOX.DAT was not replaced.
  EXPECT_TRUE(result.files == FileMap({{"MOX.DAT", file.bytes()}, {"MOX.NEW", after.bytes()}}));
}

// MOX.DAT cannot stop being a loaded file during a run, so the failed rename is driven in-process:
// a directory that cannot be replaced stands where the database would be.
TEST(RotateDatabaseFilesDeathTest, ANewFileThatCannotBecomeTheDatabaseStaysInPlace) {
  SKIP_ON_WINDOWS(
      "a death test reruns the test in a new process, with temporary folders of its own; "
      "windows_test fails the replace with a read-only MOX.DAT instead");
  TempDir dir;
  // The captured output goes to a folder of its own, so that it does not appear beside the
  // database files.
  TempDir io;
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/MOX.DAT"));
  dir.write("MOX.DAT/kept", "x");
  dir.write("MOX.NEW", "the new database");
  const std::string output = io.path() + "/stdout";
  // The block runs in a child process, so the redirected output and changed folder do not reach
  // the other tests. Code 99 marks a failed setup and 0 a rotation that returned; only the
  // program's own exit with 1 passes.
  EXPECT_EXIT(
      {
        int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || chdir(dir.path().c_str()) != 0) _exit(99);
        rotateDatabaseFiles();
        _exit(0);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(io.read("stdout"), crlf(CANNOT_RENAME_NEW));
  EXPECT_EQ(dir.read("MOX.NEW"), "the new database");
  EXPECT_EQ(dir.read("MOX.DAT/kept"), "x");
}

// Where the backup cannot be a second name (another file system), it is a copy.
TEST(LinkOrCopyFile, AcrossFileSystemsTheBackupIsACopy) {
  SKIP_ON_WINDOWS("a second file system is found as /dev/shm");
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
  TempDir otherDir("/dev/shm");
  const std::string other = otherDir.path();
  TempDir dir;
  struct stat here, there;
  // Equal device numbers mean that a hard link would succeed, and then the copying path would not
  // run at all.
  if (stat(dir.path().c_str(), &here) != 0 || stat(other.c_str(), &there) != 0 ||
      here.st_dev == there.st_dev)
    GTEST_SKIP() << "the temporary directory and /dev/shm share a file system";
  const std::string bytes = sampleDatabase(3, 40).bytes();
  dir.write("MOX.DAT", bytes);
  const std::string from = dir.path() + "/MOX.DAT";
  const std::string to = other + "/MOX.OLD";

  // The result is true for a copy as well as for a link, so only the differing file identities
  // checked below show which of the two was made.
  bool linked = linkOrCopyFile(from.c_str(), to.c_str());
  std::string copy;
  if (FILE* in = std::fopen(to.c_str(), "rb")) {
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) copy.append(chunk, got);
    std::fclose(in);
  }
  const std::string copied = fileIdentity(to);

  EXPECT_TRUE(linked);
  EXPECT_TRUE(copy == bytes);
  EXPECT_NE(copied, fileIdentity(from));
  EXPECT_TRUE(dir.read("MOX.DAT") == bytes);
}

}  // namespace
