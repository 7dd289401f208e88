// Runs that share a folder, and what a careless or hostile user can put under the names the
// program and the companion tool use: links, directories, FIFOs, devices, closed descriptors,
// NUL bytes in typed names, a session counter at its end. Each case runs under a time limit, so a
// hang fails it instead of stalling the suite.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "platform/files.h"
#include "screens.h"

namespace {

using namespace std::chrono_literals;

const std::string CANNOT_OPEN_DATABASE = cannotOpen("MOX.DAT");
const std::string MOXDB_WAITING = "moxdb: baza jest uzywana przez inny program, czekam...\n";
// A run that waits for the lock instead of refusing is ended here, far above the slowest
// refusal measured on a loaded machine (harness.h).
constexpr int TIME_LIMIT_SECONDS = 60;

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// The common starting point for a run's options: a test adds its environment or size limits to
// this, so the time limit is not forgotten.
RunOptions limited() {
  RunOptions options;
  options.timeoutSeconds = TIME_LIMIT_SECONDS;
  return options;
}

// One company with one stored session, so that every choice has something to work on.
const std::string ONE_COMPANY =
    "company 101 code \"ALFA\" name \"Alfa\" first 1 span 1\n"
    "session 1 label \"11.03.97\" wig 1\n"
    "quote ALFA 1 - 0 1\n";

// A teletext page for ALFA, its session labelled `date`.
std::string page(const std::string& date) {
  // Only the header's date varies. Tests later search MOX.DAT for that date, which shows whether
  // the import of this page was kept.
  return " AKCJE-rynek podstawowy   str.  " + date +
         "\r\n"
         " ALFA        125.000 rk 12       4.567,80\r\n"
         " WIG          14.567,8\r\n";
}

// Every entry of a folder with its kind and contents, links by their target.
std::map<std::string, std::string> snapshot(const std::string& folder,
                                            const std::vector<std::string>& names) {
  // Names that do not exist are left out of the map, so a file that appears or disappears changes
  // the result as much as altered contents do.
  std::map<std::string, std::string> entries;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat info;
    // lstat describes the link itself. With stat, a link to a FIFO or to a database would be
    // reported as the thing it points to.
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) {
      char target[4096];
      ssize_t length = readlink(path.c_str(), target, sizeof target);
      // readlink adds no terminating zero, so its return value sets the length; a failure (-1)
      // gives an empty target.
      entries[name] = "link " + std::string(target, length > 0 ? static_cast<size_t>(length) : 0);
    } else if (S_ISREG(info.st_mode)) {
      // Contents are read only from regular files: reading a FIFO here could block the test, and a
      // device such as /dev/zero has no end.
      entries[name] = "file " + readFile(path);
    } else {
      entries[name] = S_ISDIR(info.st_mode)    ? "directory"
                      : S_ISFIFO(info.st_mode) ? "fifo"
                                               : "device";
    }
  }
  return entries;
}

// The program as a process of its own, its input a pipe fed when the test chooses.
class Process {
 public:
  Process(const TempDir& dir, const char* binary, bool closeOutput = false,
          const std::vector<std::string>& arguments = {}) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
    outputPath_ = io_.path() + "/output";
    pid_ = fork();
    if (pid_ == 0) {
      int out = open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || dup2(pipeEnds[0], 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 ||
          chdir(dir.path().c_str()) != 0)
        _exit(127);
      if (closeOutput) close(1);
      close(pipeEnds[1]);
      alarm(20);
      std::vector<char*> argv{const_cast<char*>(binary)};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(binary, argv.data());
      _exit(127);
    }
    close(pipeEnds[0]);
    input_ = pipeEnds[1];
  }
  ~Process() {
    if (input_ >= 0) close(input_);
    if (status_ < 0) {
      kill(pid_, SIGKILL);
      finish();
    }
  }
  // Writes to the input; the last piece also ends it.
  void feed(const std::string& text, bool last = true) {
    EXPECT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    if (!last) return;
    close(input_);
    input_ = -1;
  }
  int finish() {
    int waitStatus = 0;
    while (status_ < 0 && waitpid(pid_, &waitStatus, 0) == pid_)
      status_ = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    return status_;
  }
  std::string output() const { return readFile(outputPath_); }
  bool waitForOutput(const std::string& piece) const {
    for (int tries = 0; tries < 200; ++tries) {
      if (contains(output(), piece)) return true;
      std::this_thread::sleep_for(25ms);
    }
    return false;
  }

 private:
  TempDir io_;
  std::string outputPath_;
  pid_t pid_ = -1;
  int input_ = -1;
  int status_ = -1;
};

