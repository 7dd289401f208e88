// What moxdb itself writes: the backup a replacing build leaves, the output names it refuses
// because they lead to a database file (by the program's own check), outputs that are no regular
// file, and the status of a run whose standard output is lost before or after its save.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using namespace std::chrono_literals;

const std::string DATABASE_TEXT =
    "company 101 code ALFA name Alfa\n"
    "session 1 label \"2026-12-22\" wig 1000\n"
    "quote ALFA 40.5 - 0 100\n"
    "session 2 label \"2026-12-23\" wig 1010\n"
    "quote ALFA 41 - 0 120\n";
// A download of the session after the database's newest.
const std::string NEXT_SESSION =
    "Data,Otwarcie,Najwyzszy,Najnizszy,Zamkniecie,Wolumen\n"
    "2026-12-24,41,42,40.5,41.5,1500\n";
const std::string LOST_OUTPUT = "moxdb: blad zapisu na standardowe wyjscie\n";

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

void makeFolder(const TempDir& dir, const std::string& name) {
  ASSERT_EQ(mkdir((dir.path() + "/" + name).c_str(), 0755), 0);
}

void makeLink(const TempDir& dir, const std::string& target, const std::string& name) {
  ASSERT_EQ(symlink(target.c_str(), (dir.path() + "/" + name).c_str()), 0);
}

RunResult moxdb(const TempDir& dir, const std::vector<std::string>& arguments,
                StandardOutput output = StandardOutput::captured) {
  RunOptions options;
  options.errors = ErrorOutput::apart;
  options.output = output;
  return runMoxdb(dir, arguments, options);
}

std::string words(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& word : arguments) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The name with "{dir}" made the test folder's absolute path.
std::string placed(const std::string& name, const TempDir& dir) {
  std::string text = name;
  if (size_t at = text.find("{dir}"); at != std::string::npos) text.replace(at, 5, dir.path());
  return text;
}

