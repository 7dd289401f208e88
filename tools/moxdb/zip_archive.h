// The members of a zip archive, read directly with libzip, so that a bulk archive is never
// unpacked and only the members a command wants are read at all.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// True when the file starts as a zip archive does.
bool isZipArchive(const std::string& path);

struct ArchiveVisit {
  // Whether to read the member with this name (its path inside the archive).
  std::function<bool(const std::string& member)> wanted;
  // Called with each wanted member's bytes; false stops the walk (its problem is the caller's).
  std::function<bool(const std::string& member, std::string_view bytes)> take;
  // Called after each member looked at, with the count so far and the total.
  std::function<void(size_t done, size_t total)> progress;
};

// Walks the archive's files in their stored order. False with `problem` set (in Polish) when the
// archive cannot be opened or a member cannot be read or is larger than `limit`, or when `take`
// returns false (then `problem` is left as it was).
bool readArchive(const std::string& path, size_t limit, const ArchiveVisit& visit,
                 std::string& problem);
