// The programs on a Windows console, read and typed through the console's own calls: one key
// without Enter, the input mode back as it was after every way a run ends (Ctrl-C, Ctrl-Break
// and a closed window among them), clearing, the DOS letter on each output code page, the wait
// for the folder, and moxdb's width, colour and braille. The test needs a console of its own (a
// terminal, under Wine); without one it skips.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "harness_windows.h"
#include "mox_builder.h"

namespace {

using namespace std::chrono_literals;

const std::string MENU_PROMPT = "wybierz opcje :";  // a screen line loses its trailing blanks
const std::string WAITING = "Baza jest uzywana przez inny program, czekam...";
constexpr DWORD LINE_KEYS = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

HANDLE consoleFile(const wchar_t* name, SECURITY_ATTRIBUTES* inherit = nullptr) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     inherit, OPEN_EXISTING, 0, nullptr);
}

const HANDLE INPUT = consoleFile(L"CONIN$");
const HANDLE SCREEN = consoleFile(L"CONOUT$");

bool haveConsole() {
  DWORD mode;
  return GetConsoleMode(INPUT, &mode) != 0 && GetConsoleMode(SCREEN, &mode) != 0;
}

DWORD inputMode() {
  DWORD mode = 0;
  GetConsoleMode(INPUT, &mode);
  return mode;
}

DWORD outputMode() {
  DWORD mode = 0;
  GetConsoleMode(SCREEN, &mode);
  return mode;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return "";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

CONSOLE_SCREEN_BUFFER_INFO screenInfo() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(SCREEN, &info);
  return info;
}

// One row of the screen buffer, as UTF-8, without its trailing blanks.
std::string row(SHORT y) {
  const CONSOLE_SCREEN_BUFFER_INFO info = screenInfo();
  std::wstring cells(static_cast<size_t>(info.dwSize.X), L' ');
  DWORD read = 0;
  ReadConsoleOutputCharacterW(SCREEN, cells.data(), static_cast<DWORD>(cells.size()), COORD{0, y},
                              &read);
  cells.resize(read);
  while (!cells.empty() && cells.back() == L' ') cells.pop_back();
  return utf8(cells);
}

// The colour attributes of the cells of one row.
std::vector<WORD> rowColours(SHORT y) {
  const CONSOLE_SCREEN_BUFFER_INFO info = screenInfo();
  std::vector<WORD> attributes(static_cast<size_t>(info.dwSize.X));
  DWORD read = 0;
  ReadConsoleOutputAttribute(SCREEN, attributes.data(), static_cast<DWORD>(attributes.size()),
                             COORD{0, y}, &read);
  attributes.resize(read);
  return attributes;
}

// The whole screen buffer, a line per row.
std::string screen() {
  std::string text;
  for (SHORT y = 0; y < screenInfo().dwSize.Y; ++y) text += row(y) + "\n";
  return text;
}

void clearScreen(const std::string& leftOver = "") {
  const CONSOLE_SCREEN_BUFFER_INFO info = screenInfo();
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD done;
  FillConsoleOutputCharacterW(SCREEN, L' ', cells, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(SCREEN, info.wAttributes, cells, COORD{0, 0}, &done);
  if (!leftOver.empty())
    WriteConsoleOutputCharacterA(SCREEN, leftOver.data(), static_cast<DWORD>(leftOver.size()),
                                 COORD{0, 0}, &done);
  SetConsoleCursorPosition(SCREEN, COORD{0, 1});
}

// Whether the text holds a braille pattern, U+2800 to U+28FF.
bool hasBraille(const std::string& text) {
  for (size_t at = text.find('\xE2'); at != std::string::npos; at = text.find('\xE2', at + 1))
    if (at + 1 < text.size() && (static_cast<unsigned char>(text[at + 1]) & 0xFC) == 0xA0)
      return true;
  return false;
}

bool waitFor(const std::function<bool()>& condition) {
  for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(20ms))
    if (condition()) return true;
  return condition();
}

