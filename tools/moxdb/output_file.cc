/*
 * Delivers a command's text to standard output or a file, and tells whether an output path lands
 * on one of the database's own files; that check only helps before the write, since opening the
 * file truncates it at once.
 */
#include "tools/moxdb/output_file.h"

#include <cstdio>
#include <filesystem>

#include "platform/files.h"
#include "tools/moxdb/database_change.h"
#include "tools/moxdb/moxdb.h"

bool writeOutput(const std::string& path, const std::string& text, std::string& problem) {
  if (path.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // The flush brings out errors still hidden in the buffer, and ferror catches a short fwrite,
    // whose count is not looked at above.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      problem = "blad zapisu na standardowe wyjscie";
      return false;
    }
    return true;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    problem = stringFormat("nie moge utworzyc pliku %s", path.c_str());
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first so that the file is closed even after a short write; it can itself fail
  // while flushing.
  if (std::fclose(file) != 0 || !written) {
    // Only a regular file: a device such as /dev/full is no result, and removing it would be harm.
    if (!existsButIsNotRegular(path.c_str())) std::remove(path.c_str());
    problem = stringFormat("blad zapisu pliku %s", path.c_str());
    return false;
  }
  return true;
}

std::optional<std::string> databaseFileNamed(const std::string& output,
                                             const std::string& databasePath) {
  const DatabaseChange files = changeOf(databasePath);
  for (const std::string& own : {files.current, files.fresh, files.backup}) {
    std::error_code error;
    // Equal spelling matches even a file that does not exist yet, which equivalent() cannot
    // confirm.
    if (output == own || (std::filesystem::equivalent(output, own, error) && !error)) return own;
  }
  return std::nullopt;
}