TEST(OneRunAtATime, ARunHeldAtTheMenuMakesTheNextWaitAndBothImportsAreKept) {
  TempDir dir;
  dir.write({{"MOX.DAT", builtDatabase(ONE_COMPANY)},
             {"A.TXT", page("12.03.97")},
             {"B.TXT", page("13.03.97")}});
  Process first(dir, MERKASTO_BINARY);
  // The menu prompt shows that the first run has started fully and holds the folder, so the second
  // one must find it taken.
  ASSERT_TRUE(first.waitForOutput("wybierz opcje : ")) << first.output();
  Process second(dir, MERKASTO_BINARY);
  // The whole input is ready in the pipe before the second run waits, so if it did not wait there
  // would be nothing else to hold it back.
  second.feed("2B.TXT\n");
  ASSERT_TRUE(second.waitForOutput("czekam")) << second.output();
  // Time for a run that only prints the message and then carries on to give itself away by further
  // output.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(second.output(), crlf(FOLDER_WAITING)) << "the waiting run went on";
  // A save creates the backup, so its absence shows that neither run has saved yet.
  EXPECT_FALSE(dir.exists("MOX.OLD"));

  first.feed("2A.TXT\n");
  EXPECT_EQ(first.finish(), 0);
  EXPECT_EQ(second.finish(), 0);
  EXPECT_TRUE(endsWith(first.output(), crlf(SAVED))) << first.output();
  EXPECT_TRUE(endsWith(second.output(), crlf(SAVED))) << second.output();
  EXPECT_EQ(second.output().find(crlf(FOLDER_WAITING)), 0u) << "said once, first";
  // The search starts after the first message, so it finds only a repetition.
  EXPECT_EQ(second.output().find("czekam", crlf(FOLDER_WAITING).size()), std::string::npos);

  const std::string final = dir.read("MOX.DAT");
  // Both dates must be there: a second run that had loaded its data before waiting would write
  // back a database without the first import.
  EXPECT_TRUE(contains(final, "12.03.97") && contains(final, "13.03.97"));
  // The waiting run may save as soon as the first one ends, so the state between the two saves
  // is made again alone: the first import into the starting database.
  RunResult alone = runMerkasto(
      {{"MOX.DAT", builtDatabase(ONE_COMPANY)}, {"A.TXT", page("12.03.97")}}, "2A.TXT\n");
  ASSERT_EQ(alone.status, 0) << alone.output;
  EXPECT_EQ(dir.read("MOX.OLD"), alone.files["MOX.DAT"])
      << "the backup is the state before the second save";
}

// The previous test fixes who holds the folder. Here the two start together and either may win, so
// the checks must hold for both orders; a hundred rounds give the race a chance to show itself.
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
    // Up to 1000 looks 5 ms apart, about 5 seconds. Both outputs are counted together because the
    // waiting run may be either one.
    for (int tries = 0; tries < 1000 && waiting() == 0; ++tries) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(waiting(), 1) << "the runs did not overlap:\n" << first.output() << second.output();
    // Both can be fed in a fixed order: the holder works on its input at once, and the other finds
    // its own in the pipe when the folder becomes free.
    first.feed("2A.TXT\n");
    second.feed("2B.TXT\n");
    ASSERT_EQ(first.finish(), 0) << first.output();
    ASSERT_EQ(second.finish(), 0) << second.output();
    ASSERT_TRUE(endsWith(first.output(), crlf(SAVED)));
    ASSERT_TRUE(endsWith(second.output(), crlf(SAVED)));
    const std::string final = dir.read("MOX.DAT"), backup = dir.read("MOX.OLD");
    ASSERT_TRUE(contains(final, "12.03.97") && contains(final, "13.03.97"));
    // A backup that is neither the final database nor the starting one must be the state between
    // the two saves, whichever import came first.
    ASSERT_NE(backup, final);
    ASSERT_NE(backup, start) << "the backup is the state after the first save";
    ASSERT_FALSE(dir.exists("MOX.NEW"));
    ASSERT_EQ(waiting(), 1) << "one run waited, and said so once";
  }
}