TEST(MoxdbBuildForce, TheReplacedFileBecomesTheBackupThatUndoesTheBuild) {
  for (const std::string database : {"MOX.DAT", "OUT.DAT", "base.dat"}) {
    SCOPED_TRACE(database);
    const std::string backup =
        database.substr(0, database.size() - 3) + (database == "base.dat" ? "old" : "OLD");
    TempDir dir;
    const std::string before = builtDatabase(DATABASE_TEXT);
    dir.write({{"new.txt", "company 101 code BETA name Beta\n"}, {database, before}});
    ASSERT_EQ(chmod((dir.path() + "/" + database).c_str(), 0600), 0);
    RunResult built = moxdb(dir, {"build", "--force", "new.txt", database});
    ASSERT_EQ(built.status, 0) << built.errors;
    EXPECT_EQ(built.output, "Utworzony zostal plik " + database +
                                ": 1 spolka, 0 sesji\nPoprzednia baza: " + backup + "\n");
    EXPECT_EQ(dir.read(database), builtDatabase("company 101 code BETA name Beta\n"));
    EXPECT_EQ(dir.read(backup), before);
    EXPECT_EQ(dir.files().size(), 3u) << "the text, the database and its backup; nothing else";
    struct stat info;
    ASSERT_EQ(stat((dir.path() + "/" + database).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the replaced file's permissions are kept";
  }
}

// The save removes FILE.NEW and FILE.OLD before it writes them: a text kept under either name
// would be gone once read.
TEST(MoxdbBuildForce, ATextUnderANameTheSaveReplacesIsRefusedAndKept) {
  for (const std::string text : {"MOX.NEW", "MOX.OLD", "./sub/../MOX.OLD"}) {
    SCOPED_TRACE(text);
    TempDir dir;
    const std::string database = builtDatabase(DATABASE_TEXT);
    makeFolder(dir, "sub");
    const std::string stored = text == "MOX.NEW" ? "MOX.NEW" : "MOX.OLD";
    dir.write({{"MOX.DAT", database}, {stored, "company 101 code BETA name Beta\n"}});
    RunResult built = moxdb(dir, {"build", "--force", text, "MOX.DAT"});
    EXPECT_EQ(built.status, 1);
    EXPECT_EQ(built.errors, "moxdb: tekst " + text + " to plik " + stored +
                                ", ktory zapis bazy usuwa; zmien nazwe tekstu\n");
    EXPECT_EQ(dir.read(stored), "company 101 code BETA name Beta\n");
    EXPECT_EQ(dir.read("MOX.DAT"), database);
  }
}

// Every name is tried in a folder with a backup and in one without, so that a name of a file
// not there yet counts as much as one of a file that is.
struct NameCase {
  const char* name;
  bool refused;
};
const NameCase NAMES_HERE[] = {
    {"MOX.DAT", true},
    {"./MOX.OLD", true},
    {"MOX.NEW", true},
    {"sub/../MOX.NEW", true},
    {"./sub/../MOX.OLD", true},
    {"{dir}/MOX.NEW", true},
    {"to-new", true},            // a dangling link to MOX.NEW
    {"sub/up-old", true},        // a dangling link to ../MOX.OLD, relative to its own folder
    {"chain", true},             // a link to the link to MOX.NEW
    {"via-link/MOX.OLD", true},  // a link to the folder itself
    {"mox.old", false},
    {"MOX.OLD.csv", false},
    {"sub/MOX.OLD", false},
    {"elsewhere", false},  // a dangling link to another folder's MOX.NEW
};

void layOut(const TempDir& dir, const TempDir& outside, bool withBackup) {
  dir.write("MOX.DAT", builtDatabase(DATABASE_TEXT));
  if (withBackup) dir.write("MOX.OLD", builtDatabase(DATABASE_TEXT));
  makeFolder(dir, "sub");
  makeLink(dir, "MOX.NEW", "to-new");
  makeLink(dir, "../MOX.OLD", "sub/up-old");
  makeLink(dir, "to-new", "chain");
  makeLink(dir, ".", "via-link");
  makeLink(dir, outside.path() + "/MOX.NEW", "elsewhere");
}

TEST(MoxdbOutputNames, ExportAndChartRefuseEveryNameThatLeadsToADatabaseFile) {
  for (bool withBackup : {false, true}) {
    for (const NameCase& c : NAMES_HERE) {
      for (const std::string command : {"export", "chart"}) {
        TempDir dir, outside;
        layOut(dir, outside, withBackup);
        const std::string name = placed(c.name, dir);
        SCOPED_TRACE(command + " " + name + (withBackup ? " with a backup" : " without one"));
        const FileMap before = dir.files();
        RunResult run = command == "export"
                            ? moxdb(dir, {"export", "--format", "csv", "--output", name})
                            : moxdb(dir, {"chart", "--svg", name, "ALFA"});
        if (c.refused) {
          EXPECT_EQ(run.status, 1);
          EXPECT_TRUE(contains(run.errors, "nie zapisze wyniku na plik bazy")) << run.errors;
          EXPECT_EQ(dir.files(), before);
        } else {
          EXPECT_EQ(run.status, 0) << run.errors;
          EXPECT_TRUE(contains(readFile(name[0] == '/' ? name : dir.path() + "/" + name),
                               command == "export" ? "2026-12-23,ALFA,41.00" : "<svg"));
          EXPECT_EQ(dir.read("MOX.DAT"), before.at("MOX.DAT"));
        }
      }
    }
  }
}

// One check for both: whatever the program's export prompt refuses, moxdb refuses, and what the
// program writes, moxdb writes too.
TEST(MoxdbOutputNames, TheProgramAndMoxdbRefuseTheSameNames) {
  for (bool withBackup : {false, true}) {
    for (const NameCase& c : NAMES_HERE) {
      TempDir programDir, toolDir, outside;
      layOut(programDir, outside, withBackup);
      layOut(toolDir, outside, withBackup);
      SCOPED_TRACE(std::string(c.name) + (withBackup ? " with a backup" : " without one"));
      RunResult program = runIn(programDir, "4" + placed(c.name, programDir) + "\n1\n");
      RunResult tool =
          moxdb(toolDir, {"export", "--format", "csv", "--output", placed(c.name, toolDir)});
      EXPECT_EQ(program.status, c.refused ? 1 : 0) << program.output;
      EXPECT_EQ(tool.status, program.status) << tool.errors;
    }
  }
}

// Every output refuses the portfolio a view reads, under any spelling or link, and the user's
// portfolio beside the database even where the view does not read it; a picture over the
// portfolio it has just read would lose the holdings.
TEST(MoxdbOutputNames, EveryOutputRefusesThePortfolioAndTheJournal) {
  struct Case {
    std::vector<std::string> arguments;  // "{out}" stands for the output's name
    const char* portfolio;               // where the holdings are
    const char* what = "portfela";       // the refusal's word for it
  };
  const Case cases[] = {
      {{"chart", "--portfolio", "--svg", "{out}"}, "MERKASTO.PFL"},
      {{"chart", "--portfolio", "--svg", "{out}", "mine.pfl"}, "mine.pfl"},
      {{"chart", "--svg", "{out}", "ALFA"}, "MERKASTO.PFL"},
      {{"export", "--format", "csv", "--output", "{out}"}, "MERKASTO.PFL"},
      {{"report", "--output", "{out}"}, "MERKASTO.PFL"},
      {{"report", "--output", "{out}", "mine.pfl"}, "mine.pfl"},
      {{"chart", "--svg", "{out}", "ALFA"}, "transakcje.csv", "dziennika"},
      {{"export", "--format", "csv", "--output", "{out}"}, "transakcje.csv", "dziennika"},
      {{"export", "--format", "csv", "--journal", "mine.csv", "--output", "{out}"},
       "mine.csv",
       "dziennika"},
      // The backup journal --write-pfl keeps of the portfolio it replaced.
      {{"export", "--format", "csv", "--output", "{out}"}, "MERKASTO.PFL.OLD", "kopii portfela"},
      {{"chart", "--svg", "{out}", "ALFA"}, "MERKASTO.PFL.OLD", "kopii portfela"},
      {{"report", "--output", "{out}"}, "MERKASTO.PFL.OLD", "kopii portfela"},
  };
  const std::string holdings = "ALFA 100\r\n";
  for (const Case& c : cases) {
    for (const std::string spelling : {"", "./", "sub/../", "{dir}/", "link"}) {
      TempDir dir;
      dir.write("MOX.DAT", builtDatabase(DATABASE_TEXT));
      dir.write(c.portfolio, holdings);
      makeFolder(dir, "sub");
      makeLink(dir, c.portfolio, "link");
      const std::string name = spelling == "link" ? "link" : placed(spelling, dir) + c.portfolio;
      std::vector<std::string> arguments = c.arguments;
      for (std::string& word : arguments)
        if (word == "{out}") word = name;
      SCOPED_TRACE(words(arguments));
      RunResult run = moxdb(dir, arguments);
      EXPECT_EQ(run.status, 1) << run.errors;
      EXPECT_TRUE(contains(run.errors, std::string("nie zapisze wyniku na plik ") + c.what))
          << run.errors;
      EXPECT_EQ(dir.read(c.portfolio), holdings);
    }
  }
}

// The files that count are those beside the database --db names, not the current folder's.
TEST(MoxdbOutputNames, TheDatabaseFilesAreThoseBesideTheDatabaseNamedByDb) {
  struct Case {
    const char* database;
    const char* name;
    bool refused;
  };
  const Case cases[] = {
      {"data/MOX.DAT", "data/MOX.OLD", true},
      {"data/MOX.DAT", "./data/sub/../MOX.NEW", true},
      {"data/MOX.DAT", "{dir}/data/MOX.DAT", true},
      {"data/MOX.DAT", "to-data-new", true},  // a dangling link to data/MOX.NEW
      {"data/MOX.DAT", "data/up-old", true},  // a dangling link to MOX.OLD, beside the database
      {"data/base.dat", "data/base.old", true},
      {"data/base.dat", "data/sub/../base.new", true},
      {"data/MOX.DAT", "MOX.OLD", false},  // the current folder holds no database
      {"data/MOX.DAT", "MOX.NEW", false},
      {"data/MOX.DAT", "to-here-new", false},  // a dangling link to ./MOX.NEW
      {"data/base.dat", "data/MOX.OLD", false},
  };
  for (const Case& c : cases) {
    for (const std::string command : {"export", "chart"}) {
      TempDir dir;
      makeFolder(dir, "data");
      makeFolder(dir, "data/sub");
      dir.write(c.database, builtDatabase(DATABASE_TEXT));
      makeLink(dir, "data/MOX.NEW", "to-data-new");
      makeLink(dir, "MOX.OLD", "data/up-old");
      makeLink(dir, "MOX.NEW", "to-here-new");
      const std::string name = placed(c.name, dir);
      SCOPED_TRACE(command + " --db " + c.database + " " + name);
      RunResult run =
          command == "export"
              ? moxdb(dir, {"export", "--db", c.database, "--format", "csv", "--output", name})
              : moxdb(dir, {"chart", "--db", c.database, "--svg", name, "ALFA"});
      EXPECT_EQ(run.status, c.refused ? 1 : 0) << run.errors;
      const std::string written =
          c.name == std::string("to-here-new") ? "MOX.NEW" : std::string(c.name);
      if (!c.refused) {
        EXPECT_TRUE(contains(dir.read(written), command == "export" ? "date,code" : "<svg"));
      } else {
        EXPECT_FALSE(dir.exists("data/MOX.NEW") || dir.exists("data/MOX.OLD") ||
                     dir.exists("data/base.new") || dir.exists("data/base.old"));
      }
    }
  }
}

// A FIFO without a reader would hold the run forever, a device would take the result away: the
// program's export refuses both, and so does moxdb, at once.
TEST(MoxdbOutputFiles, AFifoADeviceOrAFolderIsRefusedAtOnce) {
  for (const std::string name : {"fifo", "link-to-fifo", "/dev/null", "sub"}) {
    for (const std::string command : {"export", "chart"}) {
      SCOPED_TRACE(command + " " + name);
      TempDir dir;
      dir.write("MOX.DAT", builtDatabase(DATABASE_TEXT));
      ASSERT_EQ(mkfifo((dir.path() + "/fifo").c_str(), 0644), 0);
      makeLink(dir, "fifo", "link-to-fifo");
      makeFolder(dir, "sub");
      const auto started = std::chrono::steady_clock::now();
      RunResult run = command == "export"
                          ? moxdb(dir, {"export", "--format", "csv", "--output", name})
                          : moxdb(dir, {"chart", "--svg", name, "ALFA"});
      // A guard, far above any run: a wait would last to the limit.
      EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(contains(run.errors,
                           name + " nie jest zwyklym plikiem; wynik zapisuje tylko do zwyklego"))
          << run.errors;
      struct stat info;
      ASSERT_EQ(lstat((dir.path() + "/fifo").c_str(), &info), 0);
      EXPECT_TRUE(S_ISFIFO(info.st_mode));
    }
  }
}

// A result is written beside its file and renamed over it, so a write that fails half-way
// leaves the older result whole and nothing else.
TEST(MoxdbOutputFiles, AResultThatCannotBeWrittenWholeLeavesTheOlderOneAsItWas) {
  for (const std::string command : {"export", "chart"}) {
    SCOPED_TRACE(command);
    TempDir dir;
    dir.write({{"MOX.DAT", builtDatabase(DATABASE_TEXT)}, {"out", "an older result"}});
    RunOptions options;
    options.errors = ErrorOutput::apart;
    options.fileSizeLimit = 40;  // shorter than either result, longer than the message
    RunResult run =
        runMoxdb(dir,
                 command == "export"
                     ? std::vector<std::string>{"export", "--format", "csv", "--output", "out"}
                     : std::vector<std::string>{"chart", "--svg", "out", "ALFA"},
                 options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "moxdb: blad zapisu pliku out\n");
    EXPECT_EQ(dir.read("out"), "an older result");
    EXPECT_FALSE(dir.exists("out.NEW"));
  }
}

// A link is followed: the file it leads to is replaced and the link stays a link, as when the
// file was written through it; a dangling one gets its file.
TEST(MoxdbOutputFiles, AnOutputThroughALinkReplacesTheFileItLeadsTo) {
  for (const std::string target : {"results/out.csv", "results/none.csv"}) {
    SCOPED_TRACE(target);
    TempDir dir;
    dir.write("MOX.DAT", builtDatabase(DATABASE_TEXT));
    makeFolder(dir, "results");
    dir.write("results/out.csv", "an older result");
    makeLink(dir, target, "out.csv");
    RunResult run = moxdb(dir, {"export", "--format", "csv", "--output", "out.csv"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(contains(dir.read(target), "2026-12-23,ALFA,41.00")) << dir.read(target);
    struct stat info;
    ASSERT_EQ(lstat((dir.path() + "/out.csv").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_FALSE(dir.exists("results/" + target.substr(8) + ".NEW"));
    EXPECT_FALSE(dir.exists("out.csv.NEW"));
  }
}

// A run that has saved has done its work, and its status says so: a script that retried on a
// failure would make the change again (a split divided twice).
TEST(MoxdbLostOutput, AfterTheSaveTheStatusIsZeroAndStandardErrorSaysWhatWasLost) {
  struct Case {
    std::vector<std::string> arguments;
    StandardOutput output;
  };
  const Case cases[] = {
      {{"split", "ALFA", "1", "2"}, StandardOutput::full},
      {{"split", "ALFA", "1", "2"}, StandardOutput::closedPipe},
      {{"import", "alfa.csv"}, StandardOutput::full},
      {{"import", "alfa.csv"}, StandardOutput::closedPipe},
      {{"build", "--force", "new.txt", "MOX.DAT"}, StandardOutput::closedPipe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(words(c.arguments) +
                 (c.output == StandardOutput::full ? " >/dev/full" : " | closed"));
    TempDir dir;
    const std::string before = builtDatabase(DATABASE_TEXT);
    dir.write({{"MOX.DAT", before},
               {"alfa.csv", NEXT_SESSION},
               {"new.txt", "company 101 code BETA name Beta\n"}});
    RunResult run = moxdb(dir, c.arguments, c.output);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors,
              "moxdb: baza zostala zapisana; jej raport nie dotarl na standardowe wyjscie (blad "
              "zapisu): zapisano MOX.DAT, poprzednia baza: MOX.OLD\n");
    EXPECT_EQ(dir.read("MOX.OLD"), before);
    EXPECT_NE(dir.read("MOX.DAT"), before);
  }
  // A database made anew has no backup to name.
  TempDir dir;
  dir.write("alfa.csv", NEXT_SESSION);
  RunResult made = moxdb(dir, {"import", "--add", "alfa.csv"}, StandardOutput::closedPipe);
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(made.errors,
            "moxdb: baza zostala zapisana; jej raport nie dotarl na standardowe wyjscie (blad "
            "zapisu): zapisano MOX.DAT\n");
  EXPECT_TRUE(dir.exists("MOX.DAT"));
}

TEST(MoxdbLostOutput, WithoutASaveALostOutputFailsAndNothingIsWritten) {
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
  };
  const Case cases[] = {
      {{"import", "--dry-run", "alfa.csv"}, LOST_OUTPUT},
      {{"import", "alfa_d.csv"}, LOST_OUTPUT},  // nothing newer than the database
      {{"export", "--format", "ledger"}, LOST_OUTPUT},
      {{"show"}, LOST_OUTPUT},
      {{"dump"}, LOST_OUTPUT},
      // A refusal says what it says, and the lost output adds nothing to it.
      {{"split", "GAMMA", "1", "2"}, "moxdb: nie ma spolki GAMMA; "},
  };
  for (const Case& c : cases) {
    for (StandardOutput output : {StandardOutput::full, StandardOutput::closedPipe}) {
      SCOPED_TRACE(words(c.arguments) +
                   (output == StandardOutput::full ? " >/dev/full" : " | closed"));
      TempDir dir;
      dir.write({{"MOX.DAT", builtDatabase(DATABASE_TEXT)},
                 {"alfa.csv", NEXT_SESSION},
                 {"alfa_d.csv",
                  "Data,Otwarcie,Najwyzszy,Najnizszy,Zamkniecie,Wolumen\n"
                  "2026-12-23,41,42,40.5,41,120\n"}});
      const FileMap before = dir.files();
      RunResult run = moxdb(dir, c.arguments, output);
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(contains(run.errors, c.errors)) << run.errors;
      EXPECT_EQ(occurrences(run.errors, "\n"), 1) << "one message: " << run.errors;
      EXPECT_EQ(dir.files(), before);
    }
  }
}

}  // namespace
