// The Windows mechanisms behind the same behaviour: names Windows refuses to open as files, the
// files Windows will not delete or replace, and the lock file that keeps a second run waiting.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "harness.h"
#include "harness_windows.h"
#include "mox_builder.h"
#include "platform/files.h"
#include "platform/windows/names.h"
#include "screens.h"

namespace {

// Splits company 101 at its first session by 2: a change that saves.
const MoxFile DATABASE = sampleDatabase(2, 6);
const std::string SPLIT = "3101\n1\n2\n";
const std::string SPLIT_SCREEN = SPLIT_COMPANY_PROMPT + SPLIT_SESSION_PROMPT + SPLIT_RATIO_PROMPT;

std::string splitDatabase() {
  MoxFile after = DATABASE;
  after.companies[0].quotes[0].price /= 2;
  return after.bytes();
}

std::wstring wide(const std::string& path) {
  return std::filesystem::path(path).wstring();
}

void setReadOnly(const std::string& path) {
  ASSERT_TRUE(SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
}

// Read-only files cannot be deleted, so the folder is emptied of the attribute before it goes.
void clearReadOnly(const TempDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Windows neither deletes nor replaces a read-only file; each such file stops the save at its
// step and leaves the files as that row of docs/running.md's table says.
TEST(WindowsFiles, AReadOnlyFileStopsTheSaveAtItsStep) {
  const struct {
    const char* readOnly;
    FileMap before;
    std::string message;
    FileMap after;
  } cases[] = {
      // The backup cannot be removed, so it cannot be made: it stays as it was.
      {"MOX.OLD",
       {{"MOX.DAT", DATABASE.bytes()}, {"MOX.OLD", "an earlier backup"}},
       CANNOT_RENAME_NEW,
       {{"MOX.DAT", DATABASE.bytes()},
        {"MOX.OLD", "an earlier backup"},
        {"MOX.NEW", splitDatabase()}}},
      // The backup is made, the replace refused.
      {"MOX.DAT",
       {{"MOX.DAT", DATABASE.bytes()}},
       CANNOT_RENAME_NEW,
       {{"MOX.DAT", DATABASE.bytes()},
        {"MOX.OLD", DATABASE.bytes()},
        {"MOX.NEW", splitDatabase()}}},
      // A leftover that cannot be removed cannot be created afresh.
      {"MOX.NEW",
       {{"MOX.DAT", DATABASE.bytes()}, {"MOX.NEW", "in the way"}},
       CANNOT_CREATE_NEW,
       {{"MOX.DAT", DATABASE.bytes()}, {"MOX.NEW", "in the way"}}},
  };
  for (const auto& [readOnly, before, message, after] : cases) {
    SCOPED_TRACE(readOnly);
    TempDir dir;
    dir.write(before);
    setReadOnly(dir.path() + "/" + readOnly);
    RunResult run = runIn(dir, SPLIT);
    clearReadOnly(dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(endsWith(run.output, crlf(SPLIT_SCREEN + message))) << run.output;
    EXPECT_TRUE(run.files == after);
  }
}

// Wine gives a folder a full disk only on a small file system of its own, which
// scripts/test-windows.sh mounts where it may and names in MERKASTO_SMALL_DISK.
TEST(WindowsFiles, AFullDiskStopsTheSaveAndTheNewFileGoes) {
  const char* disk = std::getenv("MERKASTO_SMALL_DISK");
  if (disk == nullptr || *disk == '\0')
    GTEST_SKIP() << "no small file system to fill (MERKASTO_SMALL_DISK)";
  TempDir dir(disk);
  const FileMap before{{"MOX.DAT", DATABASE.bytes()}, {"MOX.OLD", "an earlier backup"}};
  dir.write(before);
  // Filled up to its last byte.
  HANDLE filler = CreateFileW(wide(dir.path() + "/filler").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(filler, INVALID_HANDLE_VALUE);
  const std::string block(4096, 'x');
  for (size_t size = block.size(); size > 0; size /= 2) {
    DWORD written;
    while (WriteFile(filler, block.data(), static_cast<DWORD>(size), &written, nullptr) &&
           written == size) {
    }
  }
  CloseHandle(filler);

  RunResult run = runIn(dir, SPLIT);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(endsWith(run.output, crlf(SPLIT_SCREEN + NEW_NOT_WRITTEN))) << run.output;
  run.files.erase("filler");
  EXPECT_TRUE(run.files == before) << "MOX.DAT or MOX.OLD changed, or MOX.NEW was left";
}

// Started with no standard output or error at all: the C runtime keeps their places, so the
// export opened later cannot take one and get the prompts.
TEST(WindowsFiles, WithNoStandardOutputNothingIsWrittenIntoTheExport) {
  TempDir dir, io;
  dir.write("MOX.DAT", DATABASE.bytes());
  io.write("stdin", "4OUT.TXT\n1\n");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = CreateFileA((io.path() + "/stdin").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(startup.hStdInput, INVALID_HANDLE_VALUE);
  startup.hStdOutput = startup.hStdError = INVALID_HANDLE_VALUE;
  std::string command = commandLine(MERKASTO_BINARY, {});
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             dir.path().c_str(), &startup, &child));
  CloseHandle(startup.hStdInput);
  ASSERT_EQ(WaitForSingleObject(child.hProcess, 20000), WAIT_OBJECT_0);
  DWORD status = 1;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(dir.read("OUT.TXT").substr(0, 5), "\tWIG\t") << "prompts written into the table";
  EXPECT_EQ(dir.read("OUT.TXT").find("Podaj"), std::string::npos);
}

TEST(WindowsFiles, DevicesAndFoldersAreRefusedAsFiles) {
  const struct {
    std::string input;
    std::string name;
  } cases[] = {
      {"1NUL\n", "NUL"}, {"1CON\n", "CON"}, {"2nul.txt\n", "nul.txt"},
      {"1sub\n", "sub"}, {"4NUL\n", "NUL"}, {"4CON\n", "CON"},
  };
  for (const auto& [input, name] : cases) {
    SCOPED_TRACE(input);
    TempDir dir;
    dir.write("MOX.DAT", DATABASE.bytes());
    std::filesystem::create_directory(dir.path() + "/sub");
    RunResult run = runIn(dir, input);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(endsWith(run.output, crlf(cannotOpen(name)))) << run.output;
    EXPECT_TRUE(run.files == FileMap({{"MOX.DAT", DATABASE.bytes()}}));
  }
}

// Without a console a typed name is read in the ANSI code page, which Wine takes from the
// locale of the environment (1252 here: a Polish locale would give 1250, but without it
// installed Wine could store no such name on the Linux side). The system converts 1252.
TEST(WindowsNames, ATypedNameWithLettersBeyondAsciiIsTheFileOfThatNameAndIsShownAsTyped) {
  const std::wstring name = L"KURSY_\u00F3\u00E9.TXT";  // o-acute, e-acute
  char typed[64];
  BOOL lost = FALSE;
  ASSERT_GT(WideCharToMultiByte(GetACP(), WC_NO_BEST_FIT_CHARS, name.c_str(), -1, typed,
                                sizeof typed, nullptr, &lost),
            0);
  if (lost) GTEST_SKIP() << "the ANSI code page " << GetACP() << " has no such letters";
  TempDir dir;
  dir.write("MOX.DAT", DATABASE.bytes());
  RunResult plain = runIn(dir, "4PLAIN.TXT\n1\n");
  ASSERT_EQ(plain.status, 0) << plain.output;
  RunResult accented = runIn(dir, "4" + std::string(typed) + "\n1\n");
  EXPECT_EQ(accented.status, 0) << accented.output;
  const std::filesystem::path written = std::filesystem::path(dir.path()) / name;
  ASSERT_TRUE(std::filesystem::exists(written));
  std::ifstream in(written, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), dir.read("PLAIN.TXT"));
  // A missing file of such a name is named in the refusal in the bytes typed.
  RunResult missing = runIn(dir, "1" + std::string(typed) + "X\n");
  EXPECT_TRUE(endsWith(missing.output, crlf(cannotOpen(std::string(typed) + "X"))))
      << missing.output;
}

// The Polish pages through the platform's own tables, in this process: the bytes a console
// set to that page delivers name the file whose UTF-16 name has those letters.
// Windows opens a name in any case and without its trailing dots as the same file, so each of
// these is the portfolio, and no output may replace it: the one a view reads, or the user's
// beside the database where the view reads none.
TEST(WindowsNames, EveryOutputRefusesThePortfolioUnderAnySpelling) {
  const std::string holdings = "ALFA 1\r\n";
  for (const std::string name : {"merkasto.pfl", "MERKASTO.PFL.", ".\\Merkasto.Pfl"}) {
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"chart", "ALFA", "--svg"},
                                               {"chart", "--portfolio", "--svg"},
                                               {"export", "--format", "csv", "--output"},
                                               {"report", "--output"}}) {
      TempDir dir;
      buildDatabase(dir,
                    "company 101 code ALFA\nsession 1 label \"2026-12-22\" wig 1000\n"
                    "quote ALFA 10 - 0 1\n");
      dir.write("MERKASTO.PFL", holdings);
      std::vector<std::string> arguments = command;
      arguments.push_back(name);
      SCOPED_TRACE(command[0] + " " + name);
      RunResult run = runMoxdb(dir, arguments);
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_NE(run.output.find("nie zapisze wyniku na plik portfela"), std::string::npos)
          << run.output;
      EXPECT_EQ(dir.read("MERKASTO.PFL"), holdings);
    }
  }
}

