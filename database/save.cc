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
  // Without the backup, replacing MOX.DAT would leave the loaded database nowhere (the only undo
  // of a mistaken split), so then nothing is replaced and the new one stays in MOX.NEW.
  if (!linkOrCopyFile("MOX.DAT", "MOX.OLD") || !renameFile("MOX.NEW", "MOX.DAT"))
    failRun("\n\n Nie moge zmienic nazwy pliku MOX.NEW na MOX.DAT \n");
  syncDirectory(".");
}
