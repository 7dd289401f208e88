/*
 * Recognises zip files by their first bytes and walks an archive's entries, handing the wanted
 * ones to the caller one at a time. libzip is reached through a table of functions that may be
 * absent, so readArchive asks for it before anything else. Each entry passes the name filter, then
 * the size limit, and only then is read whole into a buffer shared by all entries. The first
 * failure ends the walk.
 */
#include "tools/moxdb/zip_archive.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/zip_library.h"
#include "tools/moxdb/moxdb.h"

bool isZipArchive(const std::string& path) {
  uint8_t start[4];
  size_t size = 0;
  if (readFilePrefix(path.c_str(), start, sizeof start, &size) != FileStatus::ok) return false;
  // The size test guards the rest, as a shorter file leaves part of start unset. PK 3 4 opens a
  // member's header; PK 5 6 opens an archive with no members.
  return size == 4 && start[0] == 'P' && start[1] == 'K' &&
         ((start[2] == 3 && start[3] == 4) || (start[2] == 5 && start[3] == 6));
}

bool readArchive(const std::string& path, size_t limit, const ArchiveVisit& visit,
                 std::string& problem) {
  const ZipLibrary* zip = zipLibrary();
  if (zip == nullptr) {
    problem = stringFormat("%s: do czytania archiwow potrzebna jest biblioteka %s", path.c_str(),
                           zipLibraryName());
    return false;
  }
  int error = 0;
  std::unique_ptr<zip_t, int (*)(zip_t*)> archive(zip->open(path.c_str(), ZIP_RDONLY, &error),
                                                  zip->close);
  if (!archive) {
    problem =
        stringFormat("nie moge otworzyc archiwum %s (uszkodzone albo to nie zip)", path.c_str());
    return false;
  }
  const zip_int64_t count = zip->countEntries(archive.get(), 0);
  const auto total = static_cast<size_t>(count < 0 ? 0 : count);
  // Reused for each member, so the view given to take holds only during that call.
  std::vector<char> bytes;
  for (zip_uint64_t index = 0; index < total; ++index) {
    if (visit.progress) visit.progress(index, total);
    const char* name = zip->name(archive.get(), index, 0);
    if (name == nullptr) continue;
    const std::string member = name;
    if (member.empty() || member.back() == '/' || !visit.wanted(member)) continue;
    zip_stat_t stat;
    if (zip->stat(archive.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
      problem = stringFormat("%s:%s: nie moge odczytac", path.c_str(), member.c_str());
      return false;
    }
    // Checked on the declared size before the resize, so an oversized member costs no memory; one
    // of exactly limit bytes passes.
    if (stat.size > limit) {
      problem = stringFormat("%s:%s: za duzy (wiecej niz %zu bajtow)", path.c_str(), member.c_str(),
                             limit);
      return false;
    }
    bytes.resize(static_cast<size_t>(stat.size));
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip->openMember(archive.get(), index, 0),
                                                           zip->closeMember);
    zip_int64_t got = file ? zip->read(file.get(), bytes.data(), stat.size) : -1;
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
      problem = stringFormat("%s:%s: nie moge odczytac (archiwum uszkodzone?)", path.c_str(),
                             member.c_str());
      return false;
    }
    if (!visit.take(member, std::string_view(bytes.data(), bytes.size()))) return false;
  }
  // The loop reports entries already passed, so three entries give 0, 1, 2 and this call gives 3
  // of 3.
  if (visit.progress) visit.progress(total, total);
  return true;
}