TEST(WindowsNames, PolishCodePagesNameTheFilesOfTheirLetters) {
  const struct {
    unsigned page;
    std::string typed;
  } cases[] = {
      {852, "KURSY_\xA2\xBE\x88.TXT"},
      {1250, "KURSY_\xF3\xBF\xB3.TXT"},
      {65001, "KURSY_\xC3\xB3\xC5\xBC\xC5\x82.TXT"},
  };
  const std::wstring name = L"KURSY_\u00F3\u017C\u0142.TXT";  // o-acute, z-dot, l-stroke
  for (const auto& [page, typed] : cases) {
    SCOPED_TRACE(page);
    TempDir dir;
    const std::string path = dir.path() + "/" + typed;
    setNameCodePage(page);
    const uint8_t bytes[] = {'o', 'k'};
    EXPECT_EQ(createFileDurably(path.c_str(), bytes, sizeof bytes, NO_MODE), FileStatus::ok);
    uint8_t back[4];
    size_t size = 0;
    EXPECT_EQ(readFilePrefix(path.c_str(), back, sizeof back, &size), FileStatus::ok);
    EXPECT_EQ(size, 2u);
    setNameCodePage(CP_ACP);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path()) / name));
  }
}

TEST(WindowsLock, ARunWaitsWhileAnEarlierVersionHoldsTheLockFile) {
  TempDir dir;
  dir.write("MOX.DAT", DATABASE.bytes());
  // Held here as a run of an earlier version holds it: opened with no sharing.
  HANDLE held = CreateFileW(wide(dir.path() + "/MOX.LCK").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release([held] {
    Sleep(1500);
    CloseHandle(held);
  });
  RunResult run = runIn(dir, "0");
  release.join();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.substr(0, 60), crlf(FOLDER_WAITING + LOADING_LINE).substr(0, 60));
  EXPECT_EQ(occurrences(run.output, "czekam"), 1);
  EXPECT_TRUE(run.files == FileMap({{"MOX.DAT", DATABASE.bytes()}}));
}

