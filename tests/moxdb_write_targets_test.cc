// Every file moxdb writes, tried on each file a user keeps beside the database: the database
// and the two its saves rotate through, the journal, the portfolio and the portfolio's backup.
// The same on both builds; the Windows one also under other letter cases, which name the same
// files there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const char* const DATABASE_TEXT =
    "company 101 code ALFA name Alfa\n"
    "session 1 label \"2026-12-22\" wig 1000\n"
    "quote ALFA 40.5 - 0 100\n"
    "session 2 label \"2026-12-23\" wig 1010\n"
    "quote ALFA 41 - 0 120\n";
const char* const JOURNAL =
    "Data,Rodzaj,Kod,Liczba,Cena,Prowizja,Kwota,Uwagi\n"
    "2026-12-22,kupno,ALFA,10,40,1,,\n";
const char* const PORTFOLIO = "ALFA 3\r\n";
const char* const PORTFOLIO_BACKUP = "ALFA 2\r\n";

RunResult moxdb(const TempDir& dir, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.errors = ErrorOutput::apart;
  return runMoxdb(dir, arguments, options);
}

// Every regular file under the folder, by its path inside it; the lock file left out.
FileMap allFiles(const TempDir& dir) {
  FileMap files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file() || entry.path().filename() == "MOX.LCK") continue;
    const std::string name = std::filesystem::relative(entry.path(), dir.path()).generic_string();
    files[name] = dir.read(name);
  }
  return files;
}

// The database with every file beside it, in `folder` ("" or "sub/"); MOX.NEW is missing, as
// it is between saves.
void layOut(const TempDir& dir, const std::string& folder) {
  if (!folder.empty()) std::filesystem::create_directory(dir.path() + "/" + folder);
  const std::string database = builtDatabase(DATABASE_TEXT);
  dir.write(folder + "MOX.DAT", database);
  dir.write(folder + "MOX.OLD", database);
  dir.write(folder + "transakcje.csv", JOURNAL);
  dir.write(folder + "mine.csv", JOURNAL);
  dir.write(folder + "MERKASTO.PFL", PORTFOLIO);
  dir.write(folder + "MERKASTO.PFL.OLD", PORTFOLIO_BACKUP);
}

struct Target {
  const char* name;
  const char* what;  // the refusal's word for it
  const char* file;  // the file it names
};
const Target TARGETS[] = {
    {"MOX.DAT", "bazy", "MOX.DAT"},
    {"MOX.NEW", "bazy", "MOX.NEW"},
    {"MOX.OLD", "bazy", "MOX.OLD"},
    {"transakcje.csv", "dziennika", "transakcje.csv"},
    {"MERKASTO.PFL", "portfela", "MERKASTO.PFL"},
    {"MERKASTO.PFL.OLD", "kopii portfela", "MERKASTO.PFL.OLD"},
#ifdef _WIN32
    {"mox.dat", "bazy", "MOX.DAT"},
    {"Mox.New", "bazy", "MOX.NEW"},
    {"mox.old", "bazy", "MOX.OLD"},
    {"TRANSAKCJE.CSV", "dziennika", "transakcje.csv"},
    {"merkasto.pfl", "portfela", "MERKASTO.PFL"},
    {"Merkasto.Pfl.Old", "kopii portfela", "MERKASTO.PFL.OLD"},
#endif
};

// "{out}" stands for the name written.
const std::vector<std::vector<std::string>> WRITERS = {
    {"export", "--format", "csv", "--output", "{out}"},
    {"export", "--format", "beancount", "--output", "{out}"},
    {"export", "--format", "csv", "--journal", "{folder}mine.csv", "--output", "{out}"},
    {"chart", "--svg", "{out}", "ALFA"},
    {"chart", "--portfolio", "--svg", "{out}"},
    {"report", "--output", "{out}"},
    {"report", "--journal", "{folder}mine.csv", "--output", "{out}"},
    {"journal", "--write-pfl", "{out}"},
    {"journal", "--journal", "{folder}mine.csv", "--write-pfl", "{out}"},
};

std::vector<std::string> filledIn(std::vector<std::string> words, const std::string& folder,
                                  const std::string& out) {
  for (std::string& word : words) {
    if (word == "{out}") word = out;
    if (word.rfind("{folder}", 0) == 0) word = folder + word.substr(8);
  }
  if (!folder.empty()) words.insert(words.begin() + 1, {"--db", folder + "MOX.DAT"});
  return words;
}

std::string words(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& word : arguments) text += (text.empty() ? "" : " ") + word;
  return text;
}

TEST(MoxdbWriteTargets, NoWriteReplacesTheDatabaseTheJournalOrThePortfolio) {
  for (const std::string folder : {"", "sub/"}) {
    for (const std::vector<std::string>& writer : WRITERS) {
      for (const Target& target : TARGETS) {
        TempDir dir;
        layOut(dir, folder);
        const std::vector<std::string> arguments = filledIn(writer, folder, folder + target.name);
        SCOPED_TRACE(words(arguments));
        const FileMap before = allFiles(dir);
        RunResult run = moxdb(dir, arguments);
        // The one file --write-pfl is for: the portfolio, its old contents kept as the backup.
        if (writer[0] == "journal" && target.what == std::string("portfela")) {
          EXPECT_EQ(run.status, 0) << run.errors;
          EXPECT_EQ(dir.read(folder + "MERKASTO.PFL"), "ALFA 10 40.10\r\n");
          EXPECT_EQ(dir.read(folder + "MERKASTO.PFL.OLD"), PORTFOLIO);
          EXPECT_FALSE(dir.exists(folder + "MERKASTO.PFL.NEW"));
          continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, std::string("moxdb: nie zapisze wyniku na plik ") + target.what +
                                  " " + folder + target.file + "\n");
        EXPECT_EQ(allFiles(dir), before);
      }
    }
  }
}

