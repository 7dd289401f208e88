// A real terminal for a test: one pane of a tmux server of its own, running shell commands.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"

class TmuxPane {
 public:
  // Starts a pane `columns` wide and `rows` high whose shell runs `commands` (lines of sh) in
  // `folder` with `environment` (NAME=value entries) added. When they end, their status is
  // recorded and the pane stays open, so its screen can still be read.
  TmuxPane(int columns, int rows, const std::string& folder, const std::string& commands,
           const std::vector<std::string>& environment = {});
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool started() const { return started_; }

  // Keys by tmux's names ("Enter", "C-c", "3"), and text typed as it stands.
  void keys(const std::string& names) const;
  void type(const std::string& text) const;

  // The visible screen; with the escape sequences of its colours; with all scrolled off it.
  std::string screen() const;
  std::string screenWithEscapes() const;
  std::string everything() const;

  // Waits up to `limit` for the condition; false when it never held.
  static bool waitFor(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(60));
  bool waitForScreen(const std::string& text,
                     std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
  // Whether the commands have ended, waiting up to `limit`; then their exit status.
  bool ended(std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
  int status() const;

  // Ends the server and everything running in it.
  void kill();

 private:
  std::string tmux() const;

  TempDir control_;  // the script, the server's socket and the recorded status
  bool started_ = false;
};
