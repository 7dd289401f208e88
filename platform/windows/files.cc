// File-system access on Windows. Names arrive as bytes in the code page they were typed in and
// are converted to UTF-16 for every call, so Polish letters in names work whatever the ANSI page.
// Handles are opened with every sharing mode, so that the rotation can rename and replace names
// that another run has open (as POSIX allows), and are given to the C runtime as descriptors,
// which is what the portable readers take.
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "platform/code_page.h"
#include "platform/descriptor.h"
#include "platform/windows/names.h"

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What a new database keeps of the old one's attributes. Read-only is not among them: Windows
// refuses to replace a read-only file, so a read-only MOX.DAT is never replaced at all.
constexpr DWORD KEPT_ATTRIBUTES = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

unsigned nameCodePage = CP_ACP;  // the command line's, until the console says what is typed

// Two names at a time is the most any call needs (a rename's); static, since the program
// allocates nothing while it runs.
constexpr size_t WIDE_CAPACITY = 4096;
wchar_t firstName[WIDE_CAPACITY];
wchar_t secondName[WIDE_CAPACITY];

// `name` made whole, in the verbatim form `\\?\` that the system takes past MAX_PATH (its
// `\\?\UNC\` spelling for a share); false when it does not fit.
bool longForm(const wchar_t* name, wchar_t* out, size_t capacity) {
  static wchar_t full[WIDE_CAPACITY];
  if (std::wcsncmp(name, L"\\\\?\\", 4) == 0 || std::wcsncmp(name, L"\\\\.\\", 4) == 0) {
    if (std::wcslen(name) >= capacity) return false;
    std::wcscpy(out, name);
    return true;
  }
  const DWORD length = GetFullPathNameW(name, WIDE_CAPACITY, full, nullptr);
  if (length == 0 || length >= WIDE_CAPACITY) return false;
  const bool share = full[0] == L'\\' && full[1] == L'\\';
  const wchar_t* prefix = share ? L"\\\\?\\UNC" : L"\\\\?\\";
  const wchar_t* rest = share ? full + 1 : full;
  if (std::wcslen(prefix) + std::wcslen(rest) >= capacity) return false;
  std::wcscpy(out, prefix);
  std::wcscat(out, rest);
  return true;
}

// A name long enough to meet MAX_PATH somewhere (a folder's name may have 12 characters less)
// is given in its verbatim form, which has no such limit; shorter ones stay as they were typed,
// so that device names and relative names keep their usual meaning.
bool fitsEveryCall(wchar_t* name, size_t capacity) {
  if (std::wcslen(name) < MAX_PATH - 12) return true;
  static wchar_t whole[WIDE_CAPACITY];
  if (!longForm(name, whole, WIDE_CAPACITY) || std::wcslen(whole) >= capacity) return false;
  std::wcscpy(name, whole);
  return true;
}

// A disk file that is no directory and, when `noFollow`, was opened as the link itself and is
// none; anything else (NUL, CON, a pipe, a directory, a link) is closed and refused.
bool isRegular(HANDLE handle, bool noFollow) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  return !(noFollow && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT));
}

HANDLE openHandle(const wchar_t* name, DWORD access, DWORD disposition, bool noFollow) {
  return CreateFileW(name, access, SHARE_ALL, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
                     nullptr);
}

// A colon anywhere but after a drive letter names a stream of a file (`MOX.DAT::$DATA` is
// MOX.DAT's own contents on NTFS), never a file of its own.
bool namesStream(const wchar_t* name) {
  if (std::wcsncmp(name, L"\\\\?\\", 4) == 0 || std::wcsncmp(name, L"\\\\.\\", 4) == 0) name += 4;
  if (((name[0] >= L'A' && name[0] <= L'Z') || (name[0] >= L'a' && name[0] <= L'z')) &&
      name[1] == L':')
    name += 2;
  return std::wcschr(name, L':') != nullptr;
}

HANDLE openRegularHandle(const char* path, DWORD access, DWORD disposition, bool noFollow) {
  if (!wideName(path, firstName, WIDE_CAPACITY)) return INVALID_HANDLE_VALUE;
  if (access == GENERIC_WRITE && namesStream(firstName)) return INVALID_HANDLE_VALUE;
  HANDLE handle = openHandle(firstName, access, disposition, noFollow);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  if (!isRegular(handle, noFollow)) {
    CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

int descriptorOf(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) return -1;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) CloseHandle(handle);
  return fd;
}