// ---- Files of every kind under each name ----

enum class Kind {
  linkToDatabase,
  linkToNew,
  linkToBackup,
  linkElsewhere,
  dangling,
  directory,
  fifo,
  device
};

const char* kindName(Kind kind) {
  // Indexed by the enumerator's value, so the texts must stay in the order of Kind; a kind added
  // to one list has to be added to the other at the same place.
  static const char* const names[] = {"link to MOX.DAT",
                                      "link to MOX.NEW",
                                      "link to MOX.OLD",
                                      "link elsewhere",
                                      "dangling link",
                                      "directory",
                                      "FIFO",
                                      "character device"};
  return names[static_cast<int>(kind)];
}

void PrintTo(Kind kind, std::ostream* out) {
  *out << kindName(kind);
}

// A row's name in the test's: "link to MOX.DAT" is LinkToMOXDAT.
std::string rowName(const std::string& words) {
  // GoogleTest accepts only letters, digits and underscores in parameter names, so spaces and dots
  // are dropped and the letter after a space becomes a capital: "dangling link" gives
  // DanglingLink.
  std::string name;
  bool start = true;
  for (char ch : words) {
    if (std::isalnum(static_cast<unsigned char>(ch)))
      name += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
    // Only a space begins a new word. After the dot in MOX.NEW the letters are kept as they are.
    start = ch == ' ';
  }
  return name;
}

std::string kindRowName(const testing::TestParamInfo<Kind>& row) {
  return rowName(kindName(row.param));
}

// The links to the three database names are relative and stay within the run's folder; the other
// two lead by full path into `outside`, where a write through them would be noticed.
bool make(const TempDir& dir, const TempDir& outside, const std::string& name, Kind kind) {
  const std::string path = dir.path() + "/" + name;
  switch (kind) {
    case Kind::linkToDatabase:
      return symlink("MOX.DAT", path.c_str()) == 0;
    case Kind::linkToNew:
      return symlink("MOX.NEW", path.c_str()) == 0;
    case Kind::linkToBackup:
      return symlink("MOX.OLD", path.c_str()) == 0;
    case Kind::linkElsewhere:
      return symlink((outside.path() + "/MOX.DAT").c_str(), path.c_str()) == 0;
    case Kind::dangling:
      // Nothing in this fixture creates "none" in the outside folder, so the link has no target.
      return symlink((outside.path() + "/none").c_str(), path.c_str()) == 0;
    case Kind::directory:
      return mkdir(path.c_str(), 0755) == 0;
    case Kind::fifo:
      return mkfifo(path.c_str(), 0644) == 0;
    case Kind::device:
      return mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;  // as /dev/zero
  }
  return false;
}

// Puts a file of `kind` under `name`; returns why not when this user cannot make one, else "".
std::string plant(const TempDir& dir, const TempDir& outside, const std::string& name, Kind kind) {
  if (make(dir, outside, name, kind)) return "";
  return std::string("cannot make a ") + kindName(kind) + " here: " + std::strerror(errno) +
         (kind == Kind::device ? " (only root may make a device node)" : "");
}

// The names that snapshot looks at in the run's folder: the database, its two companions and the
// results file.
const std::vector<std::string> NAMES = {"MOX.DAT", "MOX.NEW", "MOX.OLD", "A.TXT"};
const std::vector<Kind> ALL_KINDS = {Kind::linkToDatabase, Kind::linkToNew, Kind::linkToBackup,
                                     Kind::linkElsewhere,  Kind::dangling,  Kind::directory,
                                     Kind::fifo,           Kind::device};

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