// A run as a process of its own, its input a pipe fed when the test chooses, its output a file.
class HeldRun {
 public:
  explicit HeldRun(const TempDir& dir) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE reading;
    if (!CreatePipe(&reading, &input_, &inherit, 0)) throw std::runtime_error("pipe");
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    outputPath_ = io_.path() + "/output";
    HANDLE output =
        CreateFileA(outputPath_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = reading;
    startup.hStdOutput = startup.hStdError = output;
    std::string commandLine = std::string("\"") + MERKASTO_BINARY + "\"";
    const bool started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, dir.path().c_str(), &startup, &child_) != 0;
    CloseHandle(reading);
    CloseHandle(output);
    if (!started) throw std::runtime_error("cannot start the program");
  }
  ~HeldRun() {
    feed("");
    if (WaitForSingleObject(child_.hProcess, 20000) != WAIT_OBJECT_0)
      TerminateProcess(child_.hProcess, 1);
    CloseHandle(child_.hThread);
    CloseHandle(child_.hProcess);
  }
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  // Writes the text to the input and ends it.
  void feed(const std::string& text) {
    if (input_ == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    if (!text.empty())
      WriteFile(input_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(input_);
    input_ = INVALID_HANDLE_VALUE;
  }
  int finish() {
    WaitForSingleObject(child_.hProcess, 20000);
    DWORD status = 259;
    GetExitCodeProcess(child_.hProcess, &status);
    return static_cast<int>(status);
  }
  std::string output() const { return readFile(outputPath_); }
  bool waitForOutput(const std::string& piece) const {
    for (int tries = 0; tries < 400; ++tries) {
      if (output().find(piece) != std::string::npos) return true;
      Sleep(25);
    }
    return false;
  }

 private:
  TempDir io_;
  std::string outputPath_;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION child_{};
};

TEST(WindowsLock, ARunHeldAtTheMenuMakesTheNextWaitAndBothChangesAreKept) {
  TempDir dir;
  dir.write("MOX.DAT", DATABASE.bytes());
  HeldRun first(dir);
  ASSERT_TRUE(first.waitForOutput("wybierz opcje : ")) << first.output();
  HeldRun second(dir);
  second.feed(SPLIT);
  ASSERT_TRUE(second.waitForOutput("czekam")) << second.output();
  Sleep(200);
  EXPECT_EQ(second.output(), crlf("\n\n Baza jest uzywana przez inny program, czekam... \n"))
      << "the waiting run went on";
  EXPECT_FALSE(dir.exists("MOX.OLD"));

  first.feed(SPLIT);
  EXPECT_EQ(first.finish(), 0) << first.output();
  EXPECT_EQ(second.finish(), 0) << second.output();
  EXPECT_TRUE(endsWith(first.output(), crlf(SAVED))) << first.output();
  EXPECT_TRUE(endsWith(second.output(), crlf(SAVED))) << second.output();
  EXPECT_EQ(occurrences(second.output(), "czekam"), 1);
  // Each split halved the price once: the second worked on the first's database.
  MoxFile twice = DATABASE;
  twice.companies[0].quotes[0].price /= 4;
  EXPECT_TRUE(dir.read("MOX.DAT") == twice.bytes());
  EXPECT_TRUE(dir.read("MOX.OLD") == splitDatabase()) << "the backup is the state between";
}

TEST(WindowsLock, ARunThatEndsReleasesTheLockForTheNext) {
  TempDir dir;
  dir.write("MOX.DAT", DATABASE.bytes());
  ASSERT_EQ(runIn(dir, SPLIT).status, 0);
  RunResult second = runIn(dir, SPLIT);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(occurrences(second.output, "czekam"), 0);
}

RunOptions limited() {
  RunOptions options;
  options.timeoutSeconds = 60;  // a run that waits for the lock instead of refusing ends here
  return options;
}

TEST(WindowsLock, AFolderUnderTheLockFileNameIsRefusedAtOnce) {
  TempDir dir;
  dir.write("MOX.DAT", DATABASE.bytes());
  ASSERT_TRUE(CreateDirectoryW(wide(dir.path() + "/MOX.LCK").c_str(), nullptr));
  RunResult program = runIn(dir, SPLIT, limited());
  EXPECT_EQ(program.status, 1);
  EXPECT_TRUE(endsWith(program.output, crlf(cannotOpen("MOX.DAT")))) << program.output;
  RunResult tool = runMoxdb(dir, {"split", "C01", "1", "2"}, limited());
  EXPECT_EQ(tool.status, 1);
  EXPECT_NE(tool.output.find("nie moge zablokowac katalogu bazy"), std::string::npos)
      << tool.output;
  EXPECT_TRUE(dir.read("MOX.DAT") == DATABASE.bytes());
}

// moxdb started with a wide command line, as Explorer or a console starts it, in `dir`; its
// status.
DWORD runMoxdbWide(const TempDir& dir, const std::wstring& arguments) {
  std::wstring line = L"\"" + wide(MOXDB_BINARY) + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      wide(dir.path()).c_str(), &startup, &child))
    return 255;
  DWORD status = 255;
  if (WaitForSingleObject(child.hProcess, 20000) == WAIT_OBJECT_0)
    GetExitCodeProcess(child.hProcess, &status);
  else
    TerminateProcess(child.hProcess, 255);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return status;
}

