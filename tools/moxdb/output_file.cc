#include "tools/moxdb/output_file.h"

#include <cstdio>

#include "tools/moxdb/moxdb.h"

bool writeOutput(const std::string& path, const std::string& text, std::string& problem) {
  if (path.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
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
  if (std::fclose(file) != 0 || !written) {
    problem = stringFormat("blad zapisu pliku %s", path.c_str());
    return false;
  }
  return true;
}