struct Planted {
  TempDir dir, outside;
  std::string start = builtDatabase(ONE_COMPANY);
  std::string unmade;  // why the file could not be planted; empty when it was
  // The caller passes withDatabase as false when MOX.DAT itself is to be planted, since making a
  // link, directory or node fails if the name is already taken. The outside file is written first,
  // so that a link elsewhere really leads to something.
  Planted(const std::string& name, Kind kind, bool withDatabase) {
    outside.write("MOX.DAT", "outside, not a database");
    if (withDatabase) dir.write("MOX.DAT", start);
    dir.write("A.TXT", page("12.03.97"));
    // The reason is stored and not asserted here, so that the test body can skip with it.
    unmade = plant(dir, outside, name, kind);
  }
};

class ADatabase : public testing::TestWithParam<Kind> {};

TEST_P(ADatabase, IsRefusedBeforeAnythingIsWritten) {
  const Kind kind = GetParam();
  Planted planted("MOX.DAT", kind, false);
  if (!planted.unmade.empty()) GTEST_SKIP() << planted.unmade;
  // The link is given a valid database to lead to. The refusal must then come from MOX.DAT being a
  // link, not from a missing or damaged target.
  if (kind == Kind::linkToBackup || kind == Kind::linkToNew)
    planted.dir.write(kind == Kind::linkToBackup ? "MOX.OLD" : "MOX.NEW", planted.start);
  const auto before = snapshot(planted.dir.path(), NAMES);
  RunResult result = runIn(planted.dir, "2A.TXT\n", limited());
  EXPECT_EQ(result.status, 1);
  // The message is the whole output, so the run stops before it shows the menu or reads the
  // choice.
  EXPECT_EQ(result.output, crlf(CANNOT_OPEN_DATABASE));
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

void PrintTo(const Leftover& row, std::ostream* out) {
  *out << row.name << " as a " << kindName(row.kind);
}

// Two names by eight kinds, less the two links to themselves, make 14 rows.
std::vector<Leftover> leftovers() {
  std::vector<Leftover> rows;
  for (const char* name : {"MOX.NEW", "MOX.OLD"}) {
    for (Kind kind : ALL_KINDS) {
      // Converted to std::string because comparing two char pointers would compare addresses, not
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
  Planted planted(name, kind, true);
  if (!planted.unmade.empty()) GTEST_SKIP() << planted.unmade;
  RunResult result = runIn(planted.dir, "2A.TXT\n", limited());
  // Checked before the branch for directories, so it covers the runs that fail as well as those
  // that save.
  EXPECT_EQ(planted.outside.read("MOX.DAT"), "outside, not a database");
  struct stat info;
  // lstat again: stat would follow a link standing in MOX.DAT's place and still report a regular
  // file.
  ASSERT_EQ(lstat((planted.dir.path() + "/MOX.DAT").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // The two names fail at different steps: a directory at MOX.NEW stops the creation of the new
  // file, and one at MOX.OLD stops the later rotation. The database is unchanged after both.
  if (kind == Kind::directory) {
    EXPECT_EQ(result.status, 1);
    const bool isNew = std::string(name) == "MOX.NEW";
    EXPECT_TRUE(endsWith(result.output, crlf(isNew ? CANNOT_CREATE_NEW : CANNOT_RENAME_NEW)))
        << result.output;
    EXPECT_EQ(planted.dir.read("MOX.DAT"), planted.start);
    return;
  }
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(endsWith(result.output, crlf(SAVED))) << result.output;
  EXPECT_TRUE(contains(planted.dir.read("MOX.DAT"), "12.03.97"));
  ASSERT_EQ(lstat((planted.dir.path() + "/MOX.OLD").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // The backup holds the starting database, so the leftover's own content is gone and the new data
  // did not get into it.
  EXPECT_EQ(planted.dir.read("MOX.OLD"), planted.start);
  EXPECT_FALSE(planted.dir.exists("MOX.NEW"));
}

INSTANTIATE_TEST_SUITE_P(FileKinds, ALeftover, testing::ValuesIn(leftovers()),
                         [](const testing::TestParamInfo<Leftover>& row) {
                           // Joins both parts of the row, for example MOXNEWAsLinkToMOXDAT, so
                           // that each row has a name of its own.
                           return rowName(row.param.name) + "As" +
                                  rowName(kindName(row.param.kind));
                         });

// Typed names of files that are no regular file: refused at once with the cannot-open message,
// never read forever or waited on.
TEST(FileKinds, ResultsPortfolioAndExportNamesThatAreNoRegularFileAreRefused) {
  struct Choice {
    const char* what;
    std::string input;  // the name follows
    std::string message;
  };
  // The portfolio's message begins with a bell character, which the other two do not have.
  const Choice choices[] = {{"results file", "2", "\n\n Nie moge otworzyc pliku "},
                            {"portfolio", "5", "\a\n\n Nie moge otworzyc pliku "},
                            {"export", "4", "\n\n Nie moge otworzyc pliku "}};
  const char* names[] = {"/dev/zero", "/dev/urandom", "/dev/null", "FIFO",
                         "DIR",       "DANGLING",     "ZEROLINK"};
  for (const Choice& choice : choices) {
    for (const char* name : names) {
      SCOPED_TRACE(std::string(choice.what) + " " + name);
      TempDir dir, outside;
      dir.write("MOX.DAT", builtDatabase(ONE_COMPANY));
      // The bare names in the list are made in each new folder, whichever is being tried, so a
      // refusal cannot simply mean that the file was missing.
      ASSERT_EQ(mkfifo((dir.path() + "/FIFO").c_str(), 0644), 0);
      ASSERT_EQ(mkdir((dir.path() + "/DIR").c_str(), 0755), 0);
      ASSERT_EQ(symlink((outside.path() + "/none").c_str(), (dir.path() + "/DANGLING").c_str()), 0);
      ASSERT_EQ(symlink("/dev/zero", (dir.path() + "/ZEROLINK").c_str()), 0);
      // The last "1" answers the question that the export asks after its file name. A run that
      // refuses the name ends before reading it.
      RunResult result = runIn(dir, choice.input + name + "\n1\n", limited());
      // Only the export creates a file, so for it a link without a target is usable; the results
      // file and the portfolio have to exist already.
      const bool exportCreates = choice.input == "4" && std::string(name) == "DANGLING";
      if (exportCreates) {
        // A dangling link names a new file, as it always did: the table is written there.
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_TRUE(contains(outside.read("none"), "\tWIG"));
        continue;
      }
      EXPECT_EQ(result.status, 1) << result.output;
      EXPECT_TRUE(endsWith(result.output, crlf(choice.message + name + " \n"))) << result.output;
      // No backup means that the refused run did not get as far as saving.
      EXPECT_FALSE(dir.exists("MOX.OLD"));
    }
  }
}

TEST(FileKinds, APortfolioFileOfAnotherKindIsPassedOverForTheTypedName) {
  TempDir dir;
  dir.write({{"MOX.DAT", builtDatabase(ONE_COMPANY)}, {"P.PFL", "ALFA 10\r\n"}});
  // MERKASTO.PFL exists but is a FIFO. Opening it to read could wait for a writer that does not
  // come, so the time limit is part of this test.
  ASSERT_EQ(mkfifo((dir.path() + "/MERKASTO.PFL").c_str(), 0644), 0);
  RunResult result = runIn(dir, "5P.PFL\n", limited());
  EXPECT_EQ(result.status, 0) << result.output;
  // The prompt for a name shows that the file of the default name was skipped, and the status of 0
  // that the typed one was read.
  EXPECT_TRUE(contains(result.output, "Podaj nazwe pliku z opisem portfela akcji : "));
}

// ---- The new file cannot be redirected ----

// The new file, and the copy that stands in for the backup's link where links fail: a link
// planted right after the old name is removed makes the step fail, and the file it leads to is
// untouched.
TEST(PlantedLink, ALinkPlantedBetweenTheRemovalAndTheCreationIsNeverWrittenThrough) {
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
    options.environment = {std::string("MERKASTO_FAULT_AT=") + test.removal,
                           "MERKASTO_FAULT_ACTION=plant",
                           "MERKASTO_FAULT_PLANT=" + outside.path() + "/victim"};
    // With links turned off the backup is made as a copy, the only way in which the backup step
    // writes into a new file and could follow a planted link.
    if (!test.links) options.environment.push_back("MERKASTO_FAULT_NO_LINKS=1");
    preloadFaultShim(options);
    RunResult result = runIn(dir, "2A.TXT\n", options);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(endsWith(result.output, crlf(test.message))) << result.output;
    // Old content here means that the creation refused the existing name instead of opening what
    // the link leads to.
    EXPECT_EQ(outside.read("victim"), "precious");
    EXPECT_EQ(dir.read("MOX.DAT"), start);
    // In the first case the new database was not created at all; in the second it was already
    // complete when the backup failed, and it is kept.
    EXPECT_EQ(result.files.count("MOX.NEW"), test.newFileLeft ? 1u : 0u);  // the new database
  }
}

// ---- Modes, descriptors, names, counters ----

mode_t modeOf(const std::string& path) {
  // A file that cannot be examined gives 0, which matches none of the modes expected in this file.
  // The mask keeps the permission bits and drops those for the file's type.
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(Permissions, TheNewDatabaseAndItsBackupKeepTheOldMode) {
  for (bool links : {true, false}) {
    for (mode_t mode : {0600, 0640, 0664}) {
      // The mode appears in decimal in a failure message: 0600 is shown as 384, 0640 as 416 and
      // 0664 as 436.
      SCOPED_TRACE(std::to_string(mode) + (links ? " linked" : " copied"));
      TempDir dir;
      dir.write({{"MOX.DAT", builtDatabase(ONE_COMPANY)}, {"A.TXT", page("12.03.97")}});
      // Set with chmod and not at creation, where the umask could take bits away.
      ASSERT_EQ(chmod((dir.path() + "/MOX.DAT").c_str(), mode), 0);
      RunOptions options = limited();
      // Without links the backup is a new file, so it has the old mode only if the copy sets it. A
      // hard link shares the mode by its nature.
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

TEST(Permissions, ABuiltDatabaseGetsTheUsualModeLessTheUmask) {
  for (mode_t mask : {002, 077}) {
    TempDir dir;
    dir.write("db.txt", ONE_COMPANY);
    mode_t old = umask(mask);
    RunResult result = runMoxdb(dir, {"build", "db.txt", "NEW.DAT"}, limited());
    // The umask belongs to the whole test process and is inherited by the child, so it is put back
    // before an ASSERT can leave the test.
    umask(old);
    ASSERT_EQ(result.status, 0) << result.output;
    // 0666 less 002 is 0664, and less 077 it is 0600.
    EXPECT_EQ(modeOf(dir.path() + "/NEW.DAT"), 0666 & ~mask);
  }
}

// A newly opened file gets the lowest free descriptor. With 1 closed, the export could receive
// that number, and text meant for the screen would then land in the table.
TEST(Descriptors, WithStandardOutputClosedNothingIsWrittenIntoTheExport) {
  TempDir dir;
  dir.write("MOX.DAT", builtDatabase(ONE_COMPANY));
  Process run(dir, MERKASTO_BINARY, true);
  // Answered one at a time, so the prompt between is written out before the next answer.
  run.feed("4OUT.TXT\n", false);
  std::this_thread::sleep_for(200ms);
  run.feed("1\n");
  EXPECT_EQ(run.finish(), 0);
  // The table must begin with its own heading. The check for "Podaj" below catches a prompt that
  // landed further in.
  EXPECT_EQ(dir.read("OUT.TXT").substr(0, 5), "\tWIG\t") << "prompts written into the table";
  EXPECT_FALSE(contains(dir.read("OUT.TXT"), "Podaj"));
  EXPECT_EQ(run.output(), "");
}

TEST(TypedNames, ANameHoldingANulByteNamesNoFile) {
  TempDir dir;
  dir.write({{"MOX.DAT", builtDatabase(ONE_COMPANY)},
             {"A.TXT", page("12.03.97")},
             {"P.PFL", "ALFA 10\r\n"}});
  // Five bytes, the zero and four letters, with the length given so that the zero does not end the
  // string.
  const std::string cut("\0junk", 5);
  struct Case {
    std::string input;
    std::string message;
  } cases[] = {{"2A.TXT" + cut + "\n", cannotOpen("A.TXT")},
               {"5P.PFL" + cut + "\n", "\a" + cannotOpen("P.PFL")},
               {"4OUT.TXT" + cut + "\n1\n", cannotOpen("OUT.TXT")}};
  // The three cases can share one folder because each is refused without changing it. A.TXT and
  // P.PFL exist, so a name cut at the zero byte would have opened them.
  for (const Case& test : cases) {
    RunResult result = runIn(dir, test.input, limited());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(endsWith(result.output, crlf(test.message))) << result.output;
    EXPECT_FALSE(dir.exists("MOX.OLD"));
    // For the export the shortened name is free, and a run that used it would have created this
    // file.
    EXPECT_FALSE(dir.exists("OUT.TXT"));
  }
}

// Describes a full window of 300 sessions after `dropped` earlier ones. Session lines carry
// running numbers: with 32766 dropped they go from 32767 to 33066.
std::string fullWindow(int dropped) {
  std::string text = "dropped " + std::to_string(dropped) + "\n" +
                     "company 101 code \"ALFA\" name \"Alfa\" first 1 span 300\n";
  for (int session = 1; session <= 300; ++session)
    text += "session " + std::to_string(dropped + session) + " label \"01.01.97\" wig 1\n" +
            "quote ALFA 1 - 0 1\n";
  return text;
}

TEST(SessionCounter, AnImportThatWouldWrapTheCounterIsRefusedBeforeAnythingIsWritten) {
  // One import drops one more session, so the count becomes 32767, the largest signed 16-bit
  // number, and the newest session is 32767 + 300 = 33067. That import must still succeed.
  const std::string last = builtDatabase(fullWindow(32766));
  RunResult fits =
      runMerkasto({{"MOX.DAT", last}, {"A.TXT", page("12.03.97")}}, "2A.TXT\n", limited());
  ASSERT_EQ(fits.status, 0) << fits.output;
  ASSERT_TRUE(contains(fits.files["MOX.DAT"], "12.03.97"));

  // Continues from the file the first run saved, so the program itself has brought the counter to
  // its end. One more import would need 32768.
  RunResult wraps = runMerkasto({{"MOX.DAT", fits.files["MOX.DAT"]}, {"A.TXT", page("13.03.97")}},
                                "2A.TXT\n", limited());
  EXPECT_EQ(wraps.status, 1);
  EXPECT_TRUE(endsWith(
      wraps.output,
      crlf("\n\n Baza osiagnela najwiekszy numer sesji (33067), nowej sesji nie mozna dopisac \n")))
      << wraps.output;
  // The two files are the ones put there, MOX.DAT and A.TXT; a MOX.NEW or MOX.OLD would make it
  // more.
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

TEST_P(MoxdbBuildForce, LeavesWhatIsNoRegularFileAsItWas) {
  // With --force an existing output may be replaced, but only if it is a regular file. A link
  // counts as something else even when it leads to one.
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
  // Only db.txt counts here: the harness's list leaves out the link, directory or node at OUT.DAT,
  // so a forgotten temporary file would make it two.
  EXPECT_EQ(dir.files().size(), 1u) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(FileKinds, MoxdbBuildForce,
                         testing::Values(Kind::linkElsewhere, Kind::dangling, Kind::fifo,
                                         Kind::device, Kind::directory),
                         kindRowName);

TEST(MoxdbBuild, ForceReplacesARegularFileAndKeepsItsMode) {
  TempDir dir;
  dir.write({{"db.txt", ONE_COMPANY}, {"OUT.DAT", "old"}});
  // A narrow mode, so that a replacement created with the usual one would normally differ from it.
  ASSERT_EQ(chmod((dir.path() + "/OUT.DAT").c_str(), 0600), 0);
  RunResult replaced = runMoxdb(dir, {"build", "--force", "db.txt", "OUT.DAT"}, limited());
  EXPECT_EQ(replaced.status, 0) << replaced.output;
  // The whole file is compared with a separate build of the same text, so nothing of the old
  // content may remain.
  EXPECT_EQ(dir.read("OUT.DAT"), builtDatabase(ONE_COMPANY));
  EXPECT_EQ(modeOf(dir.path() + "/OUT.DAT"), 0600u);
}

TEST(MoxdbBuild, OfTwoBuildsToOneNewNameTheSecondFailsAndNoTemporaryIsLeft) {
  const std::string exists = "moxdb: plik OUT.DAT juz istnieje; --force go zastapi\n";
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    dir.write({{"one.txt", ONE_COMPANY}, {"two.txt", "company 101 code \"BETA\" name \"Beta\"\n"}});
    RunResult first, second;
    // The second build runs in a thread so that both overlap. Each writes its own result variable,
    // and the join comes before either is compared.
    std::thread other([&] { second = runMoxdb(dir, {"build", "two.txt", "OUT.DAT"}, limited()); });
    first = runMoxdb(dir, {"build", "one.txt", "OUT.DAT"}, limited());
    other.join();
    // A sum of 1 means that one build succeeded and the other failed with 1. Two successes would
    // mean that one database silently replaced the other.
    ASSERT_EQ(first.status + second.status, 1) << first.output << second.output;
    const RunResult& loser = first.status == 1 ? first : second;
    // The loser says that it waited only if the two really overlapped, so both outputs are
    // correct.
    ASSERT_TRUE(loser.output == exists || loser.output == MOXDB_WAITING + exists) << loser.output;
    const std::string built = dir.read("OUT.DAT");
    // The content must be the winner's: a loser that reported failure after overwriting the file
    // is caught here.
    ASSERT_TRUE(contains(built, first.status == 0 ? "ALFA" : "BETA"));
    // Two descriptions and one database.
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
  EXPECT_EQ(failed.output, "moxdb: blad zapisu pliku OUT.NEW\n");
  EXPECT_EQ(dir.files().size(), 1u);
}

// Beneath the lock, the publishing step itself never replaces whatever has the name.
TEST(RenameIfAbsent, LeavesAnyExistingNameAsItWas) {
  for (const char* existing : {"file", "link", "dangling link", "nothing"}) {
    SCOPED_TRACE(existing);
    TempDir dir;
    const std::string from = dir.path() + "/new", to = dir.path() + "/OUT.DAT";
    dir.write("new", "new");
    dir.write("other", "other");
    const std::string kind = existing;
    if (kind == "file") dir.write("OUT.DAT", "old");
    // Both links use a relative name. "other" exists and "none" does not, so the second shows that
    // a name is taken even when its link leads nowhere.
    if (kind == "link" || kind == "dangling link") {
      ASSERT_EQ(symlink(kind == "link" ? "other" : "none", to.c_str()), 0);
    }
    // "other" is included so that a write through the link would be seen as well as a change to
    // the name itself.
    const auto before = snapshot(dir.path(), {"OUT.DAT", "other"});
    bool exists = false;
    // The extra result tells a taken name from a rename that failed for another reason; the return
    // value alone would be false for both.
    const bool moved = renameIfAbsent(from.c_str(), to.c_str(), &exists);
    EXPECT_EQ(moved, kind == "nothing");
    EXPECT_EQ(exists, kind != "nothing");
    if (moved) {
      EXPECT_EQ(dir.read("OUT.DAT"), "new");
      EXPECT_FALSE(dir.exists("new"));
    } else {
      EXPECT_EQ(snapshot(dir.path(), {"OUT.DAT", "other"}), before);
      // After a refusal the source must still be there under its old name, so the caller decides
      // what becomes of it.
      EXPECT_EQ(dir.read("new"), "new");
    }
  }
}

}  // namespace
