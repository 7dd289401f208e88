// The examples of README.md and docs/*.md, run as a user would run them. Every code block holding a
// command that starts with `moxdb` or pipes into `merkasto` runs as a shell script in a fresh copy
// of the demo folder, and each such command must end with status 0, or with N when the line ends
// in the comment `# exit status N`. A block after `<!-- not run -->` is only an illustration; one
// after `<!-- new folder -->` runs in a folder holding only the document's file blocks, not the
// demo; one after `<!-- file NAME -->` is written into every scratch folder of its document as
// NAME; one after `<!-- screen keys: K... -->` is what a terminal shows when the words K are typed
// into the program (`Enter` for the key) in the demo folder. The commands find the programs
// through the README's own `export PATH=` line, its `$PWD/build/demo` standing for this build.
// The documents are read when the test runs, so examples added later are picked up without a
// rebuild.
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

void writeFileBlocks(const TempDir& dir, const std::vector<Block>& blocks) {
  for (const Block& block : blocks) {
    if (!block.marker.starts_with("file ")) continue;
    std::string text;
    for (const std::string& line : block.lines) text += line + "\n";
    dir.write(trimmed(block.marker.substr(5)), text);
  }
}

// The demo folder, plus the document's file blocks.
void layOutExamples(const TempDir& dir, const std::vector<Block>& blocks) {
  layOutDemo(dir);
  writeFileBlocks(dir, blocks);
}

// The README's `export PATH=` line, pointed at this build instead of the clone's build/demo
// (where scripts/demo.sh builds merkasto and tools/moxdb, as every build does).
std::string readmePathLine() {
  const std::string clone = "$PWD/build/demo";
  const std::string build = directoryOf(MERKASTO_BINARY);
  for (const Block& block : codeBlocks("README.md")) {
    for (const std::string& line : block.lines) {
      std::string text = trimmed(line);
      if (!text.starts_with("export PATH=")) continue;
      for (size_t at = text.find(clone); at != std::string::npos; at = text.find(clone, at))
        text.replace(at, clone.size(), build);
      return text;
    }
  }
  return "";
}

TEST(DocExamples, EveryCommandEndsWithTheStatusTheDocsShow) {
  const std::string pathLine = readmePathLine();
  ASSERT_FALSE(pathLine.empty()) << "README.md shows no export PATH= line";
  int commands = 0;
  int newFolders = 0;
  for (const std::string& document : documents()) {
    const std::vector<Block> blocks = codeBlocks(document);
    for (const Block& block : blocks) {
      if (block.marker == "not run" || block.marker.starts_with("file ") ||
          block.marker.starts_with("screen ")) {
        continue;
      }
      TempDir control;
      std::string script = pathLine + "\n";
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
      if (block.marker == "new folder") {
        ++newFolders;
        writeFileBlocks(dir, blocks);
      } else {
        layOutExamples(dir, blocks);
      }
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
  EXPECT_GT(newFolders, 0);
}

std::vector<std::string> fileLines(const std::string& path) {
  std::ifstream in(SOURCE_DIR + "/" + path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> all;
  for (std::string word; in >> word;) all.push_back(word);
  return all;
}

// The word after `option` on the line, or "" when it has none.
std::string optionValue(const std::string& line, const std::string& option) {
  const std::vector<std::string> all = words(line);
  for (size_t i = 0; i + 1 < all.size(); ++i)
    if (all[i] == option) return all[i + 1];
  return "";
}

// The README's build commands and the scripts' together: a folder that one route configures
// without the tests is never the one a test run uses, every test run is in a folder configured
// with the tests on, and a run that finds no test fails instead of passing.
TEST(DocExamples, TestRunsHaveFoldersOfTheirOwnAndFailWithoutTests) {
  std::vector<std::string> lines;
  for (const Block& block : codeBlocks("README.md"))
    lines.insert(lines.end(), block.lines.begin(), block.lines.end());
  for (const char* script : {"scripts/demo.sh", "scripts/test.sh", "scripts/fuzz.sh"}) {
    const std::vector<std::string> more = fileLines(script);
    lines.insert(lines.end(), more.begin(), more.end());
  }
  // One command a line: the README's loop chains its three with &&.
  std::vector<std::string> commands;
  for (const std::string& line : lines) {
    std::string rest = line;
    for (size_t at; (at = rest.find("&&")) != std::string::npos; rest = rest.substr(at + 2))
      commands.push_back(rest.substr(0, at));
    commands.push_back(rest);
  }
  std::vector<std::string> untested, tested, testRuns;
  for (const std::string& command : commands) {
    const std::string text = trimmed(command);
    if (text.starts_with("cmake ") && !optionValue(text, "-B").empty()) {
      if (text.find("-DMERKASTO_TESTS=OFF") != std::string::npos)
        untested.push_back(optionValue(text, "-B"));
      if (text.find("-DMERKASTO_TESTS=ON") != std::string::npos)
        tested.push_back(optionValue(text, "-B"));
    } else if (text.starts_with("ctest ")) {
      testRuns.push_back(optionValue(text, "--test-dir"));
      EXPECT_NE(text.find("--no-tests=error"), std::string::npos) << text;
    }
  }
  ASSERT_GE(testRuns.size(), 3u) << "the README's loop and scripts/test.sh's two runs";
  for (const std::string& folder : testRuns) {
    EXPECT_EQ(std::count(untested.begin(), untested.end(), folder), 0)
        << folder << " is also configured without the tests";
    EXPECT_GT(std::count(tested.begin(), tested.end(), folder), 0)
        << folder << " is not configured with -DMERKASTO_TESTS=ON";
  }
}

// Every Debian package the scripts install, and those the build cannot do without, is named
// in the README (in backticks), so a reader building by hand knows what to install.
TEST(DocExamples, TheReadmeNamesWhatTheScriptsInstall) {
  std::string readme;
  for (const std::string& line : fileLines("README.md")) readme += line + "\n";
  std::vector<std::string> packages;
  for (const std::string& line : fileLines("scripts/ensure-tools.sh")) {
    const std::string mark = "missing=\"$missing ";
    size_t at = line.find(mark);
    if (at == std::string::npos) continue;
    const size_t begin = at + mark.size();
    const std::string name = line.substr(begin, line.find('"', begin) - begin);
    if (!name.starts_with("$")) packages.push_back(name);  // not the loop over its arguments
  }
  for (const char* script : {"scripts/demo.sh", "scripts/test.sh", "scripts/fuzz.sh"}) {
    for (const std::string& line : fileLines(script)) {
      const std::vector<std::string> all = words(line);
      auto tool = std::find(all.begin(), all.end(), "scripts/ensure-tools.sh");
      if (tool != all.end()) packages.insert(packages.end(), tool + 1, all.end());
    }
  }
  std::sort(packages.begin(), packages.end());
  packages.erase(std::unique(packages.begin(), packages.end()), packages.end());
  ASSERT_GE(packages.size(), 6u);
  for (const std::string& package : packages)
    EXPECT_NE(readme.find("`" + package + "`"), std::string::npos)
        << "README.md does not name " << package;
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
