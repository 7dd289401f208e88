// What a careless or hostile user can put under the names both programs use: links, directories,
// FIFOs, devices, closed descriptors, NUL bytes, a full session counter; each under a time limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "platform/files.h"
#include "screens.h"
#include "sharing_fixtures.h"

namespace {

using namespace std::chrono_literals;

// Every entry of a folder with its kind and contents, links by their target.
std::map<std::string, std::string> snapshot(const std::string& folder,
                                            const std::vector<std::string>& names) {
  // Names that are missing get no entry, so a file created or removed between two snapshots makes
  // the maps differ. A file under a name outside the list goes unnoticed.
  std::map<std::string, std::string> entries;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat info;
    // lstat describes a link itself; stat would follow it and report the kind of its target.
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) {
      char target[4096];
      // readlink writes no closing NUL and returns -1 on failure, so the text is cut by the
      // returned length, and a failure leaves "link " with nothing after it.
      ssize_t length = readlink(path.c_str(), target, sizeof target);
      entries[name] = "link " + std::string(target, length > 0 ? static_cast<size_t>(length) : 0);
    } else if (S_ISREG(info.st_mode)) {
      // Contents are read for regular files alone: opening a FIFO with no writer would block, and
      // /dev/zero has no end.
      entries[name] = "file " + readFile(path);
    } else {
      // For these the kind alone is compared. "device" takes whatever is left, sockets included.
      entries[name] = S_ISDIR(info.st_mode)    ? "directory"
                      : S_ISFIFO(info.st_mode) ? "fifo"
                                               : "device";
    }
  }
  return entries;
}

// ---- Files of every kind under each name ----

// A row's name in the test's: "link to MOX.DAT" is LinkToMOXDAT.
std::string rowName(const std::string& words) {
  // gtest accepts no spaces or dots in the name of a parameterised test, so letters and digits are
  // kept and the rest is dropped.
  std::string name;
  bool start = true;
  for (char ch : words) {
    if (std::isalnum(static_cast<unsigned char>(ch)))
      name += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
    // A space alone starts a new word. The dot of "MOX.DAT" is dropped without raising the letter
    // after it, so "a.b c" becomes "AbC".
    start = ch == ' ';
  }
  return name;
}

// gtest needs names unique within a suite, so this relies on kindName giving each kind its own
// words.
std::string kindRowName(const testing::TestParamInfo<Kind>& row) {
  return rowName(kindName(row.param));
}

// The database, its new file, its backup and the page to import: the names a save works with, and
// so the ones compared before and after a run.
const std::vector<std::string> NAMES = {"MOX.DAT", "MOX.NEW", "MOX.OLD", "A.TXT"};
const std::vector<Kind> ALL_KINDS = {Kind::linkToDatabase, Kind::linkToNew, Kind::linkToBackup,
                                     Kind::linkElsewhere,  Kind::dangling,  Kind::directory,
                                     Kind::fifo,           Kind::device};

// The setting of one row: `dir` is the folder the program runs in, `outside` holds a file that a
// planted link may lead to. A test must look at `unmade` first, since the rest means nothing when
// planting failed.
struct Planted {
  TempDir dir, outside;
  std::string start = builtDatabase(ONE_COMPANY);
  std::string unmade;  // why the file could not be planted; empty when it was
  Planted(const std::string& name, Kind kind, bool withDatabase) {
    // Deliberately no database, and compared after each run: any write through a link shows as a
    // change in this text.
    outside.write("MOX.DAT", "outside, not a database");
    // Left out when MOX.DAT is itself the name to plant, so that the name is still free for
    // plant().
    if (withDatabase) dir.write("MOX.DAT", start);
    dir.write("A.TXT", page("12.03.97"));
    unmade = plant(dir, outside, name, kind);
  }
};

class ADatabase : public testing::TestWithParam<Kind> {};

