// The members of a zip archive, read directly with libzip, so that a bulk archive is never
// unpacked and only the members a command wants are read at all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// True when a file's first bytes start as a zip archive does.
bool isZipArchive(std::string_view start);

// The most that one import reads from all its sources together (loose files and the wanted
// members of every archive): a directory that lists one member many times, or a few archives of
// a few kilobytes each, could otherwise cost gigabytes under the folder lock.
constexpr size_t SOURCES_READ_LIMIT = 256u << 20;

// An archive open with libzip, whose members are asked for by index, in its stored order.
struct Archive {
  struct zip* archive = nullptr;
  size_t members = 0;  // entries in its directory, folders among them

  Archive() = default;
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  ~Archive();
};

// Opens the archive on `fd` (closed here on failure, libzip's after success), named `path` in
// messages. False with `problem` set (in Polish) when libzip cannot be loaded, when the archive
// cannot be opened, or when its directory cannot be followed or lists two members over the same
// bytes.
bool openArchive(int fd, const std::string& path, Archive& archive, std::string& problem);

// Opens the archive whose bytes are `bytes` (which must outlive `archive`), as openArchive does
// but without the check of its directory: what is read of it is bounded by the sizes
// measureMembers checks.
bool openArchiveBytes(std::string_view bytes, const std::string& path, Archive& archive,
                      std::string& problem);

// The name of member `index` (its path inside the archive), or null for a folder.
const char* memberFile(const Archive& archive, size_t index);

// The sizes of the `wanted` members (0 for the rest), taken from `budget` before any is read.
// False with `problem` set when a size cannot be read, a member holds more than `limit` or the
// wanted ones more than `budget`.
bool measureMembers(const Archive& archive, const std::string& path,
                    const std::vector<bool>& wanted, size_t limit, size_t& budget,
                    std::vector<size_t>& sizes, std::string& problem);

// The `size` bytes of member `index` at the front of `bytes`, read to its end so that its
// checksum and size are checked. False with `problem` set when it cannot be read or is damaged.
bool readMember(const Archive& archive, const std::string& path, size_t index, size_t size,
                std::vector<char>& bytes, std::string& problem);
