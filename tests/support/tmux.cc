/*
 * Runs shell commands inside a private tmux server, so that a test can type at them and read what
 * they draw. The constructor writes a script and starts it in a detached session; the other
 * methods reach that server through the socket in control_. The script leaves its exit status in a
 * file there, and ended() waits for that file, so status() means something only once ended() has
 * returned true.
 */
#include "tmux.h"

#include <cstdlib>
#include <thread>

namespace {

std::string shellWord(const std::string& word) {
  std::string text = "'";
  // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped quote
  // added and the word reopened: it's becomes 'it'\''s'.
  for (char ch : word) text += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return text + "'";
}

}  // namespace

TmuxPane::TmuxPane(int columns, int rows, const std::string& folder, const std::string& commands,
                   const std::vector<std::string>& environment) {
  const std::string status = control_.path() + "/status";
  // The status is written under another name and then renamed, so ended() cannot find a
  // half-written file. The sleep keeps the pane open for up to ten minutes.
  control_.write("run.sh", "cd " + shellWord(folder) + "\n" + commands + "\necho $? > " + status +
                               ".tmp\nmv " + status + ".tmp " + status + "\nexec sleep 600\n");
  std::string shell = "env";
  // Entries go in unquoted, so they must hold no spaces or shell characters.
  for (const std::string& entry : environment) shell += " " + entry;
  shell += " sh " + control_.path() + "/run.sh";
  started_ = std::system((tmux() + " new-session -d -x " + std::to_string(columns) + " -y " +
                          std::to_string(rows) + " " + shellWord(shell))
                             .c_str()) == 0;
}

TmuxPane::~TmuxPane() {
  kill();
}

void TmuxPane::kill() {
  // Clearing started_ makes a second call, such as the destructor's after an explicit kill, do
  // nothing.
  if (started_) std::system((tmux() + " kill-server 2>/dev/null").c_str());
  started_ = false;
}

void TmuxPane::keys(const std::string& names) const {
  // The names stay unquoted so that "C-c Enter" sends two keys; type() quotes its text and uses
  // -l, so "Enter" there is five letters.
  std::system((tmux() + " send-keys -t 0 " + names).c_str());
}

void TmuxPane::type(const std::string& text) const {
  std::system((tmux() + " send-keys -t 0 -l " + shellWord(text)).c_str());
}

std::string TmuxPane::screen() const {
  return commandOutput(tmux() + " capture-pane -p -t 0");
}

std::string TmuxPane::screenWithEscapes() const {
  return commandOutput(tmux() + " capture-pane -p -e -t 0");
}

std::string TmuxPane::everything() const {
  return commandOutput(tmux() + " capture-pane -p -S - -t 0");
}

bool TmuxPane::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  // Counted in pauses rather than by the clock, so that slow captures on a busy machine do not
  // eat into the time the program is given.
  const std::chrono::milliseconds pause(50);
  // Ten seconds allow 200 checks, 50 ms apart; a limit of zero returns false without checking.
  for (auto waited = std::chrono::milliseconds(0); waited < limit; waited += pause) {
    if (condition()) return true;
    std::this_thread::sleep_for(pause);
  }
  return false;
}

bool TmuxPane::waitForScreen(const std::string& text, std::chrono::milliseconds limit) const {
  return waitFor([&] { return screen().find(text) != std::string::npos; }, limit);
}

bool TmuxPane::ended(std::chrono::milliseconds limit) const {
  return waitFor([&] { return control_.exists("status"); }, limit);
}

int TmuxPane::status() const {
  return std::atoi(control_.read("status").c_str());
}

std::string TmuxPane::tmux() const {
  // Unsetting TMUX lets this work from within another tmux session, and the empty configuration
  // keeps the user's settings out.
  return "env -u TMUX tmux -u -f /dev/null -S " + control_.path() + "/tmux";
}
