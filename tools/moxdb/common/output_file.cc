/*
 * Sends a command's result to standard output or to a file, and refuses to overwrite what the
 * command reads. writeOutput takes an empty path as standard output and passes other paths to
 * writeFile, which checks the target and the names beside it, writes the fresh file and only then
 * renames it over the target. Both checks go through replacedReadFile, which asks
 * databaseFileNamed about the database's own names.
 */
#include "tools/moxdb/common/output_file.h"

#include <cstdio>

#include "database/quote_database.h"
#include "platform/files.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/rotated_names.h"

namespace {

std::string notRegular(const std::string& path) {
  return stringFormat("%s nie jest zwyklym plikiem; wynik zapisuje tylko do zwyklego pliku",
                      path.c_str());
}

}  // namespace

std::optional<ReadFileHit> replacedReadFile(const std::string& name, const ReadFiles& read) {
  // An empty name must not reach changeOf, which would make .NEW and .OLD of it and so guard two
  // names the command never read.
  if (!read.database.empty())
    if (auto own = databaseFileNamed(name, read.database)) return ReadFileHit{*own, "bazy"};
  for (const ReadFiles::Other& other : read.others)
    if (leadsToFile(name.c_str(), other.path.c_str())) return ReadFileHit{other.path, other.what};
  return std::nullopt;
}

bool writeFile(const std::string& path, std::string_view bytes, const ReadFiles& read,
               bool keepBackup, std::string& problem, std::string* backup) {
  if (backup != nullptr) backup->clear();
  if (auto hit = replacedReadFile(path, read)) {
    problem = stringFormat("nie zapisze wyniku na plik %s %s", hit->what, hit->path.c_str());
    return false;
  }
  static char end[4096];
  if (!linkEnd(path.c_str(), end, sizeof end) || existsButIsNotRegular(end)) {
    problem = notRegular(path);
    return false;
  }
  // The names come from the end of the link, not from path: if out.svg leads to /data/a.svg, the
  // fresh file is /data/a.svg.NEW. The rename then stays within one folder and the link itself
  // survives.
  const DatabaseChange change = changeOf(end);
  for (const std::string* beside : {&change.fresh, &change.backup}) {
    if (beside == &change.backup && !keepBackup) continue;
    if (auto hit = replacedReadFile(*beside, read)) {
      problem = stringFormat("nie zapisze wyniku na plik %s: zapis przez %s zastapilby plik %s %s",
                             path.c_str(), beside->c_str(), hit->what, hit->path.c_str());
      return false;
    }
  }
  // The database's own save, which starts the new file as a file of its own with the old one's
  // permissions and removes it when it is not written whole.
  const DatabaseFiles files = change.files();
  const SaveStatus written =
      writeNewDatabaseFile(files, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (written == SaveStatus::cannotCreate) {
    problem = stringFormat("nie moge utworzyc pliku %s", path.c_str());
    return false;
  }
  if (written != SaveStatus::ok) {
    problem = stringFormat("blad zapisu pliku %s", path.c_str());
    return false;
  }
  // With no old file there is nothing to back up, so even with keepBackup the first write is a
  // plain rename, and backup stays empty as cleared at the start.
  const bool rotated = keepBackup && fileExists(end);
  const bool placed =
      rotated ? rotateDatabase(files) == SaveStatus::ok : renameFile(files.fresh, files.current);
  if (!placed) {
    removeFile(files.fresh);
    problem = stringFormat("nie moge zmienic nazwy pliku %s na %s", files.fresh, files.current);
    return false;
  }
  // On POSIX systems a rename is a change to the folder, which needs its own sync to outlast a
  // power cut.
  if (!rotated) syncFolderOf(files.current);
  if (rotated && backup != nullptr) *backup = change.backup;
  return true;
}

bool writeOutput(const std::string& path, const std::string& text, const ReadFiles& read,
                 std::string& problem) {
  if (!path.empty()) return writeFile(path, text, read, false, problem);
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Output is buffered, so a full disk may show only at the flush; ferror also catches an error
  // from an earlier write.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    problem = "blad zapisu na standardowe wyjscie";
    return false;
  }
  return true;
}

std::optional<std::string> databaseFileNamed(const std::string& output,
                                             const std::string& databasePath) {
  const DatabaseChange files = changeOf(databasePath);
  for (const std::string& own : {files.current, files.fresh, files.backup})
    if (leadsToFile(output.c_str(), own.c_str())) return own;
  return std::nullopt;
}
