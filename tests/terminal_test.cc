// The program on a real terminal, a tmux pane: keys without Enter, escape sequences of function
// and cursor keys, clearing, the DOS letter in a UTF-8 locale, echo of typed answers, control
// bytes from a database, the terminal's settings after every way the run ends and while it is
// stopped, and the wait for another run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "harness.h"
#include "mox_builder.h"
#include "tmux.h"

namespace {

using namespace std::chrono_literals;

const std::string MENU_PROMPT = "wybierz opcje :";  // a screen line loses its trailing blank

// One program run in a pane of a tmux server of its own. The pane's script records `stty -g`
// before and after the program, and the program's exit status.
class TerminalRun {
 public:
  enum class Mode {
    plain,
    jobControl,    // the script stops with the program on Ctrl-Z, records `stty -g`, then `fg`
    folderLocked,  // another holder has the database's folder locked while the program starts
  };

  explicit TerminalRun(const FileMap& files, Mode mode = Mode::plain) {
    work_.write(files);
    if (mode == Mode::folderLocked) {
      lockHolder_ = open(work_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (lockHolder_ < 0 || flock(lockHolder_, LOCK_EX) != 0) return;
    }
    const std::string control = settings_.path();
    const std::string stopped = control + "/stopped";
    const std::string run = mode == Mode::jobControl
                                ? "set -m\n" + std::string(MERKASTO_BINARY) + "\nstty -g > " +
                                      stopped + ".tmp\nmv " + stopped + ".tmp " + stopped + "\nfg\n"
                                : std::string(MERKASTO_BINARY) + "\n";
    std::string commands = "trap : INT\n";  // the shell outlives a Ctrl-C meant for the program
    commands += "stty -g > " + control + "/before\n" + run;
    // The status the pane records is the program's, not that of the last stty.
    commands += "status=$?\nstty -g > " + control + "/after\n(exit $status)";
    pane_ = std::make_unique<TmuxPane>(120, 100, work_.path(), commands,
                                       std::vector<std::string>{"LC_ALL=C.UTF-8", "LANG=C.UTF-8"});
  }
  ~TerminalRun() {
    pane_.reset();
    if (lockHolder_ >= 0) close(lockHolder_);
  }

  bool started() const { return pane_ && pane_->started(); }
  const TempDir& work() const { return work_; }

  void keys(const std::string& names) const { pane_->keys(names); }
  void type(const std::string& text) const { pane_->type(text); }
  // The visible screen, and the screen with everything scrolled off it.
  std::string screen() const { return pane_->screen(); }
  std::string everything() const { return pane_->everything(); }

  // Waits up to ten seconds for the condition; then it is checked once more by the caller.
  bool waitFor(const std::function<bool()>& condition) const {
    return TmuxPane::waitFor(condition);
  }
  bool waitForScreen(const std::string& text) const { return pane_->waitForScreen(text); }
  bool ended() const { return pane_->ended(); }
  int status() const { return pane_->status(); }
  std::string settingsBefore() const { return settings_.read("before"); }
  std::string settingsAfter() const { return settings_.read("after"); }
  bool stopped() const {
    return waitFor([&] { return settings_.exists("stopped"); });
  }
  std::string settingsWhileStopped() const { return settings_.read("stopped"); }
  void releaseLock() {
    close(lockHolder_);
    lockHolder_ = -1;
  }

 private:
  TempDir work_, settings_;
  int lockHolder_ = -1;
  std::unique_ptr<TmuxPane> pane_;
};

#define START_OR_SKIP(run)                                                 \
  if (!haveCommand("tmux")) GTEST_SKIP() << "no tmux";                     \
  if (!(run).started()) GTEST_SKIP() << "tmux cannot start a server here"; \
  ASSERT_TRUE((run).waitForScreen(MENU_PROMPT)) << (run).screen()

void expectRestored(const TerminalRun& run) {
  ASSERT_TRUE(run.ended()) << run.screen();
  EXPECT_FALSE(run.settingsBefore().empty());
  EXPECT_EQ(run.settingsAfter(), run.settingsBefore()) << "terminal settings not restored";
}

const FileMap DATABASE{{"MOX.DAT", sampleDatabase(3, 5).bytes()}};

TEST(Terminal, TheMenuTakesOneKeyAndOtherKeysShowItOnceMore) {
  TerminalRun run(DATABASE);
  START_OR_SKIP(run);
  // The screen is cleared after loading, so only the menu is left on it.
  EXPECT_EQ(run.screen().find("Wczytywanie"), std::string::npos) << run.screen();

  // A function key, a cursor key, a digit that is no choice and Enter: one more menu each.
  const char* others[] = {"F1", "Up", "7", "Enter"};
  for (int count = 2; const char* key : others) {
    SCOPED_TRACE(key);
    run.keys(key);
    EXPECT_TRUE(run.waitFor([&] { return occurrences(run.everything(), MENU_PROMPT) >= count; }));
    ++count;
  }
  std::this_thread::sleep_for(300ms);  // nothing more may come
  EXPECT_EQ(occurrences(run.everything(), MENU_PROMPT), 5) << run.everything();
  EXPECT_FALSE(run.work().exists("MOX.OLD"));

  run.keys("0");  // no Enter
  expectRestored(run);
  EXPECT_EQ(run.status(), 0);
  EXPECT_EQ(run.screen().find(MENU_PROMPT), std::string::npos) << "choice 0 clears the screen";
}

TEST(Terminal, TheSplitClearsTheScreenAndShowsTheDosLetterAsUtf8) {
  TerminalRun run(DATABASE);
  START_OR_SKIP(run);
  run.keys("3");
  ASSERT_TRUE(run.waitForScreen("Kod spolki kt\xC3\xB3ra wykonala split akcji :")) << run.screen();
  EXPECT_EQ(run.screen().find(MENU_PROMPT), std::string::npos) << "choice 3 clears the screen";

  run.type("101");
  run.keys("Enter");
  EXPECT_TRUE(run.waitForScreen("split akcji : 101\n")) << "the typed answer is not echoed";
  run.type("5");
  run.keys("Enter");
  run.type("1");
  run.keys("Enter");
  expectRestored(run);
  EXPECT_EQ(run.status(), 0);
  EXPECT_TRUE(run.work().exists("MOX.OLD"));
}

TEST(Terminal, TheExportLeavesTheMenuOnScreenAndEchoesTheTypedName) {
  TerminalRun run(DATABASE);
  START_OR_SKIP(run);
  run.keys("4");
  ASSERT_TRUE(run.waitForScreen("beda wpisywane kursy :")) << run.screen();
  EXPECT_NE(run.screen().find(MENU_PROMPT + " 4"), std::string::npos) << "choice 4 clears nothing";

  run.type("Kursy_2024-v1.txt");
  run.keys("Enter");
  EXPECT_TRUE(run.waitForScreen("kursy : Kursy_2024-v1.txt\n")) << run.screen();
  run.type("5");
  run.keys("Enter");
  expectRestored(run);
  EXPECT_EQ(run.status(), 0);
  EXPECT_TRUE(run.work().exists("Kursy_2024-v1.txt"));
}

TEST(Terminal, AFailureRestoresTheTerminal) {
  TerminalRun run(DATABASE);
  START_OR_SKIP(run);
  run.keys("2");
  ASSERT_TRUE(run.waitForScreen("nowymi wynikami :")) << run.screen();
  run.type("BRAK.TXT");
  run.keys("Enter");
  expectRestored(run);
  EXPECT_EQ(run.status(), 1);
  EXPECT_NE(run.screen().find("Nie moge otworzyc pliku BRAK.TXT"), std::string::npos);
}

TEST(Terminal, CtrlCAtTheMenuOrAtAQuestionRestoresTheTerminal) {
  for (const char* choice : {"", "3"}) {
    SCOPED_TRACE(*choice ? "at a question" : "at the menu");
    TerminalRun run(DATABASE);
    START_OR_SKIP(run);
    if (*choice) {
      run.keys(choice);
      ASSERT_TRUE(run.waitForScreen("split akcji :")) << run.screen();
    }
    run.keys("C-c");
    expectRestored(run);
    EXPECT_EQ(run.status(), 128 + 2);  // ended by the signal itself
    EXPECT_FALSE(run.work().exists("MOX.OLD"));
  }
}

TEST(Terminal, ControlBytesOfACodeAreShownAsQuestionMarksWhilePipedOutputKeepsThem) {
  // ESC [2J clears a screen; BEL rings.
  const FileMap files{{"MOX.DAT", builtDatabase("company 101 code \"A\\x1b[2J\\x07B\"\n")}};
  TerminalRun run(files);
  START_OR_SKIP(run);
  run.keys("3");
  EXPECT_TRUE(run.waitForScreen("101 : A?[2J?B")) << run.screen();
  EXPECT_NE(run.screen().find("Kod spolki"), std::string::npos);
  run.keys("C-c");
  expectRestored(run);

  RunResult piped = runMerkasto(files, "3");
  EXPECT_NE(piped.output.find("101 : A\x1b[2J\x07"
                              "B"),
            std::string::npos)
      << piped.output;
}

TEST(Terminal, CtrlZGivesTheShellItsTerminalAndFgTheKeysBack) {
  TerminalRun run(DATABASE, TerminalRun::Mode::jobControl);
  START_OR_SKIP(run);
  run.keys("C-z");
  ASSERT_TRUE(run.stopped()) << run.screen();
  EXPECT_EQ(run.settingsWhileStopped(), run.settingsBefore()) << "stopped with the keys raw";
  // Continued: one key without Enter is a choice again.
  ASSERT_TRUE(run.waitForScreen(MENU_PROMPT)) << run.screen();
  run.keys("3");
  ASSERT_TRUE(run.waitForScreen("split akcji :")) << run.screen();
  run.keys("C-c");
  expectRestored(run);
  EXPECT_FALSE(run.work().exists("MOX.OLD"));
}

TEST(Terminal, ARunWaitingForTheFolderSaysSoOnceAndCtrlCEndsTheWait) {
  for (bool interrupted : {true, false}) {
    SCOPED_TRACE(interrupted ? "interrupted" : "let in");
    TerminalRun run(DATABASE, TerminalRun::Mode::folderLocked);
    if (!run.started()) GTEST_SKIP() << "tmux cannot start a server here";
    ASSERT_TRUE(run.waitForScreen("Baza jest uzywana przez inny program, czekam..."))
        << run.screen();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(occurrences(run.everything(), "czekam"), 1);
    EXPECT_EQ(run.screen().find("Wczytywanie"), std::string::npos) << "loaded while locked";
    if (interrupted) {
      run.keys("C-c");
      expectRestored(run);
      EXPECT_EQ(run.status(), 128 + 2);
      continue;
    }
    run.releaseLock();
    ASSERT_TRUE(run.waitForScreen(MENU_PROMPT)) << run.screen();
    run.keys("0");
    expectRestored(run);
    EXPECT_EQ(run.status(), 0);
  }
}

}  // namespace
