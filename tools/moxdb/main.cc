// moxdb: MOX.DAT as readable text and back, and the loader's verdict on a file, with reasons.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/format.h"
#include "platform/files.h"
#include "tools/moxdb/damage.h"
#include "tools/moxdb/database_text.h"

namespace {

constexpr int STATUS_OK = 0;
constexpr int STATUS_FAILED = 1;
constexpr int STATUS_USAGE = 2;

// Each is some 190 KB, too much for a stack.
QuoteDatabase textDatabase;
QuoteDatabase fileDatabase;
uint8_t fileImage[MAX_DATABASE_BYTES];

const char* const USAGE =
    "Uzycie:\n"
    "  moxdb dump [PLIK]              baza (domyslnie MOX.DAT) jako tekst na standardowe wyjscie\n"
    "  moxdb build [--force] TEKST PLIK\n"
    "                                 baza z tekstu; istniejacy PLIK zastepuje tylko z --force\n"
    "  moxdb check [PLIK]             czy program wczyta baze (domyslnie MOX.DAT), a jesli nie,\n"
    "                                 to dlaczego\n"
    "  moxdb --help                   ten opis\n"
    "\n"
    "Tekst: wiersze \"klucz wartosci\" (companies, sessions, dropped, company, extra,\n"
    "session, quote, tail); opis w docs/moxdb.md. Nowa baza: same wiersze company, np.\n"
    "  company 101 code \"ALFA\" name \"Alfa SA\"\n"
    "\n"
    "Status: 0 gdy sie udalo (check: plik poprawny), 1 gdy nie, 2 przy zlym wywolaniu.\n";

int usageError(const char* problem) {
  std::fprintf(stderr, "moxdb: %s\n\n%s", problem, USAGE);
  return STATUS_USAGE;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "moxdb: %s\n", message.c_str());
  return STATUS_FAILED;
}

bool readWholeFile(const char* path, std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

int dump(const char* path) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes)) return fail(formatText("nie moge odczytac pliku %s", path));
  DatabaseCheck check = parseDatabase(bytes.data(), bytes.size(), fileDatabase);
  if (check.damage != DatabaseDamage::none)
    return fail(formatText("%s: uszkodzony: %s", path,
                           describeDamage(check, fileDatabase, bytes.size()).c_str()));
  std::vector<uint8_t> tail(bytes.begin() + static_cast<long>(databaseLength(fileDatabase)),
                            bytes.end());
  std::string text = databaseText(fileDatabase, tail);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    return fail("blad zapisu na standardowe wyjscie");
  return STATUS_OK;
}

int check(const char* path) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes)) return fail(formatText("nie moge odczytac pliku %s", path));
  DatabaseCheck result = parseDatabase(bytes.data(), bytes.size(), fileDatabase);
  if (result.damage != DatabaseDamage::none) {
    std::printf("%s: uszkodzony: %s\n", path,
                describeDamage(result, fileDatabase, bytes.size()).c_str());
    return STATUS_FAILED;
  }
  const QuoteDatabase& db = fileDatabase;
  std::printf("%s: poprawny: %d spolek, %d sesji", path, db.companyCount, db.sessionCount);
  if (db.sessionCount > 0)
    std::printf(" (numery %d..%d)", db.droppedCount + 1, db.droppedCount + db.sessionCount);
  size_t extra = bytes.size() - databaseLength(db);
  if (extra > 0) std::printf(", %zu bajtow za danymi (program je pomija)", extra);
  std::printf("\n");
  return STATUS_OK;
}

// A name beside the target, so the rename stays inside one directory and so is atomic.
std::string temporaryName(const char* target) {
  for (int attempt = 0;; ++attempt) {
    std::string name = formatText("%s.moxdb-%ld-%d", target, static_cast<long>(getpid()), attempt);
    if (!fileExists(name.c_str())) return name;
  }
}

int build(const char* textPath, const char* outPath, bool force) {
  if (!force && fileExists(outPath))
    return fail(formatText("plik %s juz istnieje; --force go zastapi", outPath));
  std::vector<uint8_t> textBytes;
  if (!readWholeFile(textPath, textBytes))
    return fail(formatText("nie moge odczytac pliku %s", textPath));
  std::vector<uint8_t> tail;
  TextError error;
  if (!readDatabaseText(std::string(textBytes.begin(), textBytes.end()), textDatabase, tail,
                        error)) {
    if (error.line > 0)
      return fail(formatText("%s:%d: %s", textPath, error.line, error.message.c_str()));
    return fail(formatText("%s: %s", textPath, error.message.c_str()));
  }

  size_t size = serializeDatabase(textDatabase, fileImage);
  std::vector<uint8_t> image(fileImage, fileImage + size);
  image.insert(image.end(), tail.begin(), tail.end());
  // Whatever the text says, only a file the program will load leaves this tool.
  DatabaseCheck result = parseDatabase(image.data(), image.size(), fileDatabase);
  if (result.damage != DatabaseDamage::none)
    return fail(formatText("%s: wynik nie przeszedlby kontroli: %s", textPath,
                           describeDamage(result, fileDatabase, image.size()).c_str()));

  std::string temporary = temporaryName(outPath);
  if (writeFileDurably(temporary.c_str(), image.data(), image.size()) != FileStatus::ok) {
    removeFile(temporary.c_str());
    return fail(formatText("blad zapisu pliku %s", temporary.c_str()));
  }
  // Checked again at the last moment: the text may have taken a while to read.
  if (!force && fileExists(outPath)) {
    removeFile(temporary.c_str());
    return fail(formatText("plik %s juz istnieje; --force go zastapi", outPath));
  }
  if (!renameFile(temporary.c_str(), outPath)) {
    removeFile(temporary.c_str());
    return fail(formatText("nie moge zmienic nazwy pliku %s na %s", temporary.c_str(), outPath));
  }
  std::printf("Utworzony zostal plik %s: %d spolek, %d sesji\n", outPath, textDatabase.companyCount,
              textDatabase.sessionCount);
  return STATUS_OK;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.empty()) return usageError("brak polecenia");
  const std::string command = arguments[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(USAGE, stdout);
    return STATUS_OK;
  }
  if (command == "dump" || command == "check") {
    if (arguments.size() > 2) return usageError("za duzo argumentow");
    const char* path = arguments.size() == 2 ? argv[2] : "MOX.DAT";
    return command == "dump" ? dump(path) : check(path);
  }
  if (command == "build") {
    bool force = false;
    std::vector<const char*> paths;
    for (int i = 2; i < argc; ++i) {
      if (std::strcmp(argv[i], "--force") == 0)
        force = true;
      else
        paths.push_back(argv[i]);
    }
    if (paths.size() != 2) return usageError("build wymaga pliku tekstowego i pliku bazy");
    return build(paths[0], paths[1], force);
  }
  return usageError(formatText("nieznane polecenie \"%s\"", command.c_str()).c_str());
}