// With --journal, the journal beside the database is still the user's, and so is the one named.
TEST(MoxdbWriteTargets, ATypedJournalAndTheOneBesideTheDatabaseAreBothKept) {
  for (const std::vector<std::string>& writer : WRITERS) {
    if (words(writer).find("mine.csv") == std::string::npos) continue;
    for (const std::string journal : {"mine.csv", "transakcje.csv"}) {
      TempDir dir;
      layOut(dir, "");
      const std::vector<std::string> arguments = filledIn(writer, "", journal);
      SCOPED_TRACE(words(arguments));
      const FileMap before = allFiles(dir);
      RunResult run = moxdb(dir, arguments);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.errors, "moxdb: nie zapisze wyniku na plik dziennika " + journal + "\n");
      EXPECT_EQ(allFiles(dir), before);
    }
  }
}

// The portfolio of a database elsewhere is the one beside it, for the views that read it and
// for --write-pfl; a portfolio in the current folder is another user's.
TEST(MoxdbWriteTargets, ThePortfolioIsTheOneBesideTheDatabase) {
  TempDir dir;
  layOut(dir, "sub/");
  dir.write("MERKASTO.PFL", "ALFA 7\r\n");
  RunResult value = moxdb(dir, {"value", "--db", "sub/MOX.DAT"});
  EXPECT_EQ(value.status, 0) << value.errors;
  EXPECT_EQ(value.output.rfind("Portfel sub/MERKASTO.PFL,", 0), 0u) << value.output;
#ifdef _WIN32
  // There a backslash separates the folder too.
  RunResult backslash = moxdb(dir, {"value", "--db", "sub\\MOX.DAT"});
  EXPECT_EQ(backslash.status, 0) << backslash.errors;
  EXPECT_EQ(backslash.output.rfind("Portfel sub\\MERKASTO.PFL,", 0), 0u) << backslash.output;
#endif
  // Without a journal, history values the portfolio.
  std::filesystem::remove(dir.path() + "/sub/transakcje.csv");
  RunResult history = moxdb(dir, {"history", "--db", "sub/MOX.DAT", "--format", "csv"});
  EXPECT_EQ(history.status, 0) << history.errors;
  EXPECT_NE(history.output.find("123.00"), std::string::npos) << "3 x 41.00: " << history.output;

  dir.write("sub/transakcje.csv", JOURNAL);
  RunResult written = moxdb(dir, {"journal", "--db", "sub/MOX.DAT", "--write-pfl"});
  EXPECT_EQ(written.status, 0) << written.errors;
  EXPECT_EQ(written.output,
            "Zapisano sub/MERKASTO.PFL z dziennika (poprzedni w sub/MERKASTO.PFL.OLD)\n");
  EXPECT_EQ(dir.read("sub/MERKASTO.PFL"), "ALFA 10 40.10\r\n");
  EXPECT_EQ(dir.read("sub/MERKASTO.PFL.OLD"), PORTFOLIO);
  EXPECT_EQ(dir.read("MERKASTO.PFL"), "ALFA 7\r\n");
}

// A folder under the portfolio's name is no file to replace, and nothing is left beside it.
TEST(MoxdbWriteTargets, AFolderUnderThePortfoliosNameIsRefusedAndNothingIsLeft) {
  TempDir dir;
  layOut(dir, "");
  std::filesystem::remove(dir.path() + "/MERKASTO.PFL");
  std::filesystem::create_directory(dir.path() + "/MERKASTO.PFL");
  const FileMap before = allFiles(dir);
  RunResult run = moxdb(dir, {"journal", "--write-pfl"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            "moxdb: MERKASTO.PFL nie jest zwyklym plikiem; wynik zapisuje tylko do zwyklego "
            "pliku\n");
  EXPECT_EQ(allFiles(dir), before);
  EXPECT_FALSE(dir.exists("MERKASTO.PFL.NEW"));
}

// A result is written as NAME.NEW beside its file first, and --write-pfl keeps NAME.OLD: a name
// whose either is a file of the user's is refused as well.
TEST(MoxdbWriteTargets, ANameWhoseNewOrOldFileIsTheUsersIsRefused) {
  struct Case {
    std::vector<std::string> arguments;
    const char* replaced;  // the name beside the output
    const char* file;      // what it is
  };
  const Case cases[] = {
      {{"export", "--format", "csv", "--output", "MOX"}, "MOX.NEW", "bazy MOX.NEW"},
      {{"chart", "--svg", "MOX", "ALFA"}, "MOX.NEW", "bazy MOX.NEW"},
      {{"journal", "--write-pfl", "MOX"}, "MOX.NEW", "bazy MOX.NEW"},
      {{"journal", "--journal", "mine.csv.OLD", "--write-pfl", "mine.csv"},
       "mine.csv.OLD",
       "dziennika mine.csv.OLD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(words(c.arguments));
    TempDir dir;
    layOut(dir, "");
    dir.write("mine.csv.OLD", JOURNAL);
    const FileMap before = allFiles(dir);
    RunResult run = moxdb(dir, c.arguments);
    EXPECT_EQ(run.status, 1);
    const std::string& name = c.arguments[c.arguments[0] == "chart" ? 2 : c.arguments.size() - 1];
    EXPECT_EQ(run.errors, "moxdb: nie zapisze wyniku na plik " + name + ": zapis przez " +
                              c.replaced + " zastapilby plik " + c.file + "\n");
    EXPECT_EQ(allFiles(dir), before);
  }
}

}  // namespace