// A name with a letter the ANSI code page lacks (l-stroke on 1252, n-tilde on 1250) is the file
// of that name, never the look-alike without the mark that already exists beside it.
TEST(WindowsNames, MoxdbTakesEveryLetterOfItsArgumentsExactly) {
  const struct {
    std::wstring marked, plain;
  } cases[] = {{L"wynik_\u0142", L"wynik_l"}, {L"wynik_\u00F1", L"wynik_n"}};
  for (const auto& [marked, plain] : cases) {
    SCOPED_TRACE(std::filesystem::path(marked).string());
    TempDir dir;
    const std::filesystem::path folder = wide(dir.path());
    dir.write("MOX.DAT", DATABASE.bytes());
    std::ofstream(folder / (plain + L".csv")) << "kept";
    EXPECT_EQ(runMoxdbWide(dir, L"export --format csv --output " + marked + L".csv"), 0u);
    EXPECT_EQ(dir.read(std::filesystem::path(plain + L".csv").string()), "kept");
    EXPECT_TRUE(std::filesystem::exists(folder / (marked + L".csv")));

    std::filesystem::copy_file(folder / "MOX.DAT", folder / (marked + L".DAT"));
    std::filesystem::copy_file(folder / "MOX.DAT", folder / (plain + L".DAT"));
    EXPECT_EQ(runMoxdbWide(dir, L"split --db " + marked + L".DAT C01 1 2"), 0u);
    EXPECT_TRUE(dir.read(std::filesystem::path(plain + L".DAT").string()) == DATABASE.bytes())
        << "the look-alike was split";
    std::ifstream split(folder / (marked + L".DAT"), std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(split), {}) == splitDatabase());
  }
}

