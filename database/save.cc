#include "database/format.h"
#include "database/quote_database.h"
#include "platform/console.h"
#include "platform/files.h"

namespace {
uint8_t fileBytes[MAX_DATABASE_BYTES];
}

void saveDatabase() {
  size_t size = serializeDatabase(quoteDatabase, fileBytes);
  // A leftover MOX.NEW may be another name of MOX.DAT; truncating it in place would empty the
  // database, so the new file always starts as a file of its own.
  removeFile("MOX.NEW");
  FileStatus status = writeFileDurably("MOX.NEW", fileBytes, size);
  if (status == FileStatus::cannotOpen) failRun("\n\n Nie moge utworzyc pliku MOX.NEW \n");
  if (status != FileStatus::ok) {
    // An incomplete file must never be mistaken for, or rotated into, the database.
    removeFile("MOX.NEW");
    failRun("\n\n Blad zapisu pliku MOX.NEW \n");
  }
}

// MOX.DAT names a complete database at every moment: the backup is a second name of the old
// file, and the new file then replaces it in one atomic rename.
void rotateDatabaseFiles() {
  removeFile("MOX.OLD");
  // Without a backup the run still completes; the new database holds everything the old one did
  // but a dropped oldest session.
  linkOrCopyFile("MOX.DAT", "MOX.OLD");
  if (!renameFile("MOX.NEW", "MOX.DAT"))
    failRun("\n\n Nie moge zmienic nazwy pliku MOX.NEW na MOX.DAT \n");
  syncDirectory(".");
}