bool waitForScreen(const std::string& text) {
  return waitFor([&] { return screen().find(text) != std::string::npos; });
}

// A key pressed and let go; Enter and the function keys by their virtual key codes.
void press(wchar_t character, WORD virtualKey = 0) {
  if (virtualKey == 0) virtualKey = LOBYTE(VkKeyScanW(character));
  INPUT_RECORD records[2]{};
  for (int i = 0; i < 2; ++i) {
    KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    records[i].EventType = KEY_EVENT;
    key.bKeyDown = i == 0;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = virtualKey;
    key.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    key.uChar.UnicodeChar = character;
  }
  DWORD written;
  WriteConsoleInputW(INPUT, records, 2, &written);
}

void type(const std::string& text) {
  for (char ch : text) press(static_cast<wchar_t>(ch));
}

void pressEnter() {
  press(L'\r', VK_RETURN);
}

// The test shares the console with the run, so its own Ctrl-C is let pass.
BOOL WINAPI passOn(DWORD) {
  return TRUE;
}

// One run of a real binary on the test's console, in a folder of its own, on a cleared screen
// and with the console's output code page set for it; the page and the input mode are put
// back afterwards.
class ConsoleRun {
 public:
  struct Setup {
    std::vector<std::string> arguments{};
    std::vector<std::string> environment{};
    UINT codePage = 852;
    std::string leftOver{};  // text on the screen before the run
    const char* binary = MERKASTO_BINARY;
    bool folderLocked = false;
  };

  explicit ConsoleRun(const FileMap& files) : ConsoleRun(files, Setup{}) {}
  ConsoleRun(const FileMap& files, const Setup& setup)
      : modeBefore_(inputMode()),
        outputModeBefore_(outputMode()),
        savedPage_(GetConsoleOutputCP()) {
    work_.write(files);
    if (setup.folderLocked) {
      lock_ = CreateFileA((work_.path() + "/MOX.LCK").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                          nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (lock_ == INVALID_HANDLE_VALUE) return;
    }
    SetConsoleOutputCP(setup.codePage);
    SetConsoleCtrlHandler(passOn, TRUE);
    // Wine's console keeps the read of a run that Ctrl-C ended and gives it the next line; one
    // typed while nobody else reads goes to such a read, or is flushed.
    type("x");
    pressEnter();
    std::this_thread::sleep_for(50ms);
    FlushConsoleInputBuffer(INPUT);
    clearScreen(setup.leftOver);
    std::string command = commandLine(setup.binary, setup.arguments);
    std::string environment = environmentBlock(setup.environment);
    // The console itself, whatever the test's own standard streams lead to.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE input = consoleFile(L"CONIN$", &inherit);
    HANDLE output = consoleFile(L"CONOUT$", &inherit);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = startup.hStdError = output;
    started_ = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                              environment.data(), work_.path().c_str(), &startup, &child_) != 0;
    CloseHandle(input);
    CloseHandle(output);
  }
  ~ConsoleRun() {
    if (started_ && !ended()) TerminateProcess(child_.hProcess, 1);
    if (started_) {
      CloseHandle(child_.hThread);
      CloseHandle(child_.hProcess);
    }
    releaseLock();
    SetConsoleMode(INPUT, modeBefore_);
    SetConsoleMode(SCREEN, outputModeBefore_);
    SetConsoleOutputCP(savedPage_);
  }
  ConsoleRun(const ConsoleRun&) = delete;
  ConsoleRun& operator=(const ConsoleRun&) = delete;

  bool started() const { return started_; }
  HANDLE process() const { return child_.hProcess; }
  const TempDir& work() const { return work_; }
  DWORD modeBefore() const { return modeBefore_; }
  DWORD outputModeBefore() const { return outputModeBefore_; }

