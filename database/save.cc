#include "database/format.h"
#include "database/quote_database.h"
#include "platform/files.h"

namespace {
uint8_t fileBytes[MAX_DATABASE_BYTES];
}

SaveStatus writeNewDatabase(const DatabaseFiles& files, const QuoteDatabase& db) {
  return writeNewDatabaseFile(files, fileBytes, serializeDatabase(db, fileBytes));
}

SaveStatus writeNewDatabaseFile(const DatabaseFiles& files, const uint8_t* bytes, size_t size) {
  // A leftover new file may be another name of the database; truncating it in place would empty
  // the database, so the new file always starts as a file of its own. Created exclusively, so a
  // link planted under the name after the removal is never written through. It keeps the old
  // database's permissions: a private database stays private.
  removeFile(files.fresh);
  FileStatus status = createFileDurably(files.fresh, bytes, size, regularFileMode(files.current));
  if (status == FileStatus::cannotOpen) return SaveStatus::cannotCreate;
  if (status != FileStatus::ok) {
    // An incomplete file must never be mistaken for, or rotated into, the database.
    removeFile(files.fresh);
    return SaveStatus::writeFailed;
  }
  return SaveStatus::ok;
}

// The database names a complete file at every moment: the backup is a second name of the old
// file, and the new file then replaces it in one atomic rename.
SaveStatus rotateDatabase(const DatabaseFiles& files) {
  removeFile(files.backup);
  // Without the backup, replacing the database would leave the loaded one nowhere (the only undo
  // of a mistaken split), so then nothing is replaced and the new one stays where it was written.
  if (!linkOrCopyFile(files.current, files.backup) || !renameFile(files.fresh, files.current))
    return SaveStatus::cannotRotate;
  // Not checked: the rename has happened and cannot be undone, so the new database is in place
  // either way; only its survival of a crash in the next moments would be unsure.
  syncFolderOf(files.current);
  return SaveStatus::ok;
}
