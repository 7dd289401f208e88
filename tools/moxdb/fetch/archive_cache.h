// What fetch has downloaded, kept beside the database: one file a date and table, so that a past
// session is never asked for twice, a run that failed resumes where it stopped, and --offline
// imports from it alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/fetch/archive_table.h"
#include "tools/moxdb/import/series.h"

// The folder beside the database.
std::string cacheFolder(const std::string& databasePath);
// Its file for one date and table: FOLDER/RRRR-MM-DD-akcje.html, -indeksy.html.
std::string cacheFile(const std::string& folder, Day day, TableType type);

// True with `bytes` when the file is there. A file that cannot be read is taken as missing, so
// that the archive is asked again.
bool readCached(const std::string& path, std::vector<uint8_t>& bytes);
// Writes the answer through the one writer (a new file beside its name, renamed over it), so
// that a file under the name is always a whole answer, whenever the run is stopped, and never
// one of `read`. False with `problem` set.
bool storeCached(const std::string& folder, const std::string& path,
                 const std::vector<uint8_t>& bytes, const ReadFiles& read, std::string& problem);