// The output must equal the message, not merely end with it, so the refusal has to come before any
// prompt is printed.
TEST_P(ADatabase, IsRefusedBeforeAnythingIsWritten) {
  const Kind kind = GetParam();
  Planted planted("MOX.DAT", kind, false);
  if (!planted.unmade.empty()) GTEST_SKIP() << planted.unmade;
  // These two links get a real database as their target. The run could open and read it, so a
  // refusal can come only from MOX.DAT being a link, not from missing or bad contents.
  if (kind == Kind::linkToBackup || kind == Kind::linkToNew)
    planted.dir.write(kind == Kind::linkToBackup ? "MOX.OLD" : "MOX.NEW", planted.start);
  // Taken after the link's target is written, so that file belongs to the expected state.
  const auto before = snapshot(planted.dir.path(), NAMES);
  // The 2 is the menu choice and the rest of the line is the file name typed for it.
  RunResult result = runIn(planted.dir, "2A.TXT\n", limited());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, crlf(CANNOT_OPEN_DATABASE));
  // Equality also proves that no MOX.NEW or MOX.OLD appeared and that a planted link still has the
  // same target.
  EXPECT_EQ(snapshot(planted.dir.path(), NAMES), before);
  EXPECT_EQ(planted.outside.read("MOX.DAT"), "outside, not a database");
}

// Each kind a row of its own, so a kind this user cannot make skips alone; a link to MOX.DAT is
// the database itself.
INSTANTIATE_TEST_SUITE_P(FileKinds, ADatabase,
                         testing::Values(Kind::linkToNew, Kind::linkToBackup, Kind::linkElsewhere,
                                         Kind::dangling, Kind::directory, Kind::fifo, Kind::device),
                         kindRowName);

struct Leftover {
  const char* name;  // MOX.NEW or MOX.OLD
  Kind kind;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Leftover.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Leftover& row, std::ostream* out) {
  *out << row.name << " as a " << kindName(row.kind);
}

// Two names by eight kinds, less the two links to themselves: 14 rows.
std::vector<Leftover> leftovers() {
  std::vector<Leftover> rows;
  for (const char* name : {"MOX.NEW", "MOX.OLD"}) {
    for (Kind kind : ALL_KINDS) {
      // The name is made a std::string because == on two const char* would compare addresses, not
      // text.
      if ((kind == Kind::linkToNew && std::string(name) == "MOX.NEW") ||
          (kind == Kind::linkToBackup && std::string(name) == "MOX.OLD"))
        continue;  // a link to itself: the same as a dangling one
      rows.push_back({name, kind});
    }
  }
  return rows;
}

class ALeftover : public testing::TestWithParam<Leftover> {};

