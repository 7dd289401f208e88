// The one way a moxdb command changes a database: lock its folder, load it with the program's
// loader, and write the result through the program's own save and rotation, so that the backup
// is always the undo of the last change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/rotated_names.h"

// Which of FILE.NEW and FILE.OLD, which every save of `change` replaces, is a file of `read`, by
// the rule of every output (replacedReadFile): a file the run read under either name would be
// lost.
std::optional<std::string> savedOverReadFile(const DatabaseChange& change, const ReadFiles& read);

// Takes the lock every run that writes a database in that folder takes, for the rest of the
// run; says once on stderr that it waits for another holder. False with `problem` set.
bool lockFolderOf(const std::string& databasePath, std::string& problem);
// The same lock for another file a run replaces in a database's folder (the portfolio).
bool lockFolderHolding(const std::string& path, std::string& problem);

// Locks the database's folder for the rest of the run, then loads the database into `db`. With
// `mayBeMissing`, a database that does not exist yet loads as an empty one. False with `problem`
// set (in Polish) when the folder cannot be locked or the file cannot be read or is damaged.
bool lockAndLoad(DatabaseChange& change, QuoteDatabase& db, bool mayBeMissing,
                 std::string& problem);

// Writes `db` (its window flags obeyed) and makes it the database; the old one becomes the backup.
bool saveChange(const DatabaseChange& change, const QuoteDatabase& db, std::string& problem);
// The same for a whole file image that the loader has accepted (build's, with its tail).
bool saveChangedFile(const DatabaseChange& change, const std::vector<uint8_t>& image,
                     std::string& problem);

// The change this run has saved, or none. Once it is saved the run has done its work, so what it
// then fails to print cannot make it a failure.
const DatabaseChange* savedChange();
