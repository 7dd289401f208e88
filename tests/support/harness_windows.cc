// Running a binary on Windows (under Wine here): CreateProcess with the standard streams on
// files, the added environment entries replacing ones of the same name, and a timeout that
// ends the child as the POSIX side's alarm does.
#include "harness_windows.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "harness.h"

namespace {

// One argument quoted as the C runtime's command-line parser takes it apart again.
std::string quoted(const std::string& argument) {
  // Backslashes are held back until the next character shows what they mean: they are literal
  // unless a quote follows. For a\"b, the one held backslash becomes two and a third escapes the
  // quote, giving "a\\\"b".
  std::string text = "\"";
  size_t backslashes = 0;
  for (char ch : argument) {
    if (ch == '\\') {
      ++backslashes;
      continue;
    }
    text.append(ch == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    text += ch;
  }
  text.append(backslashes * 2, '\\');
  return text + "\"";
}

std::string upper(std::string text) {
  // toupper is undefined for negative values other than EOF, hence the step through unsigned char
  // for bytes above 127.
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

}  // namespace

std::string commandLine(const std::string& binary, const std::vector<std::string>& arguments) {
  // The program comes first because runIn gives CreateProcess no separate application name. The
  // quotes keep a path with spaces in one piece.
  std::string line = quoted(binary);
  for (const std::string& argument : arguments) line += " " + quoted(argument);
  return line;
}

std::string environmentBlock(const std::vector<std::string>& added) {
  std::vector<std::string> entries;
  if (char* strings = GetEnvironmentStringsA()) {
    // The block is a run of NUL-terminated strings, and an empty string ends it.
    for (char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1)
      entries.emplace_back(entry);
    FreeEnvironmentStringsA(strings);
  }
  for (const std::string& entry : added) {
    // The search for '=' starts at the second character because Windows keeps entries such as
    // =C:=C:\dir, whose name itself begins with one. That entry's name comes out as =C: rather
    // than empty.
    const std::string name = upper(entry.substr(0, entry.find('=', 1)));
    // Entries added earlier in this loop are removed too, so the last of several additions with
    // one name wins.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const std::string& old) {
                                   return upper(old.substr(0, old.find('=', 1))) == name;
                                 }),
                  entries.end());
    entries.push_back(entry);
  }
  std::string block;
  for (const std::string& entry : entries) block += entry + '\0';
  return block + '\0';
}

namespace {

// Text as a wide command line or a file call takes it: UTF-8 where it is, else the ANSI page.
std::wstring wideText(const std::string& text) {
  const int size = static_cast<int>(text.size());
  for (UINT page : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
    const DWORD flags = page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int length = MultiByteToWideChar(page, flags, text.data(), size, nullptr, 0);
    if (length <= 0 && size > 0) continue;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(page, flags, text.data(), size, wide.data(), length);
    return wide;
  }
  return std::wstring();
}

HANDLE inheritable(const std::string& path, bool write, DWORD disposition = CREATE_ALWAYS) {
  // TRUE makes the handle inheritable; without it the child could not use it as a standard stream.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE handle = CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                              write ? disposition : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return handle;
}

}  // namespace

std::filesystem::path filePath(const std::string& name) {
  return wideText(name);
}

RunResult runIn(const TempDir& dir, const std::string& input, const RunOptions& options,
                const char* binary) {
  if (options.fileSizeLimit >= 0 || options.addressSpaceLimit >= 0)
    ADD_FAILURE() << "no file size or address space limits on Windows";
  TempDir io;
  writeFile(io.path() + "/stdin", input);
  const std::string outputPath = io.path() + "/stdout";
  const std::string errorsPath = io.path() + "/stderr";

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(io.path() + "/stdin", false);
  startup.hStdOutput = options.output == StandardOutput::full
                           ? inheritable("/dev/full", true, OPEN_EXISTING)
                           : inheritable(outputPath, true);
  // A pipe whose reading end is closed at once: every write to it then fails, as on POSIX.
  HANDLE closedPipe = INVALID_HANDLE_VALUE;
  if (options.output == StandardOutput::closedPipe) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE reading;
    if (!CreatePipe(&reading, &closedPipe, &inherit, 0)) throw std::runtime_error("pipe");
    CloseHandle(reading);
  }
  HANDLE errors = INVALID_HANDLE_VALUE;
  if (options.errors == ErrorOutput::joined) {
    startup.hStdError = startup.hStdOutput;
  } else if (options.errors == ErrorOutput::apart) {
    startup.hStdError = errors = inheritable(errorsPath, true);
  } else {
    DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(),
                    &errors, 0, TRUE, DUPLICATE_SAME_ACCESS);
    startup.hStdError = errors;
  }
  // Joined errors stay on the captured file when the output is a closed pipe, as on POSIX.
  HANDLE captured = startup.hStdOutput;
  if (closedPipe != INVALID_HANDLE_VALUE) startup.hStdOutput = closedPipe;
  // Wide, as a console or Explorer starts a program: what moxdb reads is this line.
  std::wstring command = wideText(commandLine(binary, options.arguments));
  std::string environment = environmentBlock(options.environment);
  PROCESS_INFORMATION child{};
  const bool started =
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, environment.data(),
                     wideText(dir.path()).c_str(), &startup, &child) != 0;
  CloseHandle(startup.hStdInput);
  CloseHandle(captured);
  if (closedPipe != INVALID_HANDLE_VALUE) CloseHandle(closedPipe);
  if (errors != INVALID_HANDLE_VALUE) CloseHandle(errors);
  if (!started) throw std::runtime_error(std::string("cannot start ") + binary);
  RunResult result;
  if (WaitForSingleObject(child.hProcess, static_cast<DWORD>(options.timeoutSeconds) * 1000) !=
      WAIT_OBJECT_0) {
    TerminateProcess(child.hProcess, 128 + 14);  // what SIGALRM makes of it on POSIX
    WaitForSingleObject(child.hProcess, INFINITE);
  }
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  result.status = static_cast<int>(status);
  result.output = readFile(outputPath);
  if (options.errors == ErrorOutput::apart) result.errors = readFile(errorsPath);
  result.files = dir.files();
  return result;
}

void preloadFaultShim(RunOptions&) {
  ADD_FAILURE() << "the fault shim is a POSIX preload; its tests skip on Windows";
}

std::string commandOutput(const std::string&, int* status) {
  // There is no POSIX shell to ask on Windows.
  if (status != nullptr) *status = -1;
  return "";
}

bool haveCommand(const std::string&) {
  return false;
}

bool makeSymbolicLink(const std::string&, const std::string&) {
  return false;
}

bool makeHardLink(const std::string& from, const std::string& to) {
  // CreateHardLinkA takes the new name first, the reverse of link() on POSIX.
  return CreateHardLinkA(to.c_str(), from.c_str(), nullptr) != 0;
}

std::string fileIdentity(const std::string& path) {
  // Reading attributes is all the access needed, and FILE_FLAG_BACKUP_SEMANTICS lets directories
  // be opened as well.
  HANDLE handle = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return "";
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known) return "";
  // The volume's serial number and both halves of the file index together tell files apart, as
  // device and inode do on POSIX.
  return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) +
         ":" + std::to_string(info.nFileIndexLow);
}

bool runningAsRoot() {
  return false;
}
