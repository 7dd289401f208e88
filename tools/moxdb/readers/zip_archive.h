// The members of a zip archive, read directly with libzip, so that a bulk archive is never
// unpacked and only the members a command wants are read at all.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// True when a file's first bytes start as a zip archive does.
bool isZipArchive(std::string_view start);

// The most that one import reads from all its sources together (loose files and the wanted
// members of every archive): a directory that lists one member many times, or a few archives of
// a few kilobytes each, could otherwise cost gigabytes under the folder lock.
constexpr size_t SOURCES_READ_LIMIT = 256u << 20;

struct ArchiveVisit {
  // Whether to read the member with this name (its path inside the archive).
  std::function<bool(const std::string& member)> wanted;
  // Called with each wanted member's bytes; false stops the walk (its problem is the caller's).
  std::function<bool(const std::string& member, std::string_view bytes)> take;
  // Called after each member looked at, with the count so far and the total.
  std::function<void(size_t done, size_t total)> progress;
};

// Walks the archive open on `fd` (always closed here), named `path` in messages, in its stored
// order. Each wanted member is read to its end, so that its checksum and size are checked. False
// with `problem` set (in Polish) when the archive cannot be opened, when two members share bytes,
// when it holds no file, when a member is larger than `limit` or the wanted ones together
// larger than `budget` (which they are taken from), or when a member cannot be read or is
// damaged; also when `take` returns false (then `problem` is left as it was).
bool readArchive(int fd, const std::string& path, size_t limit, const ArchiveVisit& visit,
                 size_t& budget, std::string& problem);
