/*
 * Derives the fresh and backup names, replacing a DAT or dat extension and adding to any other
 * name.
 */
#include "tools/moxdb/common/rotated_names.h"

#include "platform/files.h"

DatabaseChange changeOf(const std::string& databasePath) {
  DatabaseChange change;
  change.current = databasePath;
  const std::string name = databasePath.substr(folderPartLength(databasePath.c_str()));
  std::string stem = databasePath + ".";
  bool upper = true;
  // Something must precede the dot: a file named just .DAT gives .DAT.NEW, not .NEW.
  if (name.size() > 4 && name[name.size() - 4] == '.') {
    const std::string extension = name.substr(name.size() - 3);
    if (extension == "DAT" || extension == "dat") {
      stem = databasePath.substr(0, databasePath.size() - 3);
      upper = extension == "DAT";
    }
  }
  change.fresh = stem + (upper ? "NEW" : "new");
  change.backup = stem + (upper ? "OLD" : "old");
  return change;
}
