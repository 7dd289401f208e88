#include "tools/moxdb/common/output_file.h"

#include <cstdio>

#include "platform/files.h"
#include "tools/moxdb/common/database_change.h"
#include "tools/moxdb/common/messages.h"

namespace {

// The refusal when `path` leads to a file the command reads.
std::optional<std::string> readFileNamed(const std::string& path, const ReadFiles& read) {
  if (!read.database.empty())
    if (auto own = databaseFileNamed(path, read.database))
      return stringFormat("nie zapisze wyniku na plik bazy %s", own->c_str());
  for (const ReadFiles::Other& other : read.others)
    if (leadsToFile(path.c_str(), other.path.c_str()))
      return stringFormat("nie zapisze wyniku na plik %s %s", other.what, other.path.c_str());
  return std::nullopt;
}

}  // namespace

bool writeOutput(const std::string& path, const std::string& text, const ReadFiles& read,
                 std::string& problem) {
  if (path.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      problem = "blad zapisu na standardowe wyjscie";
      return false;
    }
    return true;
  }
  if (auto refusal = readFileNamed(path, read)) {
    problem = *refusal;
    return false;
  }
  const FileStatus status =
      writeOutputFile(path.c_str(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (status == FileStatus::cannotOpen) {
    problem =
        existsButIsNotRegular(path.c_str())
            ? stringFormat("%s nie jest zwyklym plikiem; wynik zapisuje tylko do zwyklego pliku",
                           path.c_str())
            : stringFormat("nie moge utworzyc pliku %s", path.c_str());
    return false;
  }
  if (status != FileStatus::ok) {
    // It was opened as a regular file; a link to one stays, as removing it would not take the
    // half of a result away.
    if (!existsButIsNotRegular(path.c_str())) removeFile(path.c_str());
    problem = stringFormat("blad zapisu pliku %s", path.c_str());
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
