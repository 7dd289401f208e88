#include "tools/moxdb/fetch/archive_cache.h"

#include "platform/files.h"
#include "platform/http.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/view.h"

std::string cacheFolder(const std::string& databasePath) {
  return besideDatabase(databasePath, "archiwum-gpw");
}

std::string cacheFile(const std::string& folder, Day day, TableType type) {
  return folder + "/" + dayText(day) + (type == TableType::shares ? "-akcje" : "-indeksy") +
         ".html";
}

bool readCached(const std::string& path, std::vector<uint8_t>& bytes) {
  return readWholeFile(path.c_str(), HTTP_MAX_BODY, bytes) == FileStatus::ok;
}

bool storeCached(const std::string& folder, const std::string& path,
                 const std::vector<uint8_t>& bytes, std::string& problem) {
  if (!makeFolder(folder.c_str())) {
    problem = stringFormat("nie moge utworzyc folderu %s", folder.c_str());
    return false;
  }
  // A part left by a run stopped in the middle of its write is of no use to anyone.
  const std::string part = path + ".part";
  removeFile(part.c_str());
  const FileStatus status = createFileDurably(part.c_str(), bytes.data(), bytes.size(), NO_MODE);
  if (status != FileStatus::ok) {
    if (status != FileStatus::cannotOpen) removeFile(part.c_str());
    problem = stringFormat("blad zapisu pliku %s", part.c_str());
    return false;
  }
  if (!renameFile(part.c_str(), path.c_str()) || !syncFolderOf(path.c_str())) {
    removeFile(part.c_str());
    problem = stringFormat("nie moge zapisac pliku %s", path.c_str());
    return false;
  }
  return true;
}