// The report names its database as it was typed: the folder's Polish letters reach the page.
TEST(WindowsNames, TheReportShowsTheDatabasePathsLetters) {
  TempDir dir;
  const std::string folder = "z\xc5\x82oty";  // UTF-8, as the wide command line gives it
  ASSERT_TRUE(std::filesystem::create_directory(filePath(dir.path() + "/" + folder)));
  dir.write(folder + "/MOX.DAT", DATABASE.bytes());
  RunResult report =
      runMoxdb(dir, {"report", "--db", folder + "/MOX.DAT", "--output", "r.html"}, limited());
  EXPECT_EQ(report.status, 0) << report.output;
  EXPECT_NE(dir.read("r.html").find(folder + "/MOX.DAT"), std::string::npos);
}

// A folder whose path is longer than MAX_PATH, named as a user names it: moxdb locks, saves and
// rotates there. The folders are made and emptied here in the verbatim form, which has no limit.
TEST(WindowsLongPaths, MoxdbSavesInAFolderPastMaxPath) {
  TempDir top;
  std::string folder =
      "\\\\?\\" + std::filesystem::absolute(wide(top.path())).make_preferred().string();
  std::vector<std::string> made;
  while (folder.size() < 320) {
    folder += "\\" + std::string(60, 'k');
    ASSERT_TRUE(CreateDirectoryW(wide(folder).c_str(), nullptr)) << GetLastError();
    made.push_back(folder);
  }
  const std::string database = folder + "\\MOX.DAT";
  struct Cleanup {
    const std::string& folder;
    const std::vector<std::string>& made;
    ~Cleanup() {
      for (const char* name : {"MOX.DAT", "MOX.OLD", "MOX.NEW", "MOX.LCK"})
        DeleteFileW(wide(folder + "\\" + name).c_str());
      for (auto at = made.rbegin(); at != made.rend(); ++at) RemoveDirectoryW(wide(*at).c_str());
    }
  } cleanup{folder, made};
  const std::string bytes = DATABASE.bytes();
  ASSERT_EQ(createFileDurably(database.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()),
                              bytes.size(), NO_MODE),
            FileStatus::ok);
  const std::string named = database.substr(4);  // as typed, without the prefix
  for (int split = 1; split <= 2; ++split) {
    RunResult tool = runMoxdb(top, {"split", "--db", named, "C01", "1", "2"}, limited());
    EXPECT_EQ(tool.status, 0) << tool.output;
  }
  std::vector<uint8_t> now, backup;
  ASSERT_EQ(readWholeFile(database.c_str(), 1 << 20, now), FileStatus::ok);
  ASSERT_EQ(readWholeFile((folder + "\\MOX.OLD").c_str(), 1 << 20, backup), FileStatus::ok);
  MoxFile twice = DATABASE;
  twice.companies[0].quotes[0].price /= 4;
  EXPECT_TRUE(std::string(now.begin(), now.end()) == twice.bytes());
  EXPECT_TRUE(std::string(backup.begin(), backup.end()) == splitDatabase());
}

// Output names that are a database file in a spelling of its own, while that file does not
// exist yet (the verbatim prefix), or a stream of one: the program's export and moxdb's refuse
// them and write nothing.
TEST(WindowsOutputNames, VerbatimSpellingsAndStreamsOfTheDatabaseFilesAreRefused) {
  TempDir dir;
  const std::string verbatim =
      "\\\\?\\" + std::filesystem::absolute(wide(dir.path())).make_preferred().string() + "\\";
  for (const std::string& name :
       {verbatim + "MOX.OLD", verbatim + "MOX.NEW", verbatim + "mox.old",
        std::string("MOX.DAT::$DATA"), std::string("MOX.DAT:x"), verbatim + "MOX.DAT::$DATA"}) {
    SCOPED_TRACE(name);
    dir.write("MOX.DAT", DATABASE.bytes());
    RunResult program = runIn(dir, "4" + name + "\n1\n", limited());
    EXPECT_EQ(program.status, 1);
    EXPECT_TRUE(endsWith(program.output, crlf(cannotOpen(name)))) << program.output;
    RunResult tool = runMoxdb(dir, {"export", "--format", "csv", "--output", name}, limited());
    EXPECT_NE(tool.status, 0) << tool.output;
    EXPECT_TRUE(dir.files() == FileMap({{"MOX.DAT", DATABASE.bytes()}}));
  }
}

}  // namespace