bool writeHandle(HANDLE handle, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    DWORD part = size > 1u << 30 ? 1u << 30 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, bytes, part, &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

// Writes, flushes and closes; every step checked. Without the flush a crash after the replace
// could leave the name pointing at data still in the system's cache.
bool finishHandle(HANDLE handle, const uint8_t* bytes, size_t size) {
  bool ok = writeHandle(handle, bytes, size) && FlushFileBuffers(handle);
  if (!CloseHandle(handle)) ok = false;
  return ok;
}

// Created exclusively: CREATE_NEW fails on any existing name, a link included, so nothing planted
// under the name is ever written through.
HANDLE createNew(const wchar_t* name, int mode) {
  DWORD attributes = mode == NO_MODE ? FILE_ATTRIBUTE_NORMAL : static_cast<DWORD>(mode);
  return CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                     attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes, nullptr);
}

enum class Kind { none, regular, other };

// What a name is, the name itself and not what a link leads to.
Kind kindOf(const wchar_t* name) {
  HANDLE handle = CreateFileW(name, FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Kind::none
                                                                          : Kind::other;
  }
  Kind kind = isRegular(handle, true) ? Kind::regular : Kind::other;
  CloseHandle(handle);
  return kind;
}

Kind kindOf(const char* path) {
  if (!wideName(path, firstName, WIDE_CAPACITY)) return Kind::none;
  return kindOf(firstName);
}

bool copyFile(const wchar_t* from, const wchar_t* to) {
  HANDLE in = openHandle(from, GENERIC_READ, OPEN_EXISTING, true);
  if (in == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!isRegular(in, true) || !GetFileInformationByHandle(in, &info)) {
    CloseHandle(in);
    return false;
  }
  HANDLE out = createNew(to, static_cast<int>(info.dwFileAttributes & KEPT_ATTRIBUTES));
  if (out == INVALID_HANDLE_VALUE) {
    CloseHandle(in);
    return false;
  }
  static uint8_t chunk[65536];
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, chunk, sizeof chunk, &got, nullptr)) ok = false;
    if (!ok || got == 0) break;
    if (!writeHandle(out, chunk, got)) {
      ok = false;
      break;
    }
  }
  // The copy must be on disk before the database it backs up is replaced.
  if (!FlushFileBuffers(out)) ok = false;
  if (!CloseHandle(out)) ok = false;
  CloseHandle(in);
  if (!ok) DeleteFileW(to);
  return ok;
}

// The part of `name` up to and including its last separator; empty for a bare name.
size_t folderLength(const wchar_t* name) {
  const size_t last = std::wstring_view(name).find_last_of(L"\\/:");
  return last == std::wstring_view::npos ? 0 : last + 1;
}