  bool ended() const { return WaitForSingleObject(child_.hProcess, 10000) == WAIT_OBJECT_0; }
  DWORD status() const {
    DWORD status = STILL_ACTIVE;
    GetExitCodeProcess(child_.hProcess, &status);
    return status;
  }
  void releaseLock() {
    if (lock_ != INVALID_HANDLE_VALUE) CloseHandle(lock_);
    lock_ = INVALID_HANDLE_VALUE;
  }

 private:
  // Put back however the constructor ends.
  DWORD modeBefore_, outputModeBefore_;
  UINT savedPage_;
  TempDir work_;
  HANDLE lock_ = INVALID_HANDLE_VALUE;
  bool started_ = false;
  PROCESS_INFORMATION child_{};
};

#define CONSOLE_OR_SKIP() \
  if (!haveConsole()) GTEST_SKIP() << "no console: run on a terminal, as test-windows.sh does"

#define START(run)              \
  ASSERT_TRUE((run).started()); \
  ASSERT_TRUE(waitForScreen(MENU_PROMPT)) << screen()

void expectRestored(const ConsoleRun& run) {
  ASSERT_TRUE(run.ended()) << screen();
  EXPECT_EQ(inputMode(), run.modeBefore()) << "console input mode not restored";
}

const FileMap DATABASE{{"MOX.DAT", sampleDatabase(3, 5).bytes()}};

TEST(WindowsConsole, TheMenuTakesOneKeyWithoutEnterOrEcho) {
  CONSOLE_OR_SKIP();
  ConsoleRun run(DATABASE, {.leftOver = "left over from before"});
  START(run);
  EXPECT_EQ(inputMode() & LINE_KEYS, 0u) << "the menu waits for a line";
  EXPECT_NE(run.modeBefore() & LINE_KEYS, 0u);
  // Cleared after loading: nothing from before and no loading line is left.
  EXPECT_EQ(screen().find("left over"), std::string::npos) << screen();
  EXPECT_EQ(screen().find("Wczytywanie"), std::string::npos) << screen();
  EXPECT_EQ(row(2), "        MERKASTO  1.3.4  demo");

  // A digit that is no choice and Enter: one more menu each. A function key sends no character
  // on a console, so it is no key at all.
  type("7");
  ASSERT_TRUE(waitFor([] { return occurrences(screen(), MENU_PROMPT) == 2; })) << screen();
  pressEnter();
  ASSERT_TRUE(waitFor([] { return occurrences(screen(), MENU_PROMPT) == 3; })) << screen();
  press(0, VK_F1);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(occurrences(screen(), MENU_PROMPT), 3) << screen();

  type("0");  // no Enter
  expectRestored(run);
  EXPECT_EQ(run.status(), 0u);
  EXPECT_EQ(screen().find(MENU_PROMPT), std::string::npos) << "choice 0 clears the screen";
  EXPECT_FALSE(run.work().exists("MOX.OLD"));
}

TEST(WindowsConsole, TheSplitEchoesTypedAnswersInLineModeAndSaves) {
  CONSOLE_OR_SKIP();
  ConsoleRun run(DATABASE);
  START(run);
  type("3");
  ASSERT_TRUE(waitForScreen("split akcji :")) << screen();
  EXPECT_EQ(screen().find(MENU_PROMPT), std::string::npos) << "choice 3 clears the screen";
  EXPECT_EQ(inputMode(), run.modeBefore()) << "a question takes a line, echoed";
  type("101");
  EXPECT_TRUE(waitForScreen("split akcji : 101")) << "the typed answer is not echoed";
  pressEnter();
  for (const char* answer : {"5", "1"}) {
    type(answer);
    pressEnter();
  }
  expectRestored(run);
  EXPECT_EQ(run.status(), 0u);
  EXPECT_TRUE(run.work().exists("MOX.OLD"));
}

