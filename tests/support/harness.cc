#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void spill(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void removeTree(const std::string& path) {
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string child = path + "/" + name;
      struct stat info;
      if (lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        removeTree(child);
      else
        unlink(child.c_str());
    }
    closedir(dir);
  }
  rmdir(path.c_str());
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/merkasto-test-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = name.data();
}

TempDir::~TempDir() {
  removeTree(path_);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  spill(path_ + "/" + name, bytes);
}

void TempDir::write(const FileMap& files) const {
  for (const auto& [name, bytes] : files) write(name, bytes);
}

std::string TempDir::read(const std::string& name) const {
  return slurp(path_ + "/" + name);
}

bool TempDir::exists(const std::string& name) const {
  struct stat info;
  return lstat((path_ + "/" + name).c_str(), &info) == 0;
}

FileMap TempDir::files() const {
  FileMap result;
  if (DIR* dir = opendir(path_.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string child = path_ + "/" + entry->d_name;
      struct stat info;
      if (lstat(child.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        result[entry->d_name] = slurp(child);
    }
    closedir(dir);
  }
  return result;
}

RunResult runIn(const TempDir& dir, const std::string& input, const RunOptions& options,
                const char* binary) {
  // Standard input and output go through files outside the directory, so no pipe can fill up
  // and the directory's listing holds only what the program made.
  TempDir io;
  spill(io.path() + "/stdin", input);
  const std::string outputPath = io.path() + "/stdout";

  std::vector<std::string> argumentText{binary};
  argumentText.insert(argumentText.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (auto& text : argumentText) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> environmentText;
  for (char** entry = environ; *entry; ++entry) environmentText.emplace_back(*entry);
  environmentText.insert(environmentText.end(), options.environment.begin(),
                         options.environment.end());
  std::vector<char*> envp;
  for (auto& text : environmentText) envp.push_back(text.data());
  envp.push_back(nullptr);

  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int in = open((io.path() + "/stdin").c_str(), O_RDONLY);
    int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || chdir(dir.path().c_str()) != 0)
      _exit(127);
    if (options.fileSizeLimit >= 0) {
      rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                   static_cast<rlim_t>(options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_IGN);
    }
    alarm(static_cast<unsigned>(options.timeoutSeconds));
    execve(binary, argv.data(), envp.data());
    _exit(127);
  }
  int waitStatus = 0;
  while (waitpid(child, &waitStatus, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  RunResult result;
  result.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  result.output = slurp(outputPath);
  result.files = dir.files();
  return result;
}

RunResult runMerkasto(const FileMap& files, const std::string& input, const RunOptions& options) {
  TempDir dir;
  dir.write(files);
  return runIn(dir, input, options);
}

std::string crlf(const std::string& text) {
  std::string result;
  for (char ch : text) {
    if (ch == '\n') result += '\r';
    result += ch;
  }
  return result;
}

std::string readTestData(const std::string& name) {
  return slurp(std::string(TEST_DATA_DIR) + "/" + name);
}

testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                     << ", first difference at byte " << at;
}
