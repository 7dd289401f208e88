// The three names a change of a file goes through: the file, FILE.NEW written first and FILE.OLD
// kept (MOX.NEW and MOX.OLD for MOX.DAT). The database's change and every output share them.
#pragma once

#include <string>

#include "database/quote_database.h"

struct DatabaseChange {
  std::string current;  // the database
  std::string fresh;    // written first: FILE.NEW beside it (MOX.NEW for MOX.DAT)
  std::string backup;   // the database as it was: FILE.OLD (MOX.OLD for MOX.DAT)
  bool existed = false;

  DatabaseFiles files() const { return {current.c_str(), fresh.c_str(), backup.c_str()}; }
};

DatabaseChange changeOf(const std::string& databasePath);