// A typed name is taken in the console's input code page exactly, never as a look-alike: on
// 1250 l-stroke is a letter of the name; on 1252, which lacks it, the name is refused and the
// file with a plain "l" is left as it was.
TEST(WindowsConsole, ATypedNameIsTakenExactlyOrRefused) {
  CONSOLE_OR_SKIP();
  const UINT inputPage = GetConsoleCP();
  for (const auto& [page, made] : {std::pair{1250u, true}, std::pair{1252u, false}}) {
    SCOPED_TRACE(page);
    SetConsoleCP(page);
    FileMap files = DATABASE;
    files["wynik_l.txt"] = "kept";
    ConsoleRun run(files, {.codePage = page});
    START(run);
    type("4wynik_");
    press(L'\u0142');
    type(".txt");
    pressEnter();
    if (made) {
      ASSERT_TRUE(waitForScreen("chcesz zaczac")) << screen();
      type("1");
      pressEnter();
    }
    expectRestored(run);
    EXPECT_EQ(run.status(), made ? 0u : 1u) << screen();
    EXPECT_EQ(run.work().read("wynik_l.txt"), "kept");
    EXPECT_EQ(
        std::filesystem::exists(std::filesystem::path(run.work().path()) / L"wynik_\u0142.txt"),
        made);
  }
  SetConsoleCP(inputPage);
}

// Code page 852 has the letter at A2h, as DOS had; on the others the program writes that page's
// own, so the console shows the same letter.
TEST(WindowsConsole, TheDosLetterShowsOnEachOutputCodePage) {
  CONSOLE_OR_SKIP();
  for (UINT codePage : {852u, 1250u, 65001u}) {
    SCOPED_TRACE(codePage);
    ConsoleRun run(DATABASE, {.codePage = codePage});
    START(run);
    type("3");
    EXPECT_TRUE(waitForScreen(" Kod spolki kt\xC3\xB3ra wykonala split akcji :")) << screen();
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    expectRestored(run);
  }
}

TEST(WindowsConsole, AFailureRestoresTheInputMode) {
  CONSOLE_OR_SKIP();
  ConsoleRun run(DATABASE);
  START(run);
  type("2");
  ASSERT_TRUE(waitForScreen("nowymi wynikami :")) << screen();
  type("BRAK.TXT");
  pressEnter();
  expectRestored(run);
  EXPECT_EQ(run.status(), 1u);
  EXPECT_NE(screen().find("Nie moge otworzyc pliku BRAK.TXT"), std::string::npos) << screen();
}