// Opens a file or folder only to ask which it is, following links as a write to it would.
HANDLE openToIdentify(const wchar_t* name) {
  return CreateFileW(name, FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool identify(const wchar_t* name, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE handle = openToIdentify(name);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  return ok;
}

bool missing(const wchar_t* name) {
  return GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES &&
         (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
}

// The lock file, opened with every sharing mode so that runs of this version only meet at its
// byte lock, while a run of an earlier version, which opens it with none, still meets a sharing
// violation. It is kept, never deleted: a deleted and remade file would carry a second lock.
// Opened when it exists and else made anew, never both in one call: a dangling link under the
// name would have the file it points at made (Wine follows the host's links so), where the Linux
// build refuses the link.
HANDLE openLockFile(const wchar_t* name) {
  auto open = [name](DWORD disposition) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  };
  HANDLE handle = open(OPEN_EXISTING);
  if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) return handle;
  handle = open(CREATE_NEW);
  if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return handle;
  // Made by another run since the first try, or a name that exists without leading to a file.
  return open(OPEN_EXISTING);
}

// Whether the file `handle` opened is itself named `name` (in any letter case): a link that the
// system followed, which Wine does with the host's links without calling them reparse points,
// ends at a file of another name.
bool namedAsOpened(HANDLE handle, const wchar_t* name) {
  static wchar_t final[WIDE_CAPACITY];
  const DWORD length =
      GetFinalPathNameByHandleW(handle, final, WIDE_CAPACITY, FILE_NAME_NORMALIZED);
  // A file system that cannot say is taken at its word, as before.
  if (length == 0 || length >= WIDE_CAPACITY) return true;
  const size_t start = folderLength(final);
  return CompareStringOrdinal(final + start, -1, name, -1, TRUE) == CSTR_EQUAL;
}

// `name` whole and in its plain spelling, so that two names of one file that does not exist yet
// read alike: the verbatim and device prefixes (`\\?\`, `\\?\UNC\`, `\\.\`) taken off, and
// `..`, separators and the trailing dots and blanks that Windows drops made what they mean.
bool comparable(const wchar_t* name, wchar_t (&out)[WIDE_CAPACITY]) {
  static wchar_t plain[WIDE_CAPACITY];
  const bool verbatim = std::wcsncmp(name, L"\\\\?\\", 4) == 0;
  if (verbatim && CompareStringOrdinal(name + 4, 4, L"UNC\\", 4, TRUE) == CSTR_EQUAL) {
    if (std::wcslen(name + 7) + 2 >= WIDE_CAPACITY) return false;
    std::wcscpy(plain, L"\\\\");
    std::wcscat(plain, name + 8);
    name = plain;
  } else if (verbatim || std::wcsncmp(name, L"\\\\.\\", 4) == 0) {
    name += 4;
  }
  const DWORD length = GetFullPathNameW(name, WIDE_CAPACITY, out, nullptr);
  return length > 0 && length < WIDE_CAPACITY;
}

// A wildcard is in no file's name: a typed letter that the console's code page lacks arrives
// as "?", and is refused here rather than matched.
bool holdsWildcard(const wchar_t* name) {
  if (std::wcsncmp(name, L"\\\\?\\", 4) == 0) name += 4;
  return std::wcspbrk(name, L"?*") != nullptr;
}

// `path` in the code page names are typed in, as UTF-16.
bool convertName(const char* path, wchar_t* out, size_t capacity) {
  const unsigned codePage = nameCodePage == CP_ACP ? GetACP() : nameCodePage;
  std::string_view bytes(path);
  switch (utf16FromCodePage(bytes, codePage, reinterpret_cast<char16_t*>(out), capacity)) {
    case NameConversion::ok:
      return true;
    case NameConversion::unknownPage:
      break;
    case NameConversion::notText:
    case NameConversion::tooLong:
      return false;
  }
  int length =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, path, static_cast<int>(bytes.size()), out,
                          static_cast<int>(capacity) - 1);
  if (length <= 0) return false;
  out[length] = L'\0';
  return true;
}

}  // namespace

void setNameCodePage(unsigned codePage) {
  nameCodePage = codePage;
}

bool wideName(const char* path, wchar_t* out, size_t capacity) {
  if (!convertName(path, out, capacity) || holdsWildcard(out)) return false;
  return fitsEveryCall(out, capacity);
}

