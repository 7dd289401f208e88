// Running a binary and asking the shell, on a POSIX system: fork and exec with the standard
// streams on files and the limits set in the child.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "harness.h"

// The C library's list of this process's NAME=value entries, ended by a null pointer; POSIX leaves
// its declaration to the program.
extern char** environ;

std::filesystem::path filePath(const std::string& name) {
  return name;
}

RunResult runIn(const TempDir& dir, const std::string& input, const RunOptions& options,
                const char* binary) {
  // Standard input and output go through files outside the directory, so no pipe can fill up
  // and the directory's listing holds only what the program made.
  TempDir io;
  writeFile(io.path() + "/stdin", input);
  const std::string outputPath = io.path() + "/stdout";
  const std::string errorsPath = io.path() + "/stderr";

  std::vector<std::string> argumentText{binary};
  argumentText.insert(argumentText.end(), options.arguments.begin(), options.arguments.end());
  // Pointers are taken only once argumentText is complete, since a growing vector moves its
  // strings and would leave them dangling. The same order holds for the environment below. execve
  // needs both lists to end in a null pointer.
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
  // The child leaves through _exit alone, so it neither flushes stdio buffers copied from the test
  // nor runs destructors that would delete the directories still in use. Status 127 means that the
  // setup or execve failed, unless the program itself returned it.
  if (child == 0) {
    int in = open((io.path() + "/stdin").c_str(), O_RDONLY);
    int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || chdir(dir.path().c_str()) != 0)
      _exit(127);
    // Standard error shares the open file, and so its write position, with standard output, which
    // keeps the two in order. This comes before output is redirected below, so joined errors still
    // reach the captured file when output is a closed pipe or full.
    if (options.errors == ErrorOutput::joined && dup2(out, 2) < 0) _exit(127);
    if (options.output == StandardOutput::closedPipe) {
      int ends[2];
      if (pipe(ends) != 0 || close(ends[0]) != 0 || dup2(ends[1], 1) < 0) _exit(127);
      // An ignored signal stays ignored across execve, so the default is restored in case the test
      // process ignores SIGPIPE.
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
      // Ignoring SIGXFSZ survives execve, so a write past the limit fails with an error the
      // program can handle instead of killing it.
      signal(SIGXFSZ, SIG_IGN);
    }
    // A pending alarm survives execve. Left unhandled, SIGALRM (14) ends the child and the result
    // shows status 142.
    alarm(static_cast<unsigned>(options.timeoutSeconds));
    // No PATH search takes place, and a relative `binary` would be looked up from `dir`, as chdir
    // has already happened.
    execve(binary, argv.data(), envp.data());
    _exit(127);
  }
  int waitStatus = 0;
  while (waitpid(child, &waitStatus, 0) < 0) {
    // A signal arriving in the test process interrupts the wait without the child having ended, so
    // EINTR just waits again.
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  RunResult result;
  result.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  result.output = readFile(outputPath);
  if (options.errors == ErrorOutput::apart) result.errors = readFile(errorsPath);
  result.files = dir.files();
  return result;
}

// `status` receives the raw wait status, to be taken apart with WIFEXITED and WEXITSTATUS, or -1
// when the shell could not be started.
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

// The name goes to the shell unquoted, so pass a plain command name.
bool haveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

void preloadFaultShim(RunOptions& options) {
  options.environment.push_back(std::string("LD_PRELOAD=") + FAULT_SHIM);
  // The shim wraps calls the sanitizer runtime wraps too; both work whichever comes first.
  if (UNDER_ASAN) options.environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
}

bool makeSymbolicLink(const std::string& target, const std::string& path) {
  return symlink(target.c_str(), path.c_str()) == 0;
}

bool makeHardLink(const std::string& from, const std::string& to) {
  return link(from.c_str(), to.c_str()) == 0;
}

// stat follows symbolic links, so a link and its target give the same text, as do two hard links
// to one file.
std::string fileIdentity(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return "";
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

bool runningAsRoot() {
  return geteuid() == 0;
}
