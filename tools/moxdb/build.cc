// moxdb build: a database from its text form; only a file the program will load is written.
#include <unistd.h>

#include <cstdio>

#include "database/format.h"
#include "platform/files.h"
#include "tools/moxdb/damage.h"
#include "tools/moxdb/database_text.h"
#include "tools/moxdb/moxdb.h"

namespace {

// Each is some 190 KB, too much for a stack.
QuoteDatabase textDatabase;
QuoteDatabase fileDatabase;
uint8_t fileImage[MAX_DATABASE_BYTES];

// A name beside the target, so the rename stays inside one directory and so is atomic.
std::string temporaryName(const std::string& target) {
  for (int attempt = 0;; ++attempt) {
    std::string name =
        stringFormat("%s.moxdb-%ld-%d", target.c_str(), static_cast<long>(getpid()), attempt);
    if (!fileExists(name.c_str())) return name;
  }
}

std::string existsMessage(const std::string& path) {
  return stringFormat("plik %s juz istnieje; --force go zastapi", path.c_str());
}

}  // namespace

int runBuild(const std::vector<std::string>& words) {
  Arguments arguments;
  std::string problem;
  if (!parseArguments(words, {"--force"}, {}, arguments, problem))
    return usageError("build", problem);
  if (arguments.positional.size() != 2)
    return usageError("build", "build wymaga pliku tekstowego i pliku bazy");
  const std::string& textPath = arguments.positional[0];
  const std::string& outPath = arguments.positional[1];
  const bool force = arguments.has("--force");

  if (!force && fileExists(outPath.c_str())) return fail(existsMessage(outPath));
  std::vector<uint8_t> textBytes;
  if (!readInputFile(textPath, INPUT_LIMIT, textBytes, problem)) return fail(problem);
  std::vector<uint8_t> tail;
  TextError error;
  if (!readDatabaseText(std::string(textBytes.begin(), textBytes.end()), textDatabase, tail,
                        error)) {
    if (error.line > 0)
      return fail(stringFormat("%s:%d: %s", textPath.c_str(), error.line, error.message.c_str()));
    return fail(stringFormat("%s: %s", textPath.c_str(), error.message.c_str()));
  }

  size_t size = serializeDatabase(textDatabase, fileImage);
  std::vector<uint8_t> image(fileImage, fileImage + size);
  image.insert(image.end(), tail.begin(), tail.end());
  // Whatever the text says, only a file the program will load leaves this tool.
  DatabaseCheck result = parseDatabase(image.data(), image.size(), fileDatabase);
  if (result.damage != DatabaseDamage::none)
    return fail(stringFormat("%s: wynik nie przeszedlby kontroli: %s", textPath.c_str(),
                             describeDamage(result, fileDatabase, image.size()).c_str()));

  std::string temporary = temporaryName(outPath);
  if (writeFileDurably(temporary.c_str(), image.data(), image.size()) != FileStatus::ok) {
    removeFile(temporary.c_str());
    return fail(stringFormat("blad zapisu pliku %s", temporary.c_str()));
  }
  // Checked again at the last moment: the text may have taken a while to read.
  if (!force && fileExists(outPath.c_str())) {
    removeFile(temporary.c_str());
    return fail(existsMessage(outPath));
  }
  if (!renameFile(temporary.c_str(), outPath.c_str())) {
    removeFile(temporary.c_str());
    return fail(
        stringFormat("nie moge zmienic nazwy pliku %s na %s", temporary.c_str(), outPath.c_str()));
  }
  std::printf("Utworzony zostal plik %s: %d spolek, %d sesji\n", outPath.c_str(),
              textDatabase.companyCount, textDatabase.sessionCount);
  return STATUS_OK;
}
