// What the tests of runs sharing a folder and of the files a user can put in it both start from:
// one company's database, a page to import, a run as a process of its own, files of every kind.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "screens.h"

inline const std::string CANNOT_OPEN_DATABASE = cannotOpen("MOX.DAT");
inline const std::string MOXDB_WAITING = "moxdb: baza jest uzywana przez inny program, czekam...\n";
// A run that waits for the lock instead of refusing is ended here, far above the slowest
// refusal measured on a loaded machine (harness.h).
inline constexpr int TIME_LIMIT_SECONDS = 60;

inline bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

inline RunOptions limited() {
  RunOptions options;
  options.timeoutSeconds = TIME_LIMIT_SECONDS;
  return options;
}

// One company with one stored session, so that every choice has something to work on.
inline const std::string ONE_COMPANY =
    "company 101 code \"ALFA\" name \"Alfa\" first 1 span 1\n"
    "session 1 label \"11.03.97\" wig 1\n"
    "quote ALFA 1 - 0 1\n";

// A teletext page for ALFA, its session labelled `date`.
inline std::string page(const std::string& date) {
  return " AKCJE-rynek podstawowy   str.  " + date +
         "\r\n"
         " ALFA        125.000 rk 12       4.567,80\r\n"
         " WIG          14.567,8\r\n";
}

// The program as a process of its own, its input a pipe fed when the test chooses.
class Process {
 public:
  Process(const TempDir& dir, const char* binary, bool closeOutput = false,
          const std::vector<std::string>& arguments = {}) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
    outputPath_ = io_.path() + "/output";
    pid_ = fork();
    if (pid_ == 0) {
      int out = open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || dup2(pipeEnds[0], 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 ||
          chdir(dir.path().c_str()) != 0)
        _exit(127);
      if (closeOutput) close(1);
      close(pipeEnds[1]);
      alarm(20);
      std::vector<char*> argv{const_cast<char*>(binary)};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(binary, argv.data());
      _exit(127);
    }
    close(pipeEnds[0]);
    input_ = pipeEnds[1];
  }
  ~Process() {
    if (input_ >= 0) close(input_);
    if (status_ < 0) {
      kill(pid_, SIGKILL);
      finish();
    }
  }
  // Writes to the input; the last piece also ends it.
  void feed(const std::string& text, bool last = true) {
    EXPECT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    if (!last) return;
    close(input_);
    input_ = -1;
  }
  int finish() {
    int waitStatus = 0;
    while (status_ < 0 && waitpid(pid_, &waitStatus, 0) == pid_)
      status_ = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    return status_;
  }
  std::string output() const { return readFile(outputPath_); }
  bool waitForOutput(const std::string& piece) const {
    for (int tries = 0; tries < 200; ++tries) {
      if (contains(output(), piece)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

 private:
  TempDir io_;
  std::string outputPath_;
  pid_t pid_ = -1;
  int input_ = -1;
  int status_ = -1;
};

// What a test puts under a name in place of a regular file.
enum class Kind {
  linkToDatabase,
  linkToNew,
  linkToBackup,
  linkElsewhere,
  dangling,
  directory,
  fifo,
  device
};

inline const char* kindName(Kind kind) {
  static const char* const names[] = {"link to MOX.DAT",
                                      "link to MOX.NEW",
                                      "link to MOX.OLD",
                                      "link elsewhere",
                                      "dangling link",
                                      "directory",
                                      "FIFO",
                                      "character device"};
  return names[static_cast<int>(kind)];
}

inline void PrintTo(Kind kind, std::ostream* out) {
  *out << kindName(kind);
}

inline bool make(const TempDir& dir, const TempDir& outside, const std::string& name, Kind kind) {
  const std::string path = dir.path() + "/" + name;
  switch (kind) {
    case Kind::linkToDatabase:
      return symlink("MOX.DAT", path.c_str()) == 0;
    case Kind::linkToNew:
      return symlink("MOX.NEW", path.c_str()) == 0;
    case Kind::linkToBackup:
      return symlink("MOX.OLD", path.c_str()) == 0;
    case Kind::linkElsewhere:
      return symlink((outside.path() + "/MOX.DAT").c_str(), path.c_str()) == 0;
    case Kind::dangling:
      return symlink((outside.path() + "/none").c_str(), path.c_str()) == 0;
    case Kind::directory:
      return mkdir(path.c_str(), 0755) == 0;
    case Kind::fifo:
      return mkfifo(path.c_str(), 0644) == 0;
    case Kind::device:
      return mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;  // as /dev/zero
  }
  return false;
}

// Puts a file of `kind` under `name`; returns why not when this user cannot make one, else "".
inline std::string plant(const TempDir& dir, const TempDir& outside, const std::string& name,
                         Kind kind) {
  if (make(dir, outside, name, kind)) return "";
  return std::string("cannot make a ") + kindName(kind) + " here: " + std::strerror(errno) +
         (kind == Kind::device ? " (only root may make a device node)" : "");
}