// A leftover new file or backup of any kind is removed, never written through, and the save
// goes on; a directory cannot be removed, so the save stops there with the existing message.
TEST_P(ALeftover, IsReplacedAndNothingOutsideIsTouched) {
  const char* name = GetParam().name;
  const Kind kind = GetParam().kind;
  // A regular MOX.DAT is in place here, so the database opens and the planted file is met only
  // during the save.
  Planted planted(name, kind, true);
  if (!planted.unmade.empty()) GTEST_SKIP() << planted.unmade;
  RunResult result = runIn(planted.dir, "2A.TXT\n", limited());
  // Checked ahead of the directory branch, so that it holds for the rows that fail as well as for
  // those that save.
  EXPECT_EQ(planted.outside.read("MOX.DAT"), "outside, not a database");
  struct stat info;
  // lstat again: a MOX.DAT that had become a link to a good database must not pass.
  ASSERT_EQ(lstat((planted.dir.path() + "/MOX.DAT").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  if (kind == Kind::directory) {
    EXPECT_EQ(result.status, 1);
    // The message tells which step stopped. A directory at MOX.NEW blocks creating the new file;
    // one at MOX.OLD is met later, when the old database is to become the backup. In both cases
    // MOX.DAT must still hold its starting bytes.
    const bool isNew = std::string(name) == "MOX.NEW";
    EXPECT_TRUE(endsWith(result.output, crlf(isNew ? CANNOT_CREATE_NEW : CANNOT_RENAME_NEW)))
        << result.output;
    EXPECT_EQ(planted.dir.read("MOX.DAT"), planted.start);
    return;
  }
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(endsWith(result.output, crlf(SAVED))) << result.output;
  EXPECT_TRUE(contains(planted.dir.read("MOX.DAT"), "12.03.97"));
  // The backup must be a file of its own with the old bytes. For a link planted at MOX.OLD this
  // shows that the link was replaced, not followed.
  ASSERT_EQ(lstat((planted.dir.path() + "/MOX.OLD").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(planted.dir.read("MOX.OLD"), planted.start);
  EXPECT_FALSE(planted.dir.exists("MOX.NEW"));
}

INSTANTIATE_TEST_SUITE_P(FileKinds, ALeftover, testing::ValuesIn(leftovers()),
                         [](const testing::TestParamInfo<Leftover>& row) {
                           // Both parts are needed for a unique name, since nearly every kind
                           // occurs under both MOX.NEW and MOX.OLD.
                           return rowName(row.param.name) + "As" +
                                  rowName(kindName(row.param.kind));
                         });

// Typed names of files that are no regular file: refused at once with the cannot-open message,
// never read forever or waited on.
TEST(FileKinds, ResultsPortfolioAndExportNamesThatAreNoRegularFileAreRefused) {
  // Three choices by seven names, 21 runs. /dev/zero and /dev/urandom never end, /dev/null ends at
  // once, and opening a FIFO to read waits for a writer; ZEROLINK hides an endless device behind
  // an ordinary name.
  struct Choice {
    const char* what;
    std::string input;  // the name follows
    std::string message;
  };
  const Choice choices[] = {{"results file", "2", "\n\n Nie moge otworzyc pliku "},
                            {"portfolio", "5", "\a\n\n Nie moge otworzyc pliku "},
                            {"export", "4", "\n\n Nie moge otworzyc pliku "}};
  const char* names[] = {"/dev/zero", "/dev/urandom", "/dev/null", "FIFO",
                         "DIR",       "DANGLING",     "ZEROLINK"};
  for (const Choice& choice : choices) {
    for (const char* name : names) {
      SCOPED_TRACE(std::string(choice.what) + " " + name);
      // New folders for each pair, because the export through DANGLING creates a file in
      // `outside`.
      TempDir dir, outside;
      dir.write("MOX.DAT", builtDatabase(ONE_COMPANY));
      ASSERT_EQ(mkfifo((dir.path() + "/FIFO").c_str(), 0644), 0);
      ASSERT_EQ(mkdir((dir.path() + "/DIR").c_str(), 0755), 0);
      ASSERT_EQ(symlink((outside.path() + "/none").c_str(), (dir.path() + "/DANGLING").c_str()), 0);
      ASSERT_EQ(symlink("/dev/zero", (dir.path() + "/ZEROLINK").c_str()), 0);
      // The 1 answers the question the export asks after the name. The other two choices are
      // refused at the name and do not need it.
      RunResult result = runIn(dir, choice.input + name + "\n1\n", limited());
      // The export opens its file to write, so a missing target can be created. The other choices
      // read, and for them the same link leads to nothing.
      const bool exportCreates = choice.input == "4" && std::string(name) == "DANGLING";
      if (exportCreates) {
        // A dangling link names a new file, as it always did: the table is written there.
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_TRUE(contains(outside.read("none"), "\tWIG"));
        continue;
      }
      EXPECT_EQ(result.status, 1) << result.output;
      EXPECT_TRUE(endsWith(result.output, crlf(choice.message + name + " \n"))) << result.output;
      // No backup means that no save was begun.
      EXPECT_FALSE(dir.exists("MOX.OLD"));
    }
  }
}

TEST(FileKinds, APortfolioFileOfAnotherKindIsPassedOverForTheTypedName) {
  TempDir dir;
  dir.write({{"MOX.DAT", builtDatabase(ONE_COMPANY)}, {"P.PFL", "ALFA 10\r\n"}});
  // The portfolio's default name is a FIFO without a writer: a run that opened it to read would
  // hang until the time limit. The prompt in the output shows that the program asked for a name
  // instead.
  ASSERT_EQ(mkfifo((dir.path() + "/MERKASTO.PFL").c_str(), 0644), 0);
  RunResult result = runIn(dir, "5P.PFL\n", limited());
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(contains(result.output, "Podaj nazwe pliku z opisem portfela akcji : "));
}

// ---- The new file cannot be redirected ----

// The new file, and the copy that stands in for the backup's link where links fail: a link
// planted right after the old name is removed makes the step fail, and the file it leads to is
// untouched.
TEST(PlantedLink, ALinkPlantedBetweenTheRemovalAndTheCreationIsNeverWrittenThrough) {
  // `newFileLeft` follows from how far the save got. In the first row MOX.NEW could not be
  // created; in the second it was already written when the backup step failed, so it stays beside
  // the untouched MOX.DAT.
  struct Case {
    const char* removal;
    bool links;
    std::string message;
    bool newFileLeft;
  } cases[] = {{"unlink MOX.NEW 1", true, CANNOT_CREATE_NEW, false},
               {"unlink MOX.OLD 1", false, CANNOT_RENAME_NEW, true}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.removal);
    TempDir dir, outside;
    const std::string start = builtDatabase(ONE_COMPANY);
    dir.write({{"MOX.DAT", start}, {"A.TXT", page("12.03.97")}});
    outside.write("victim", "precious");
    RunOptions options = limited();
    // This assignment replaces the whole list, so whatever else goes into the environment has to
    // be added after it.
    options.environment = {std::string("MERKASTO_FAULT_AT=") + test.removal,
                           "MERKASTO_FAULT_ACTION=plant",
                           "MERKASTO_FAULT_PLANT=" + outside.path() + "/victim"};
    // With links failing the backup is made by copying, which creates MOX.OLD as a new file. That
    // creation is the step the second row attacks.
    if (!test.links) options.environment.push_back("MERKASTO_FAULT_NO_LINKS=1");
    preloadFaultShim(options);
    RunResult result = runIn(dir, "2A.TXT\n", options);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(endsWith(result.output, crlf(test.message))) << result.output;
    EXPECT_EQ(outside.read("victim"), "precious");
    EXPECT_EQ(dir.read("MOX.DAT"), start);
    EXPECT_EQ(result.files.count("MOX.NEW"), test.newFileLeft ? 1u : 0u);  // the new database
  }
}

// ---- Modes, descriptors, names, counters ----

mode_t modeOf(const std::string& path) {
  // stat follows links, and the mask drops the file type bits. A missing file gives 0, which
  // differs from every mode expected below, so it fails the comparison.
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A backup made as a hard link shares the old file's mode by itself, but a copy and the new
// database are new files whose mode must be carried over. Hence both ways are run.
TEST(Permissions, TheNewDatabaseAndItsBackupKeepTheOldMode) {
  for (bool links : {true, false}) {
    // 0664 tells most: under the common umask 022 a file merely created with that mode would end
    // as 0644. 0600 catches a mode made wider.
    for (mode_t mode : {0600, 0640, 0664}) {
      // The trace shows the mode in decimal: 0600 reads as 384.
      SCOPED_TRACE(std::to_string(mode) + (links ? " linked" : " copied"));
      TempDir dir;
      dir.write({{"MOX.DAT", builtDatabase(ONE_COMPANY)}, {"A.TXT", page("12.03.97")}});
      ASSERT_EQ(chmod((dir.path() + "/MOX.DAT").c_str(), mode), 0);
      RunOptions options = limited();
      if (!links) {
        options.environment = {"MERKASTO_FAULT_NO_LINKS=1"};
        preloadFaultShim(options);
      }
      RunResult result = runIn(dir, "2A.TXT\n", options);
      ASSERT_EQ(result.status, 0) << result.output;
      EXPECT_EQ(modeOf(dir.path() + "/MOX.DAT"), mode);
      EXPECT_EQ(modeOf(dir.path() + "/MOX.OLD"), mode);
    }
  }
}

// 0666 less 002 is 0664, and 0666 less 077 is 0600.
TEST(Permissions, ABuiltDatabaseGetsTheUsualModeLessTheUmask) {
  for (mode_t mask : {002, 077}) {
    TempDir dir;
    dir.write("db.txt", ONE_COMPANY);
    // The umask belongs to the whole process and is inherited by the child. It is put back
    // straight after the run, before an ASSERT can leave the test.
    mode_t old = umask(mask);
    RunResult result = runMoxdb(dir, {"build", "db.txt", "NEW.DAT"}, limited());
    umask(old);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(modeOf(dir.path() + "/NEW.DAT"), 0666 & ~mask);
  }
}

// POSIX gives a newly opened file the lowest free descriptor. With descriptor 1 closed, the export
// could become standard output and receive every prompt.
TEST(Descriptors, WithStandardOutputClosedNothingIsWrittenIntoTheExport) {
  TempDir dir;
  dir.write("MOX.DAT", builtDatabase(ONE_COMPANY));
  Process run(dir, MERKASTO_BINARY, true);
  // Answered one at a time, so the prompt between is written out before the next answer.
  run.feed("4OUT.TXT\n", false);
  std::this_thread::sleep_for(200ms);
  run.feed("1\n");
  EXPECT_EQ(run.finish(), 0);
  EXPECT_EQ(dir.read("OUT.TXT").substr(0, 5), "\tWIG\t") << "prompts written into the table";
  EXPECT_FALSE(contains(dir.read("OUT.TXT"), "Podaj"));
  EXPECT_EQ(run.output(), "");
}

TEST(TypedNames, ANameHoldingANulByteNamesNoFile) {
  TempDir dir;
  dir.write({{"MOX.DAT", builtDatabase(ONE_COMPANY)},
             {"A.TXT", page("12.03.97")},
             {"P.PFL", "ALFA 10\r\n"}});
  // The length is given because a constructor reading up to the first NUL would make this an empty
  // string.
  const std::string cut("\0junk", 5);
  struct Case {
    std::string input;
    std::string message;
  } cases[] = {{"2A.TXT" + cut + "\n", cannotOpen("A.TXT")},
               {"5P.PFL" + cut + "\n", "\a" + cannotOpen("P.PFL")},
               {"4OUT.TXT" + cut + "\n1\n", cannotOpen("OUT.TXT")}};
  // Cut at the NUL, each name would work: A.TXT and P.PFL exist and OUT.TXT could be created. The
  // folder is shared by the three runs, as none of them may change it.
  for (const Case& test : cases) {
    RunResult result = runIn(dir, test.input, limited());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(endsWith(result.output, crlf(test.message))) << result.output;
    EXPECT_FALSE(dir.exists("MOX.OLD"));
    EXPECT_FALSE(dir.exists("OUT.TXT"));
  }
}

// A database text with 300 sessions numbered from dropped + 1. For 32766 they run from 32767 to
// 33066.
std::string fullWindow(int dropped) {
  std::string text = "dropped " + std::to_string(dropped) + "\n" +
                     "company 101 code \"ALFA\" name \"Alfa\" first 1 span 300\n";
  for (int session = 1; session <= 300; ++session)
    text += "session " + std::to_string(dropped + session) + " label \"01.01.97\" wig 1\n" +
            "quote ALFA 1 - 0 1\n";
  return text;
}

TEST(SessionCounter, AnImportThatWouldWrapTheCounterIsRefusedBeforeAnythingIsWritten) {
  // One more session fits: it gets number 33067, which is 32767 dropped plus 300 held, and 32767
  // is the largest signed 16-bit value. The session after it would pass that.
  const std::string last = builtDatabase(fullWindow(32766));
  RunResult fits =
      runMerkasto({{"MOX.DAT", last}, {"A.TXT", page("12.03.97")}}, "2A.TXT\n", limited());
  ASSERT_EQ(fits.status, 0) << fits.output;
  ASSERT_TRUE(contains(fits.files["MOX.DAT"], "12.03.97"));

  // Starts from the database the first run saved, so the limit is reached by a real import. The
  // new date keeps a repeated session from being the cause of the refusal.
  RunResult wraps = runMerkasto({{"MOX.DAT", fits.files["MOX.DAT"]}, {"A.TXT", page("13.03.97")}},
                                "2A.TXT\n", limited());
  EXPECT_EQ(wraps.status, 1);
  EXPECT_TRUE(endsWith(
      wraps.output,
      crlf("\n\n Baza osiagnela najwiekszy numer sesji (33067), nowej sesji nie mozna dopisac \n")))
      << wraps.output;
  // The two files are MOX.DAT and A.TXT; a MOX.NEW or MOX.OLD would raise the count.
  EXPECT_EQ(wraps.files.size(), 2u) << "nothing written";
  EXPECT_EQ(wraps.files["MOX.DAT"], fits.files["MOX.DAT"]);
}

// ---- moxdb ----

TEST(MoxdbInputs, DevicesFifosAndOverlongTextsAreRefusedAtOnce) {
  TempDir dir, elsewhere;
  ASSERT_EQ(mkfifo((dir.path() + "/fifo").c_str(), 0644), 0);
  // Sparse: 1.5 GB of size, no space on the disk; outside the run's folder, which the harness
  // reads back whole.
  const std::string huge = elsewhere.path() + "/huge.txt";
  int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // 1536 MiB is 1610612736 bytes, 96 times the 16777216 that the message names as the limit.
  ASSERT_EQ(ftruncate(fd, 1536L << 20), 0);
  close(fd);
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"check", "/dev/zero"}, "moxdb: nie moge odczytac pliku /dev/zero\n"},
      {{"check", "fifo"}, "moxdb: nie moge odczytac pliku fifo\n"},
      {{"dump", "/dev/urandom"}, "moxdb: nie moge odczytac pliku /dev/urandom\n"},
      {{"build", "/dev/zero", "OUT.DAT"}, "moxdb: nie moge odczytac pliku /dev/zero\n"},
      {{"build", huge, "OUT.DAT"},
       "moxdb: plik " + huge + " jest za duzy (wiecej niz 16777216 bajtow)\n"},
      // A regular file whose first read fails (nothing is mapped at address 0).
      {{"check", "/proc/self/mem"}, "moxdb: blad odczytu pliku /proc/self/mem\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.arguments[0] + " " + test.arguments[1]);
    // The 64 MiB below leave room for a file at the 16 MiB limit but not for the huge one.
    // AddressSanitizer reserves far more address space than that, so its builds run without the
    // limit.
    RunOptions options = limited();
    // Little memory: the refusal must not come after reading the file.
    if (!UNDER_ASAN) options.addressSpaceLimit = 64L << 20;
    auto started = std::chrono::steady_clock::now();
    RunResult result = runMoxdb(dir, test.arguments, options);
    // A guard, far above any run; the memory limit keeps the file from being read.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, test.message);
    EXPECT_FALSE(dir.exists("OUT.DAT"));
  }
}

class MoxdbBuildForce : public testing::TestWithParam<Kind> {};

// --force permits replacing a file, but nothing of another kind. The link rows also check that the
// file behind the link keeps its text.
TEST_P(MoxdbBuildForce, LeavesWhatIsNoRegularFileAsItWas) {
  const Kind kind = GetParam();
  TempDir dir, outside;
  outside.write("MOX.DAT", "outside, not a database");
  dir.write("db.txt", ONE_COMPANY);
  const std::string unmade = plant(dir, outside, "OUT.DAT", kind);
  if (!unmade.empty()) GTEST_SKIP() << unmade;
  const auto before = snapshot(dir.path(), {"OUT.DAT"});
  RunResult result = runMoxdb(dir, {"build", "--force", "db.txt", "OUT.DAT"}, limited());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            "moxdb: OUT.DAT nie jest zwyklym plikiem; --force zastepuje tylko zwykle pliki\n");
  EXPECT_EQ(snapshot(dir.path(), {"OUT.DAT"}), before);
  EXPECT_EQ(outside.read("MOX.DAT"), "outside, not a database");
  // The one file is db.txt; the planted OUT.DAT is not counted, being no regular file.
  EXPECT_EQ(dir.files().size(), 1u) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(FileKinds, MoxdbBuildForce,
                         testing::Values(Kind::linkElsewhere, Kind::dangling, Kind::fifo,
                                         Kind::device, Kind::directory),
                         kindRowName);

TEST(MoxdbBuild, ForceReplacesARegularFileAndKeepsItsMode) {
  TempDir dir;
  dir.write({{"db.txt", ONE_COMPANY}, {"OUT.DAT", "old"}});
  // 0600 is narrower than what a new file gets under a usual umask, so a mode that was not carried
  // over would show.
  ASSERT_EQ(chmod((dir.path() + "/OUT.DAT").c_str(), 0600), 0);
  RunResult replaced = runMoxdb(dir, {"build", "--force", "db.txt", "OUT.DAT"}, limited());
  EXPECT_EQ(replaced.status, 0) << replaced.output;
  EXPECT_EQ(dir.read("OUT.DAT"), builtDatabase(ONE_COMPANY));
  EXPECT_EQ(modeOf(dir.path() + "/OUT.DAT"), 0600u);
}

TEST(MoxdbBuild, OfTwoBuildsToOneNewNameTheSecondFailsAndNoTemporaryIsLeft) {
  const std::string exists = "moxdb: plik OUT.DAT juz istnieje; --force go zastapi\n";
  // Which build comes first is up to the scheduler, so many rounds are run to meet different
  // orders.
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    dir.write({{"one.txt", ONE_COMPANY}, {"two.txt", "company 101 code \"BETA\" name \"Beta\"\n"}});
    RunResult first, second;
    // The thread writes `second` while this one writes `first`. Neither may be read before the
    // join.
    std::thread other([&] { second = runMoxdb(dir, {"build", "two.txt", "OUT.DAT"}, limited()); });
    first = runMoxdb(dir, {"build", "one.txt", "OUT.DAT"}, limited());
    other.join();
    // One success (0) and one failure (1) add up to 1; two successes would give 0 and two failures
    // 2.
    ASSERT_EQ(first.status + second.status, 1) << first.output << second.output;
    const RunResult& loser = first.status == 1 ? first : second;
    // The loser may find the finished file at once, or first report waiting for the other build
    // and then find it.
    ASSERT_TRUE(loser.output == exists || loser.output == MOXDB_WAITING + exists) << loser.output;
    const std::string built = dir.read("OUT.DAT");
    // The contents must be the winner's, whole and not replaced by the later build: ALFA comes
    // from one.txt, BETA from two.txt.
    ASSERT_TRUE(contains(built, first.status == 0 ? "ALFA" : "BETA"));
    ASSERT_EQ(dir.files().size(), 3u) << "no temporary file left";
  }
  // A write that fails removes its new file (OUT.NEW) too.
  TempDir dir;
  std::string many;
  for (int c = 0; c < 25; ++c) many += "company " + std::to_string(101 + c) + " code \"C\"\n";
  dir.write("db.txt", many);  // a database larger than the limit, a message within it
  RunOptions options = limited();
  options.fileSizeLimit = 200;
  RunResult failed = runMoxdb(dir, {"build", "db.txt", "OUT.DAT"}, options);
  EXPECT_EQ(failed.status, 1);
  // The message names OUT.NEW, not OUT.DAT: the database is written under the temporary name, so a
  // failed write leaves nothing under the final one. The one file counted next is db.txt.
  EXPECT_EQ(failed.output, "moxdb: blad zapisu pliku OUT.NEW\n");
  EXPECT_EQ(dir.files().size(), 1u);
}

// Beneath the lock, the publishing step itself never replaces whatever has the name.
TEST(RenameIfAbsent, LeavesAnyExistingNameAsItWas) {
  // The dangling link matters because a check that follows links would find nothing there and take
  // the name for free.
  for (const char* existing : {"file", "link", "dangling link", "nothing"}) {
    SCOPED_TRACE(existing);
    TempDir dir;
    const std::string from = dir.path() + "/new", to = dir.path() + "/OUT.DAT";
    dir.write("new", "new");
    dir.write("other", "other");
    const std::string kind = existing;
    if (kind == "file") dir.write("OUT.DAT", "old");
    if (kind == "link" || kind == "dangling link") {
      // The relative target is looked up from the link's own folder, so "other" is the file
      // written above and "none" does not exist.
      ASSERT_EQ(symlink(kind == "link" ? "other" : "none", to.c_str()), 0);
    }
    // "other" is included so that a write through the link would show, not just a replaced link.
    const auto before = snapshot(dir.path(), {"OUT.DAT", "other"});
    bool exists = false;
    const bool moved = renameIfAbsent(from.c_str(), to.c_str(), &exists);
    // The result says whether the file was moved, and `exists` says whether a taken name was the
    // reason, so a caller can tell that from any other failure.
    EXPECT_EQ(moved, kind == "nothing");
    EXPECT_EQ(exists, kind != "nothing");
    if (moved) {
      EXPECT_EQ(dir.read("OUT.DAT"), "new");
      EXPECT_FALSE(dir.exists("new"));
    } else {
      EXPECT_EQ(snapshot(dir.path(), {"OUT.DAT", "other"}), before);
      // After a refusal the source must still be there in full, so the caller can remove it or try
      // again.
      EXPECT_EQ(dir.read("new"), "new");
    }
  }
}

}  // namespace
