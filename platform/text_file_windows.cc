// Whether an export would overwrite a file of the current folder, on Windows: the same file by
// volume and file index, or, while neither exists, the same full name (case ignored, as the
// file system does).
#include <windows.h>

#include "platform/text_file.h"
#include "platform/windows_names.h"

namespace {

constexpr size_t WIDE_CAPACITY = 4096;

// Opens a file or folder only to ask which it is, following links as the export's open would.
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

}  // namespace

bool leadsToFileHere(const char* path, const char* name) {
  static wchar_t widePath[WIDE_CAPACITY], wideFile[WIDE_CAPACITY];
  if (!wideName(path, widePath, WIDE_CAPACITY) || !wideName(name, wideFile, WIDE_CAPACITY))
    return false;
  BY_HANDLE_FILE_INFORMATION target, file;
  if (identify(widePath, target))
    return identify(wideFile, file) && target.dwVolumeSerialNumber == file.dwVolumeSerialNumber &&
           target.nFileIndexHigh == file.nFileIndexHigh &&
           target.nFileIndexLow == file.nFileIndexLow;
  if (!missing(widePath) || !missing(wideFile)) return false;
  static wchar_t fullPath[WIDE_CAPACITY], fullFile[WIDE_CAPACITY];
  DWORD pathLength = GetFullPathNameW(widePath, WIDE_CAPACITY, fullPath, nullptr);
  DWORD fileLength = GetFullPathNameW(wideFile, WIDE_CAPACITY, fullFile, nullptr);
  if (pathLength == 0 || pathLength >= WIDE_CAPACITY || fileLength == 0 ||
      fileLength >= WIDE_CAPACITY)
    return false;
  return CompareStringOrdinal(fullPath, -1, fullFile, -1, TRUE) == CSTR_EQUAL;
}
