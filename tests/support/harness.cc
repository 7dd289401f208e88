#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "database/format.h"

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
  const std::string errorsPath = io.path() + "/stderr";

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
    if (options.errors == ErrorOutput::joined && dup2(out, 2) < 0) _exit(127);
    if (options.output == StandardOutput::closedPipe) {
      int ends[2];
      if (pipe(ends) != 0 || close(ends[0]) != 0 || dup2(ends[1], 1) < 0) _exit(127);
      signal(SIGPIPE, SIG_DFL);
    }
    if (options.output == StandardOutput::full) {
      int full = open("/dev/full", O_WRONLY);
      if (full < 0 || dup2(full, 1) < 0) _exit(127);
    }
    if (options.errors == ErrorOutput::apart) {
      int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (errors < 0 || dup2(errors, 2) < 0) _exit(127);
    }
    if (options.addressSpaceLimit >= 0) {
      rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit),
                   static_cast<rlim_t>(options.addressSpaceLimit)};
      setrlimit(RLIMIT_AS, &limit);
    }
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
  if (options.errors == ErrorOutput::apart) result.errors = slurp(errorsPath);
  result.files = dir.files();
  return result;
}

RunResult runMerkasto(const FileMap& files, const std::string& input, const RunOptions& options) {
  TempDir dir;
  dir.write(files);
  return runIn(dir, input, options);
}

RunResult runMoxdb(const TempDir& dir, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment) {
  RunOptions options;
  options.environment = environment;
  return runMoxdb(dir, arguments, options);
}

RunResult runMoxdb(const TempDir& dir, const std::vector<std::string>& arguments,
                   RunOptions options) {
  options.arguments = arguments;
  if (options.errors == ErrorOutput::inherited) options.errors = ErrorOutput::joined;
  return runIn(dir, "", options, MOXDB_BINARY);
}

std::string builtDatabase(const std::string& text) {
  TempDir dir;
  dir.write("db.txt", text);
  RunResult built = runMoxdb(dir, {"build", "db.txt", "MOX.DAT"});
  EXPECT_EQ(built.status, 0) << built.output;
  return dir.read("MOX.DAT");
}

void buildDatabase(const TempDir& dir, const std::string& text) {
  dir.write("MOX.DAT", builtDatabase(text));
}

void layOutDemo(const TempDir& dir) {
  const std::string demo = std::string(TEST_DATA_DIR) + "/../../demo";
  for (const char* name :
       {"MOX.txt", "KINGBLOK.TXT", "KINGLIN.TXT", "TELEGAZ.TXT", "MERKASTO.PFL"}) {
    const std::string bytes = slurp(demo + "/" + name);
    ASSERT_FALSE(bytes.empty()) << name;
    dir.write(name, bytes);
  }
  std::filesystem::copy(demo + "/eod", dir.path() + "/eod");
  RunResult build = runMoxdb(dir, {"build", "MOX.txt", "MOX.DAT"});
  ASSERT_EQ(build.status, 0) << build.output;
}

QuoteDatabase loaded;

void load(const std::string& bytes) {
  DatabaseCheck check =
      parseDatabase(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), loaded);
  ASSERT_EQ(check.damage, DatabaseDamage::none);
}

void preloadFaultShim(RunOptions& options) {
  options.environment.push_back(std::string("LD_PRELOAD=") + FAULT_SHIM);
  // The shim wraps calls the sanitizer runtime wraps too; both work whichever comes first.
  if (UNDER_ASAN) options.environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
}

std::string commandOutput(const std::string& command, int* status) {
  std::string output;
  int waitStatus = -1;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    waitStatus = pclose(pipe);
  }
  if (status != nullptr) *status = waitStatus;
  return output;
}

bool haveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string readFile(const std::string& path) {
  return slurp(path);
}

int occurrences(const std::string& text, const std::string& piece) {
  int count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    result.push_back(text.substr(start, end - start));
  if (start < text.size()) result.push_back(text.substr(start));
  return result;
}

std::vector<std::string> crlfLines(const std::string& bytes) {
  std::vector<std::string> result;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    result.push_back(bytes.substr(start, end - start));
  EXPECT_EQ(start, bytes.size()) << "the file does not end in CR LF";
  return result;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> result;
  std::istringstream in(line);
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

bool endsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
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