bool syncDescriptor(int fd) {
  return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

bool closeDescriptor(int fd) {
  return _close(fd) == 0;
}

bool writeAll(int fd, const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    int written = _write(fd, at, size > 1u << 30 ? 1u << 30 : static_cast<unsigned>(size));
    if (written <= 0) return false;
    at += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

int openRegularFile(const char* path) {
  return descriptorOf(openRegularHandle(path, GENERIC_READ, OPEN_EXISTING, false), _O_RDONLY);
}

int openRegularFile(const char* path, OpenFailure* why) {
  *why = OpenFailure::none;
  if (!wideName(path, firstName, WIDE_CAPACITY)) {
    *why = OpenFailure::missing;  // bytes that name no file in this code page
    return -1;
  }
  HANDLE handle = openHandle(firstName, GENERIC_READ, OPEN_EXISTING, false);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool gone = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    // A link whose target is gone still exists as a name of its own.
    DWORD attributes = GetFileAttributesW(firstName);
    if (gone && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      *why = OpenFailure::danglingLink;
    else
      *why = gone ? OpenFailure::missing : OpenFailure::cannotOpen;
    return -1;
  }
  if (!isRegular(handle, false)) {
    CloseHandle(handle);
    *why = OpenFailure::notRegular;
    return -1;
  }
  return descriptorOf(handle, _O_RDONLY);
}

FileStatus readFromFile(int fd, uint8_t* buffer, size_t capacity, size_t* size) {
  *size = 0;
  while (*size < capacity) {
    const size_t left = capacity - *size;
    int got = _read(fd, buffer + *size, left > 1u << 30 ? 1u << 30 : static_cast<unsigned>(left));
    if (got < 0) return FileStatus::ioError;
    if (got == 0) break;
    *size += static_cast<size_t>(got);
  }
  return FileStatus::ok;
}

bool readFileAt(int fd, uint64_t offset, uint8_t* buffer, size_t size) {
  // An explicit offset, as pread does: the file's own position is libzip's.
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  while (size > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    DWORD part = size > 1u << 30 ? 1u << 30 : static_cast<DWORD>(size);
    if (!ReadFile(handle, buffer, part, &got, &at) || got == 0) return false;
    buffer += got;
    offset += got;
    size -= got;
  }
  return true;
}

int64_t openFileSize(int fd) {
  LARGE_INTEGER size;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  return GetFileSizeEx(handle, &size) ? static_cast<int64_t>(size.QuadPart) : -1;
}

void closeFile(int fd) {
  if (fd >= 0) _close(fd);
}

int openRegularOutput(const char* path, unsigned) {
  // Opened before truncating, so that a device or directory is refused with nothing written.
  HANDLE handle = openRegularHandle(path, GENERIC_WRITE, OPEN_ALWAYS, false);
  if (handle != INVALID_HANDLE_VALUE && !SetEndOfFile(handle)) {
    CloseHandle(handle);
    return -1;
  }
  return descriptorOf(handle, _O_WRONLY);
}

FileStatus readFilePrefix(const char* path, uint8_t* buffer, size_t capacity, size_t* size) {
  *size = 0;
  // Not through a link: the rotation renames and links names in this folder, and done through a
  // link it would strand or destroy the file the link leads to.
  HANDLE handle = openRegularHandle(path, GENERIC_READ, OPEN_EXISTING, true);
  if (handle == INVALID_HANDLE_VALUE) return FileStatus::cannotOpen;
  FileStatus status = FileStatus::ok;
  while (*size < capacity) {
    size_t left = capacity - *size;
    DWORD got = 0;
    if (!ReadFile(handle, buffer + *size, left > 1u << 30 ? 1u << 30 : static_cast<DWORD>(left),
                  &got, nullptr)) {
      status = FileStatus::ioError;
      break;
    }
    if (got == 0) break;
    *size += got;
  }
  CloseHandle(handle);
  return status;
}

FileStatus createFileDurably(const char* path, const uint8_t* bytes, size_t size, int mode) {
  if (!wideName(path, firstName, WIDE_CAPACITY)) return FileStatus::cannotOpen;
  HANDLE handle = createNew(firstName, mode);
  if (handle == INVALID_HANDLE_VALUE) return FileStatus::cannotOpen;
  return finishHandle(handle, bytes, size) ? FileStatus::ok : FileStatus::ioError;
}

int regularFileMode(const char* path) {
  if (kindOf(path) != Kind::regular) return NO_MODE;  // which leaves the wide name in firstName
  DWORD attributes = GetFileAttributesW(firstName);
  if (attributes == INVALID_FILE_ATTRIBUTES) return NO_MODE;
  return static_cast<int>(attributes & KEPT_ATTRIBUTES);
}

bool fileExists(const char* path) {
  return kindOf(path) != Kind::none;
}

bool existsButIsNotRegular(const char* path) {
  return kindOf(path) == Kind::other;
}

bool leadsToFile(const char* path, const char* file) {
  if (!wideName(path, firstName, WIDE_CAPACITY) || !wideName(file, secondName, WIDE_CAPACITY))
    return false;
  const wchar_t* widePath = firstName;
  const wchar_t* wideFile = secondName;
  BY_HANDLE_FILE_INFORMATION target, other;
  if (identify(widePath, target))
    return identify(wideFile, other) && target.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           target.nFileIndexHigh == other.nFileIndexHigh &&
           target.nFileIndexLow == other.nFileIndexLow;
  if (!missing(widePath) || !missing(wideFile)) return false;
  static wchar_t fullPath[WIDE_CAPACITY], fullFile[WIDE_CAPACITY];
  return comparable(widePath, fullPath) && comparable(wideFile, fullFile) &&
         CompareStringOrdinal(fullPath, -1, fullFile, -1, TRUE) == CSTR_EQUAL;
}

bool linkEnd(const char* path, char* out, size_t capacity) {
  // A link is a reparse point, which is no regular file to this build, and nor is a stream.
  if (std::strlen(path) >= capacity || kindOf(path) == Kind::other) return false;
  if (!wideName(path, firstName, WIDE_CAPACITY) || namesStream(firstName)) return false;
  std::strcpy(out, path);
  return true;
}

size_t folderPartLength(const char* path) {
  const size_t last = std::string_view(path).find_last_of("\\/:");
  return last == std::string_view::npos ? 0 : last + 1;
}

bool removeFile(const char* path) {
  if (!wideName(path, firstName, WIDE_CAPACITY)) return false;
  if (DeleteFileW(firstName)) return true;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool makeFolder(const char* path) {
  if (!wideName(path, firstName, WIDE_CAPACITY)) return false;
  if (CreateDirectoryW(firstName, nullptr)) return true;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  const DWORD attributes = GetFileAttributesW(firstName);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool linkOrCopyFile(const char* from, const char* to) {
  if (!wideName(from, firstName, WIDE_CAPACITY) || !wideName(to, secondName, WIDE_CAPACITY))
    return false;
  if (CreateHardLinkW(secondName, firstName, nullptr)) return true;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
  // FAT and network shares have no hard links.
  return copyFile(firstName, secondName);
}

bool renameFile(const char* from, const char* to) {
  if (!wideName(from, firstName, WIDE_CAPACITY) || !wideName(to, secondName, WIDE_CAPACITY))
    return false;
  // Windows refuses to replace a read-only file; asked first, so that the refusal does not
  // depend on the file system (Wine's, for one, would replace it).
  DWORD attributes = GetFileAttributesW(secondName);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  // One replace of the name, which the system does atomically on NTFS; write-through, so that it
  // is on disk when the call returns (Windows has no syncing of a folder).
  return MoveFileExW(firstName, secondName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool renameIfAbsent(const char* from, const char* to, bool* exists) {
  *exists = false;
  if (!wideName(from, firstName, WIDE_CAPACITY) || !wideName(to, secondName, WIDE_CAPACITY))
    return false;
  // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
  if (MoveFileExW(firstName, secondName, MOVEFILE_WRITE_THROUGH)) return true;
  DWORD error = GetLastError();
  *exists = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
  return false;
}

bool syncFolderOf(const char*) {
  // Nothing to do: a folder cannot be flushed on Windows, and the replace was written through.
  return true;
}

bool lockDatabaseFolder(const char* databasePath, void (*waiting)()) {
  // The folder, not the database: the rotation replaces MOX.DAT, and a lock on a replaced file
  // would no longer keep anyone out.
  if (!wideName(databasePath, firstName, WIDE_CAPACITY)) return false;
  const size_t folder = folderLength(firstName);
  static const wchar_t LOCK_NAME[] = L"MOX.LCK";
  if (folder + sizeof LOCK_NAME / sizeof(wchar_t) > WIDE_CAPACITY) return false;
  std::wmemcpy(firstName + folder, LOCK_NAME, sizeof LOCK_NAME / sizeof(wchar_t));
  static wchar_t name[WIDE_CAPACITY];
  if (!longForm(firstName, name, WIDE_CAPACITY)) return false;
  bool saidWaiting = false;
  auto wait = [&] {
    if (!saidWaiting && waiting != nullptr) waiting();
    saidWaiting = true;
    Sleep(50);
  };
  HANDLE handle;
  while ((handle = openLockFile(name)) == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(name);
    // Held by a run of an earlier version, which opens the file with no sharing; or access
    // denied to a file whose deletion is pending as such a holder ends. A folder or a read-only
    // file in the way, or no lock file at all in a folder that cannot be written, is refused at
    // once: none of them would ever let a run in.
    const bool taken = error == ERROR_SHARING_VIOLATION ||
                       (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
                        !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)));
    if (!taken) return false;
    wait();
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!isRegular(handle, true) || !namedAsOpened(handle, LOCK_NAME) ||
      !GetFileInformationByHandle(handle, &info)) {
    CloseHandle(handle);
    return false;
  }
  // A second lock of a folder this process holds would wait for itself forever.
  static struct { DWORD volume, high, low; } held[16];
  static int heldCount;
  for (int i = 0; i < heldCount; ++i) {
    if (held[i].volume == info.dwVolumeSerialNumber && held[i].high == info.nFileIndexHigh &&
        held[i].low == info.nFileIndexLow) {
      CloseHandle(handle);
      return true;
    }
  }
  if (heldCount == 16) {
    CloseHandle(handle);
    return false;
  }
  // The first byte, as every run of either build locks it: Wine makes this the host's record
  // lock on the same byte, which the Linux build takes, and a share does the same between
  // machines. Polled, since a wait inside the call would not see a holder outside Wine go.
  for (;;) {
    OVERLAPPED at{};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
      break;
    if (GetLastError() != ERROR_LOCK_VIOLATION) {
      CloseHandle(handle);
      return false;
    }
    wait();
  }
  held[heldCount++] = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;  // the handle stays open, and the lock held, until the process ends
}
