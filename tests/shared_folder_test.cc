// Runs that share a folder: one at a time, whatever holds the lock, and the names two databases
// there share. Each runs under a time limit, so a hang fails it instead of stalling the suite.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "platform/files.h"
#include "screens.h"
#include "sharing_fixtures.h"

namespace {

using namespace std::chrono_literals;

TEST(OneRunAtATime, ARunHeldAtTheMenuMakesTheNextWaitAndBothImportsAreKept) {
  TempDir dir;
  dir.write({{"MOX.DAT", builtDatabase(ONE_COMPANY)},
             {"A.TXT", page("12.03.97")},
             {"B.TXT", page("13.03.97")}});
  Process first(dir, MERKASTO_BINARY);
  ASSERT_TRUE(first.waitForOutput("wybierz opcje : ")) << first.output();
  Process second(dir, MERKASTO_BINARY);
  second.feed("2B.TXT\n");
  ASSERT_TRUE(second.waitForOutput("czekam")) << second.output();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(second.output(), crlf(FOLDER_WAITING)) << "the waiting run went on";
  EXPECT_FALSE(dir.exists("MOX.OLD"));

  first.feed("2A.TXT\n");
  EXPECT_EQ(first.finish(), 0);
  EXPECT_EQ(second.finish(), 0);
  EXPECT_TRUE(endsWith(first.output(), crlf(SAVED))) << first.output();
  EXPECT_TRUE(endsWith(second.output(), crlf(SAVED))) << second.output();
  EXPECT_EQ(second.output().find(crlf(FOLDER_WAITING)), 0u) << "said once, first";
  EXPECT_EQ(second.output().find("czekam", crlf(FOLDER_WAITING).size()), std::string::npos);

  const std::string final = dir.read("MOX.DAT");
  EXPECT_TRUE(contains(final, "12.03.97") && contains(final, "13.03.97"));
  // The waiting run may save as soon as the first one ends, so the state between the two saves
  // is made again alone: the first import into the starting database.
  RunResult alone = runMerkasto(
      {{"MOX.DAT", builtDatabase(ONE_COMPANY)}, {"A.TXT", page("12.03.97")}}, "2A.TXT\n");
  ASSERT_EQ(alone.status, 0) << alone.output;
  EXPECT_EQ(dir.read("MOX.OLD"), alone.files["MOX.DAT"])
      << "the backup is the state before the second save";
}

TEST(OneRunAtATime, PairsStartedTogetherKeepEveryImport) {
  const std::string start = builtDatabase(ONE_COMPANY);
  for (int pair = 0; pair < 100; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    TempDir dir;
    dir.write({{"MOX.DAT", start}, {"A.TXT", page("12.03.97")}, {"B.TXT", page("13.03.97")}});
    Process first(dir, MERKASTO_BINARY), second(dir, MERKASTO_BINARY);
    // Neither has its choice until one of them waits for the other, which holds the folder from
    // its start: so the two really run at once, whichever of them won the folder.
    auto waiting = [&] { return occurrences(first.output() + second.output(), "czekam"); };
    for (int tries = 0; tries < 1000 && waiting() == 0; ++tries) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(waiting(), 1) << "the runs did not overlap:\n" << first.output() << second.output();
    first.feed("2A.TXT\n");
    second.feed("2B.TXT\n");
    ASSERT_EQ(first.finish(), 0) << first.output();
    ASSERT_EQ(second.finish(), 0) << second.output();
    ASSERT_TRUE(endsWith(first.output(), crlf(SAVED)));
    ASSERT_TRUE(endsWith(second.output(), crlf(SAVED)));
    const std::string final = dir.read("MOX.DAT"), backup = dir.read("MOX.OLD");
    ASSERT_TRUE(contains(final, "12.03.97") && contains(final, "13.03.97"));
    ASSERT_NE(backup, final);
    ASSERT_NE(backup, start) << "the backup is the state after the first save";
    ASSERT_FALSE(dir.exists("MOX.NEW"));
    ASSERT_EQ(waiting(), 1) << "one run waited, and said so once";
  }
}

// The Windows build (under Wine, or on a machine sharing the folder) locks the first byte of
// MOX.LCK, which the host sees as a process's record lock: both programs wait for it, and each
// split is made on the database the one before saved.
TEST(OneRunAtATime, BothProgramsWaitForTheRecordLockTheWindowsBuildTakes) {
  TempDir dir;
  dir.write("MOX.DAT", builtDatabase(ONE_COMPANY));
  int held = open((dir.path() + "/MOX.LCK").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(held, 0);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_len = 1;
  ASSERT_EQ(fcntl(held, F_SETLK, &range), 0);
  Process program(dir, MERKASTO_BINARY);
  program.feed("3101\n1\n2\n");
  Process tool(dir, MOXDB_BINARY, false, {"split", "ALFA", "1", "2"});
  ASSERT_TRUE(program.waitForOutput("czekam")) << program.output();
  ASSERT_TRUE(tool.waitForOutput("czekam")) << tool.output();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(program.output(), crlf(FOLDER_WAITING)) << "the program went on";
  EXPECT_EQ(tool.output(), MOXDB_WAITING) << "moxdb went on";
  EXPECT_FALSE(dir.exists("MOX.OLD"));

  close(held);
  EXPECT_EQ(program.finish(), 0) << program.output();
  EXPECT_EQ(tool.finish(), 0) << tool.output();
  EXPECT_TRUE(endsWith(program.output(), crlf(SAVED))) << program.output();
  EXPECT_EQ(dir.read("MOX.DAT"),
            builtDatabase("company 101 code \"ALFA\" name \"Alfa\" first 1 span 1\n"
                          "session 1 label \"11.03.97\" wig 1\n"
                          "quote ALFA 0.25 - 0 1\n"))
      << "one of the splits was lost";
}

// What is no regular file under the lock file's name is refused at once, never waited on.
TEST(OneRunAtATime, ALockFileThatIsNoRegularFileIsRefusedAtOnce) {
  for (Kind kind : {Kind::directory, Kind::fifo, Kind::linkElsewhere, Kind::dangling}) {
    SCOPED_TRACE(kindName(kind));
    TempDir dir, outside;
    dir.write("MOX.DAT", builtDatabase(ONE_COMPANY));
    ASSERT_EQ(plant(dir, outside, "MOX.LCK", kind), "");
    const auto started = std::chrono::steady_clock::now();
    RunResult program = runIn(dir, "3101\n1\n2\n", limited());
    EXPECT_EQ(program.status, 1);
    EXPECT_TRUE(endsWith(program.output, crlf(CANNOT_OPEN_DATABASE))) << program.output;
    RunResult tool = runMoxdb(dir, {"split", "ALFA", "1", "2"}, limited());
    EXPECT_EQ(tool.status, 1);
    EXPECT_TRUE(contains(tool.output, "nie moge zablokowac katalogu bazy")) << tool.output;
    // A guard, far above any run: a wait would last to the limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_EQ(dir.read("MOX.DAT"), builtDatabase(ONE_COMPANY));
    EXPECT_FALSE(dir.exists("MOX.OLD"));
  }
}

// A database named without the .DAT extension keeps NAME.NEW and NAME.OLD, which are also
// NAME.DAT's: beside NAME.DAT every change of it is refused, and NAME.DAT keeps its backup.
TEST(DatabaseNames, ANameWhoseBackupIsAnotherDatabasesIsRefused) {
  const std::string other = builtDatabase(ONE_COMPANY);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"split", "--db", "MOX", "ALFA", "1", "2"},
        std::vector<std::string>{"build", "--force", "MOX.txt", "MOX"}}) {
    SCOPED_TRACE(arguments[0]);
    TempDir dir;
    dir.write({{"MOX", other},
               {"MOX.DAT", other},
               {"MOX.OLD", "MOX.DAT's backup"},
               {"MOX.txt", "company 101 code \"ALFA\" name \"Alfa\" span 0\n"}});
    const FileMap before = dir.files();
    RunResult refused = runMoxdb(dir, arguments, limited());
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(contains(refused.output, "wspolne z baza MOX.DAT")) << refused.output;
    EXPECT_TRUE(dir.files() == before);

    ASSERT_TRUE(removeFile((dir.path() + "/MOX.DAT").c_str()));
    RunResult alone = runMoxdb(dir, arguments, limited());
    EXPECT_EQ(alone.status, 0) << alone.output;
    EXPECT_EQ(dir.read("MOX.OLD"), other) << "without MOX.DAT the name is MOX's own";
  }
}

}  // namespace