// Windows' own status for an interrupted run, so that a batch file sees it fail. Ctrl-C comes
// as a console sends it. Wine's console sends neither Ctrl-Break nor the window's closing, so
// those come as Windows delivers every such event: a thread of the system's control routine,
// started in the process.
TEST(WindowsConsole, CtrlCCtrlBreakOrAClosedWindowEndsTheRunWithNothingWritten) {
  CONSOLE_OR_SKIP();
  enum class Where { menu, question, wait };
  const struct {
    DWORD event;
    Where where;
  } cases[] = {
      {CTRL_C_EVENT, Where::menu},         {CTRL_C_EVENT, Where::question},
      {CTRL_C_EVENT, Where::wait},         {CTRL_BREAK_EVENT, Where::menu},
      {CTRL_CLOSE_EVENT, Where::question},
  };
  // Through void*: the address is a thread's start, not the FARPROC it comes as.
  const auto controlRoutine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
  ASSERT_NE(controlRoutine, nullptr);
  for (const auto& [event, where] : cases) {
    SCOPED_TRACE("event " + std::to_string(event) + " at " + std::to_string(int(where)));
    ConsoleRun run(DATABASE, {.folderLocked = where == Where::wait});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(waitForScreen(where == Where::wait ? WAITING : MENU_PROMPT)) << screen();
    if (where == Where::question) {
      type("3");
      ASSERT_TRUE(waitForScreen("split akcji :")) << screen();
      type("101");
    }
    if (event == CTRL_C_EVENT) {
      GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    } else {
      HANDLE thread = CreateRemoteThread(run.process(), nullptr, 0, controlRoutine,
                                         reinterpret_cast<void*>(uintptr_t{event}), 0, nullptr);
      ASSERT_NE(thread, nullptr);
      CloseHandle(thread);
    }
    expectRestored(run);
    EXPECT_EQ(run.status(), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    run.releaseLock();
    EXPECT_EQ(run.work().files(), DATABASE);
  }
}

TEST(WindowsConsole, ARunWaitingForTheFolderSaysSoOnceAndGoesOnWhenLetIn) {
  CONSOLE_OR_SKIP();
  ConsoleRun run(DATABASE, {.folderLocked = true});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(waitForScreen(WAITING)) << screen();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(occurrences(screen(), "czekam"), 1);
  EXPECT_EQ(screen().find("Wczytywanie"), std::string::npos) << "loaded while locked";
  run.releaseLock();
  ASSERT_TRUE(waitForScreen(MENU_PROMPT)) << screen();
  type("0");
  expectRestored(run);
  EXPECT_EQ(run.status(), 0u);
}

// moxdb takes the console's width, whatever COLUMNS says; draws in braille only on a UTF-8
// console; and colours only a console that acts on escapes, which it gives its mode back after.
TEST(WindowsConsole, MoxdbDrawsTheChartAcrossTheConsoleAsItShowsIt) {
  CONSOLE_OR_SKIP();
  TempDir demo;
  layOutDemo(demo);
  const std::vector<std::string> CHART{"chart", "CERPOL", "--height", "4"};
  const struct {
    const char* name;
    UINT codePage;
    std::vector<std::string> environment;
    bool braille;
  } cases[] = {
      {"852, colour wanted", 852, {"COLUMNS=40"}, false},
      {"852, NO_COLOR", 852, {"COLUMNS=40", "NO_COLOR=1"}, false},
      {"65001, colour wanted", 65001, {"COLUMNS=40"}, true},
  };
  for (const auto& [name, codePage, environment, braille] : cases) {
    SCOPED_TRACE(name);
    ConsoleRun::Setup setup;
    setup.binary = MOXDB_BINARY;
    setup.arguments = CHART;
    setup.environment = environment;
    setup.codePage = codePage;
    ConsoleRun run(demo.files(), setup);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.ended()) << screen();
    EXPECT_EQ(run.status(), 0u);
    EXPECT_EQ(outputMode(), run.outputModeBefore()) << "console output mode not restored";

    // The same chart through a pipe, in the same characters, and as wide as the console takes
    // a line without wrapping it before its newline: one column less than its width.
    std::vector<std::string> piped = CHART;
    piped.insert(piped.end(), {"--width", std::to_string(screenInfo().srWindow.Right)});
    if (!braille) piped.push_back("--ascii");
    const UINT page = GetConsoleOutputCP();
    SetConsoleOutputCP(codePage);  // braille or not is the console's code page, piped or not
    const RunResult expected = runMoxdb(demo, piped);
    SetConsoleOutputCP(page);
    ASSERT_EQ(expected.status, 0) << expected.output;
    const std::vector<std::string> chart = lines(expected.output);
    for (size_t line = 0; line < chart.size(); ++line) {
      const SHORT y = static_cast<SHORT>(1 + line);
      EXPECT_EQ(row(y), chart[line].substr(0, chart[line].find_last_not_of(' ') + 1)) << screen();
      if (occurrences(name, "NO_COLOR") == 0) continue;
      for (WORD colour : rowColours(y)) EXPECT_EQ(colour, screenInfo().wAttributes);
    }
    EXPECT_EQ(hasBraille(screen()), braille) << screen();
    EXPECT_EQ(screen().find('\x1b'), std::string::npos) << "escapes shown as text";
  }
}

}  // namespace
