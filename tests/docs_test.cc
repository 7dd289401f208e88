// The examples of README.md and docs/*.md, run as a user would run them. Every code block holding a
// command that starts with `moxdb` or pipes into `merkasto` runs as a shell script in a fresh copy
// of the demo folder, and each such command must end with status 0, or with N when the line ends
// in the comment `# exit status N`. A block after `<!-- not run -->` is only an illustration; one
// after `<!-- file NAME -->` is written into every scratch folder of its document as NAME; one
// after `<!-- screen keys: K... -->` is what a terminal shows when the words K are typed into the
// program (`Enter` for the key) in the demo folder. The documents are read when the test runs, so
// examples added later are picked up without a rebuild.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "tmux.h"

namespace {

const std::string SOURCE_DIR = std::string(TEST_DATA_DIR) + "/../..";

struct Block {
  std::string document;
  int line = 0;                    // of the block's first line, counted from 1
  std::string marker;              // the HTML comment just above the block, without <!-- -->
  std::vector<std::string> lines;  // without the block's indentation
};

// Indented and fenced code blocks, each with the marker comment on the nearest non-blank line
// above it.
std::vector<Block> codeBlocks(const std::string& document) {
  std::ifstream in(SOURCE_DIR + "/" + document);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  std::vector<Block> blocks;
  std::string lastNonBlank;
  bool previousBlank = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const bool fenced = trimmed(line).starts_with("```");
    if (!fenced && !(previousBlank && line.starts_with("    "))) {
      previousBlank = trimmed(line).empty();
      if (!previousBlank) lastNonBlank = trimmed(line);
      continue;
    }
    Block block;
    block.document = document;
    if (lastNonBlank.size() >= 7 && lastNonBlank.starts_with("<!--") &&
        lastNonBlank.ends_with("-->"))
      block.marker = trimmed(lastNonBlank.substr(4, lastNonBlank.size() - 7));
    if (fenced) {
      block.line = static_cast<int>(i) + 2;
      for (++i; i < lines.size() && !trimmed(lines[i]).starts_with("```"); ++i)
        block.lines.push_back(lines[i]);
    } else {
      block.line = static_cast<int>(i) + 1;
      // Blank lines belong to the block when an indented line follows them.
      size_t end = i;
      for (size_t j = i; j < lines.size(); ++j) {
        if (lines[j].starts_with("    "))
          end = j + 1;
        else if (!trimmed(lines[j]).empty())
          break;
      }
      for (; i < end; ++i)
        block.lines.push_back(trimmed(lines[i]).empty() ? "" : lines[i].substr(4));
      --i;
    }
    blocks.push_back(block);
    lastNonBlank.clear();
    previousBlank = true;
  }
  return blocks;
}

std::vector<std::string> documents() {
  std::vector<std::string> names = {"README.md"};
  std::vector<std::string> docs;
  for (const auto& entry : std::filesystem::directory_iterator(SOURCE_DIR + "/docs"))
    if (entry.path().extension() == ".md")
      docs.push_back("docs/" + entry.path().filename().string());
  std::sort(docs.begin(), docs.end());
  names.insert(names.end(), docs.begin(), docs.end());
  return names;
}

bool isCheckedCommand(const std::string& line) {
  const std::string text = trimmed(line);
  return text == "moxdb" || text.starts_with("moxdb ") ||
         text.find("| merkasto") != std::string::npos;
}

int expectedStatus(const std::string& line) {
  const std::string mark = "# exit status ";
  size_t at = line.rfind(mark);
  return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + mark.size());
}

std::string directoryOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

// The demo folder, plus the document's file blocks.
void layOutExamples(const TempDir& dir, const std::vector<Block>& blocks) {
  layOutDemo(dir);
  for (const Block& block : blocks) {
    if (!block.marker.starts_with("file ")) continue;
    std::string text;
    for (const std::string& line : block.lines) text += line + "\n";
    dir.write(trimmed(block.marker.substr(5)), text);
  }
}

TEST(DocExamples, EveryCommandEndsWithTheStatusTheDocsShow) {
  const std::string path = directoryOf(MERKASTO_BINARY) + ":" + directoryOf(MOXDB_BINARY);
  int commands = 0;
  for (const std::string& document : documents()) {
    const std::vector<Block> blocks = codeBlocks(document);
    for (const Block& block : blocks) {
      if (block.marker == "not run" || block.marker.starts_with("file ") ||
          block.marker.starts_with("screen ")) {
        continue;
      }
      TempDir control;
      std::string script = "PATH=" + path + ":$PATH; export PATH\n";
      std::vector<std::string> checked;
      for (const std::string& line : block.lines) {
        script += line + "\n";
        if (!isCheckedCommand(line)) continue;
        script += "echo $? >> " + control.path() + "/status\n";
        checked.push_back(line);
      }
      if (checked.empty()) continue;
      SCOPED_TRACE(document + ":" + std::to_string(block.line));
      commands += static_cast<int>(checked.size());
      TempDir dir;
      layOutExamples(dir, blocks);
      control.write("run.sh", script);
      RunOptions options;
      options.arguments = {control.path() + "/run.sh"};
      RunResult run = runIn(dir, "", options, "/bin/sh");
      std::istringstream statuses(control.exists("status") ? control.read("status") : "");
      for (const std::string& command : checked) {
        int status = -1;
        statuses >> status;
        EXPECT_EQ(status, expectedStatus(command)) << command << "\n" << run.output;
      }
    }
  }
  // A parser that finds nothing would pass everything.
  EXPECT_GT(commands, 0);
}

// Lines without trailing blanks, and without blank lines at either end.
std::vector<std::string> screenLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    size_t end = line.find_last_not_of(" \t\r");
    lines.push_back(end == std::string::npos ? "" : line.substr(0, end + 1));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  return {lines.begin() + static_cast<long>(first), lines.end()};
}

TEST(DocExamples, CapturedScreensAreWhatAFreshRunShows) {
  if (!haveCommand("tmux")) GTEST_SKIP() << "no tmux";
  using namespace std::chrono_literals;
  int screens = 0;
  for (const std::string& document : documents()) {
    const std::vector<Block> blocks = codeBlocks(document);
    for (const Block& block : blocks) {
      const std::string mark = "screen keys:";
      if (!block.marker.starts_with(mark)) continue;
      SCOPED_TRACE(document + ":" + std::to_string(block.line));
      ++screens;
      TempDir dir;
      layOutExamples(dir, blocks);
      TmuxPane pane(80, 60, dir.path(), MERKASTO_BINARY, {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"});
      ASSERT_TRUE(pane.started());
      // Each key goes in once the screen has settled, so nothing typed is echoed by the
      // terminal ahead of the program's own output.
      auto settle = [&] {
        std::string before = pane.screen();
        for (int tries = 0; tries < 100; ++tries) {
          std::this_thread::sleep_for(100ms);
          std::string now = pane.screen();
          if (now == before && !screenLines(now).empty()) return;
          before = now;
        }
      };
      std::istringstream keys(block.marker.substr(mark.size()));
      for (std::string key; keys >> key;) {
        settle();
        if (key == "Enter")
          pane.keys(key);
        else
          pane.type(key);
      }
      const bool ended = pane.ended();
      const std::string screen = pane.screen();
      pane.kill();
      ASSERT_TRUE(ended) << "the run did not end:\n" << screen;
      std::string expected;
      for (const std::string& line : block.lines) expected += line + "\n";
      EXPECT_EQ(screenLines(screen), screenLines(expected)) << screen;
    }
  }
  EXPECT_GT(screens, 0);
}

}  // namespace
