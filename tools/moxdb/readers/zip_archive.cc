#include "tools/moxdb/readers/zip_archive.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/zip_library.h"
#include "tools/moxdb/common/messages.h"

namespace {

uint64_t little(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = count; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

constexpr uint64_t ZIP64_MARK = 0xffffffff;

// The bytes one directory entry's local header and data take in the archive.
struct Extent {
  uint64_t start, end;
  std::string name;
};

// Where the central directory lies, from the end record (and its zip64 form when the end record
// says so). False when the archive's end cannot be read as one.
bool findDirectory(int fd, uint64_t size, uint64_t& offset, uint64_t& length) {
  // The end record is 22 bytes and a comment of at most 65,535.
  const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(size, 22 + 65535));
  if (tailSize < 22) return false;
  std::vector<uint8_t> tail(tailSize);
  const uint64_t tailStart = size - tailSize;
  if (!readFileAt(fd, tailStart, tail.data(), tailSize)) return false;
  size_t at = tailSize - 22 + 1;
  do {
    if (at-- == 0) return false;
  } while (little(&tail[at], 4) != 0x06054b50 || at + 22 + little(&tail[at + 20], 2) > tailSize);
  const uint8_t* end = &tail[at];
  offset = little(end + 16, 4);
  length = little(end + 12, 4);
  if (offset != ZIP64_MARK && length != ZIP64_MARK && little(end + 10, 2) != 0xffff) return true;
  uint8_t locator[20], record[56];
  const uint64_t endAt = tailStart + at;
  if (endAt < sizeof locator || !readFileAt(fd, endAt - sizeof locator, locator, sizeof locator) ||
      little(locator, 4) != 0x07064b50 ||
      !readFileAt(fd, little(locator + 8, 8), record, sizeof record) ||
      little(record, 4) != 0x06064b50)
    return false;
  offset = little(record + 48, 8);
  length = little(record + 40, 8);
  return true;
}

// A directory of some 200,000 members: far more than any download holds.
constexpr size_t DIRECTORY_LIMIT = 16u << 20;

enum class Listing { read, damaged, tooLarge };

// Every entry's extent, read from the central directory and the local headers: libzip gives no
// entry's offset, and entries that share bytes are how a small archive claims huge contents.
Listing memberExtents(int fd, std::vector<Extent>& extents) {
  const int64_t fileSize = openFileSize(fd);
  if (fileSize < 0) return Listing::damaged;
  const auto size = static_cast<uint64_t>(fileSize);
  uint64_t offset = 0, length = 0;
  if (!findDirectory(fd, size, offset, length) || offset > size || length > size - offset)
    return Listing::damaged;
  if (length > DIRECTORY_LIMIT) return Listing::tooLarge;
  std::vector<uint8_t> directory(static_cast<size_t>(length));
  if (!readFileAt(fd, offset, directory.data(), directory.size())) return Listing::damaged;
  for (size_t at = 0; at + 46 <= directory.size();) {
    const uint8_t* entry = &directory[at];
    if (little(entry, 4) != 0x02014b50) return Listing::damaged;
    const size_t nameLength = little(entry + 28, 2), extraLength = little(entry + 30, 2);
    const size_t next = at + 46 + nameLength + extraLength + little(entry + 32, 2);
    if (next > directory.size()) return Listing::damaged;
    uint64_t packed = little(entry + 20, 4), unpacked = little(entry + 24, 4);
    uint64_t header = little(entry + 42, 4);
    // The zip64 field holds, in this order, only the values the entry marks as too large.
    const uint8_t* extra = entry + 46 + nameLength;
    for (size_t field = 0; field + 4 <= extraLength;) {
      const size_t fieldLength = little(extra + field + 2, 2);
      if (little(extra + field, 2) == 1) {
        const uint8_t* value = extra + field + 4;
        const uint8_t* fieldEnd = value + std::min(fieldLength, extraLength - field - 4);
        for (uint64_t* wide : {&unpacked, &packed, &header}) {
          if (*wide != ZIP64_MARK) continue;
          if (value + 8 > fieldEnd) return Listing::damaged;
          *wide = little(value, 8);
          value += 8;
        }
      }
      field += 4 + fieldLength;
    }
    uint8_t local[30];
    if (header > size || !readFileAt(fd, header, local, sizeof local) ||
        little(local, 4) != 0x04034b50)
      return Listing::damaged;
    const uint64_t start = header;
    const uint64_t dataStart = start + sizeof local + little(local + 26, 2) + little(local + 28, 2);
    if (dataStart > size || packed > size - dataStart) return Listing::damaged;
    extents.push_back({start, dataStart + packed,
                       std::string(reinterpret_cast<const char*>(entry + 46), nameLength)});
    at = next;
  }
  return Listing::read;
}

// False with `problem` set when the directory cannot be followed or two entries share bytes.
bool checkExtents(int fd, const std::string& path, std::string& problem) {
  std::vector<Extent> extents;
  const Listing listing = memberExtents(fd, extents);
  if (listing == Listing::tooLarge) {
    problem = stringFormat("%s: spis plikow archiwum ma wiecej niz %zu MB", path.c_str(),
                           DIRECTORY_LIMIT >> 20);
    return false;
  }
  if (listing == Listing::damaged) {
    problem = stringFormat("%s: nie moge odczytac spisu plikow archiwum (archiwum uszkodzone?)",
                           path.c_str());
    return false;
  }
  std::sort(extents.begin(), extents.end(),
            [](const Extent& a, const Extent& b) { return a.start < b.start; });
  const Extent* furthest = nullptr;
  for (const Extent& extent : extents) {
    if (furthest != nullptr && extent.start < furthest->end) {
      problem = stringFormat(
          "%s: pliki %s i %s zajmuja te same bajty archiwum (archiwum uszkodzone albo zlosliwe)",
          path.c_str(), furthest->name.c_str(), extent.name.c_str());
      return false;
    }
    if (furthest == nullptr || extent.end > furthest->end) furthest = &extent;
  }
  return true;
}

}  // namespace

