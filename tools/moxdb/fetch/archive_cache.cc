/*
 * Maps a day and table type to a file name and moves whole page bodies between that file and
 * memory. storeCached takes the folder as well as the path, because the folder must exist before
 * the file is written.
 */
#include "tools/moxdb/fetch/archive_cache.h"

#include "platform/files.h"
#include "platform/http.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/view/view.h"

std::string cacheFolder(const std::string& databasePath) {
  return besideDatabase(databasePath, "archiwum-gpw");
}

std::string cacheFile(const std::string& folder, Day day, TableType type) {
  return folder + "/" + dayText(day) + (type == TableType::shares ? "-akcje" : "-indeksy") +
         ".html";
}

bool readCached(const std::string& path, std::vector<uint8_t>& bytes) {
  // Any status but ok counts as missing; the limit is the one for an HTTP body.
  return readWholeFile(path.c_str(), HTTP_MAX_BODY, bytes) == FileStatus::ok;
}

bool storeCached(const std::string& folder, const std::string& path,
                 const std::vector<uint8_t>& bytes, const ReadFiles& read, std::string& problem) {
  if (!makeFolder(folder.c_str())) {
    problem = stringFormat("nie moge utworzyc folderu %s", folder.c_str());
    return false;
  }
  // A view over the bytes with their length, so zero bytes in the page do not cut it short.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return writeFile(path, text, read, false, problem);
}
