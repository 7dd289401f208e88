/*
 * Carries a database change from the lock to the final rename. lockAndLoad locks the folder,
 * records in change.existed whether the database is there, and loads it; saveChange or
 * saveChangedFile then writes the fresh file, and placeChange renames it into place. Both halves
 * need the same DatabaseChange, because existed chooses the kind of rename. A change that went
 * through is kept in one file-wide variable for savedChange.
 */
#include "tools/moxdb/common/database_change.h"

#include <cstdio>
#include <optional>

#include "platform/files.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/stored_quotes.h"

namespace {

void sayWaiting() {
  std::fprintf(stderr, "moxdb: baza jest uzywana przez inny program, czekam...\n");
}

std::optional<DatabaseChange> saved;

// Makes the file that `written` says of the database: the old one becomes the backup.
bool placeChange(const DatabaseChange& change, SaveStatus written, std::string& problem) {
  // These are c_str() pointers into the strings of change, good only while it lives unchanged.
  const DatabaseFiles files = change.files();
  if (written == SaveStatus::cannotCreate) {
    problem = stringFormat("nie moge utworzyc pliku %s", files.fresh);
    return false;
  }
  if (written != SaveStatus::ok) {
    problem = stringFormat("blad zapisu pliku %s", files.fresh);
    return false;
  }
  // A database made by this change has nothing to back up.
  bool exists = false;
  bool placed = change.existed ? rotateDatabase(files) == SaveStatus::ok
                               : renameIfAbsent(files.fresh, files.current, &exists);
  if (!placed) {
    problem = stringFormat("nie moge zmienic nazwy pliku %s na %s", files.fresh, files.current);
    return false;
  }
  // Set only after the rename, so a save that failed is not reported as done.
  saved = change;
  return true;
}

// A name without the .DAT extension keeps NAME.NEW and NAME.OLD, which are NAME.DAT's own too:
// one database's undo would replace the other's. The name that existing folders rely on,
// MOX.DAT with MOX.NEW and MOX.OLD, stays as it is.
std::optional<std::string> databaseSharingFiles(const std::string& databasePath) {
  const DatabaseChange change = changeOf(databasePath);
  // For MOX the fresh name is MOX.NEW, its own name plus .NEW, so the search goes on; for MOX.DAT
  // it is also MOX.NEW, not MOX.DAT.NEW, so there is nothing to look for.
  if (change.fresh != databasePath + ".NEW") return std::nullopt;
  for (const char* extension : {".DAT", ".dat"})
    if (fileExists((databasePath + extension).c_str())) return databasePath + extension;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> savedOverReadFile(const DatabaseChange& change, const ReadFiles& read) {
  for (const std::string& replaced : {change.fresh, change.backup})
    if (replacedReadFile(replaced, read)) return replaced;
  return std::nullopt;
}

bool lockFolderHolding(const std::string& path, std::string& problem) {
  if (lockDatabaseFolder(path.c_str(), sayWaiting)) return true;
  problem = stringFormat("nie moge zablokowac katalogu bazy %s", path.c_str());
  return false;
}

bool lockFolderOf(const std::string& databasePath, std::string& problem) {
  if (!lockFolderHolding(databasePath, problem)) return false;
  // Looked for under the lock, so that another run taking the same lock cannot create such a
  // database between this check and the save.
  if (const std::optional<std::string> other = databaseSharingFiles(databasePath)) {
    const DatabaseChange change = changeOf(databasePath);
    problem = stringFormat(
        "baza %s ma pliki %s i %s wspolne z baza %s (jej kopia zastapilaby tamta); nadaj jej "
        "nazwe z rozszerzeniem .DAT",
        databasePath.c_str(), change.fresh.c_str(), change.backup.c_str(), other->c_str());
    return false;
  }
  return true;
}

bool lockAndLoad(DatabaseChange& change, QuoteDatabase& db, bool mayBeMissing,
                 std::string& problem) {
  if (!lockFolderOf(change.current, problem)) return false;
  change.existed = fileExists(change.current.c_str());
  // Without mayBeMissing a missing file goes on to loadQuotes, which reports the failure.
  if (!change.existed && mayBeMissing) {
    db = QuoteDatabase{};
    return true;
  }
  return loadQuotes(change.current, db, problem);
}

bool saveChange(const DatabaseChange& change, const QuoteDatabase& db, std::string& problem) {
  // The write runs while the arguments are evaluated, so placeChange starts with its outcome
  // known.
  return placeChange(change, writeNewDatabase(change.files(), db), problem);
}

bool saveChangedFile(const DatabaseChange& change, const std::vector<uint8_t>& image,
                     std::string& problem) {
  return placeChange(change, writeNewDatabaseFile(change.files(), image.data(), image.size()),
                     problem);
}

const DatabaseChange* savedChange() {
  // Points into the file-wide variable, so a later save changes what an earlier caller sees.
  return saved ? &*saved : nullptr;
}