bool isZipArchive(std::string_view start) {
  return start.size() >= 4 && start[0] == 'P' && start[1] == 'K' &&
         ((start[2] == 3 && start[3] == 4) || (start[2] == 5 && start[3] == 6));
}

Archive::~Archive() {
  if (archive != nullptr) zipLibrary()->close(archive);
}

bool openArchive(int fd, const std::string& path, Archive& archive, std::string& problem) {
  const ZipLibrary* zip = zipLibrary();
  if (zip == nullptr) {
    closeFile(fd);
    problem = stringFormat("%s: do czytania archiwow potrzebna jest biblioteka %s", path.c_str(),
                           zipLibraryName());
    return false;
  }
  // Before libzip has it: from then on libzip owns the descriptor (and closes it).
  if (!checkExtents(fd, path, problem)) {
    closeFile(fd);
    return false;
  }
  int error = 0;
  archive.archive = zip->open(fd, 0, &error);
  if (archive.archive == nullptr) {
    // Not closed: libzip may already have closed it, and the run ends with this failure anyway.
    problem =
        stringFormat("nie moge otworzyc archiwum %s (uszkodzone albo to nie zip)", path.c_str());
    return false;
  }
  const zip_int64_t count = zip->countEntries(archive.archive, 0);
  archive.members = static_cast<size_t>(count < 0 ? 0 : count);
  return true;
}

bool openArchiveBytes(std::string_view bytes, const std::string& path, Archive& archive,
                      std::string& problem) {
  const ZipLibrary* zip = zipLibrary();
  if (zip == nullptr) {
    problem = stringFormat("%s: do czytania archiwow potrzebna jest biblioteka %s", path.c_str(),
                           zipLibraryName());
    return false;
  }
  zip_source_t* source = zip->bufferSource(bytes.data(), bytes.size(), 0, nullptr);
  if (source != nullptr) archive.archive = zip->openSource(source, ZIP_RDONLY, nullptr);
  if (archive.archive == nullptr) {
    // The archive owns its source once open; until then it is ours to free.
    if (source != nullptr) zip->freeSource(source);
    problem =
        stringFormat("nie moge otworzyc archiwum %s (uszkodzone albo to nie zip)", path.c_str());
    return false;
  }
  const zip_int64_t count = zip->countEntries(archive.archive, 0);
  archive.members = static_cast<size_t>(count < 0 ? 0 : count);
  return true;
}

const char* memberFile(const Archive& archive, size_t index) {
  const char* name = zipLibrary()->name(archive.archive, index, 0);
  if (name == nullptr || name[0] == '\0' || name[std::strlen(name) - 1] == '/') return nullptr;
  return name;
}

bool measureMembers(const Archive& archive, const std::string& path,
                    const std::vector<bool>& wanted, size_t limit, size_t& budget,
                    std::vector<size_t>& sizes, std::string& problem) {
  const ZipLibrary& zip = *zipLibrary();
  sizes.assign(wanted.size(), 0);
  for (size_t index = 0; index < wanted.size(); ++index) {
    if (!wanted[index]) continue;
    const char* member = zip.name(archive.archive, index, 0);
    zip_stat_t stat;
    if (zip.stat(archive.archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
      problem = stringFormat("%s:%s: nie moge odczytac", path.c_str(), member);
      return false;
    }
    if (stat.size > limit) {
      problem = stringFormat("%s:%s: za duzy (wiecej niz %zu bajtow)", path.c_str(), member, limit);
      return false;
    }
    if (stat.size > budget) {
      problem = stringFormat(
          "%s: potrzebne pliki archiwum maja razem wiecej niz %zu MB (liczac wczesniejsze zrodla), "
          "a tyle najwyzej czyta jeden import (przekroczone przy %s)",
          path.c_str(), SOURCES_READ_LIMIT >> 20, member);
      return false;
    }
    budget -= static_cast<size_t>(stat.size);
    sizes[index] = static_cast<size_t>(stat.size);
  }
  return true;
}

bool readMember(const Archive& archive, const std::string& path, size_t index, size_t size,
                std::vector<char>& bytes, std::string& problem) {
  const ZipLibrary& zip = *zipLibrary();
  // Room for one byte more than recorded, so that a member longer than its record shows.
  bytes.resize(size + 1);
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip.openMember(archive.archive, index, 0),
                                                         zip.closeMember);
  size_t got = 0;
  zip_int64_t step = file ? 1 : -1;
  // Only the read that meets the member's end makes libzip compare its checksum and size.
  while (step > 0 && got <= size) {
    step = zip.read(file.get(), bytes.data() + got, bytes.size() - got);
    if (step > 0) got += static_cast<size_t>(step);
  }
  const int code = step < 0 && file ? zip.errorCode(zip.memberError(file.get())) : 0;
  const char* damage = code == ZIP_ER_CRC ? "suma kontrolna sie nie zgadza"
                       : code == ZIP_ER_INCONS || (step >= 0 && got != size)
                           ? "rozmiar nie zgadza sie z zapisanym"
                       : step < 0 ? "nie moge odczytac"
                                  : nullptr;
  if (damage == nullptr) return true;
  problem = stringFormat("%s:%s: %s (archiwum uszkodzone)", path.c_str(),
                         zip.name(archive.archive, index, 0), damage);
  return false;
}
