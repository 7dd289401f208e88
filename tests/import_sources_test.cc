// moxdb import's sources as the file system and the archive hand them over: members damaged after
// zip wrote them, archives that claim far more than they hold, and sources reached through links
// or that are no regular file. Every refusal leaves the folder as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>

#include "harness.h"

namespace {

const std::string DATABASE =
    "company 101 code PKO name Pko\n"
    "session 1 label 28-12-2023 wig 1990\nquote PKO 40 - 0 5\n"
    "session 2 label 29-12-2023 wig 1995\nquote PKO 40.5 - 0 5\n";

const std::string PKO =
    "Data,Otwarcie,Najwyzszy,Najnizszy,Zamkniecie,Wolumen\n"
    "2024-01-02,40.60,41.20,40.50,41.00,1250300\n"
    "2024-01-03,41.00,41.90,40.85,41.50,980000\n";
const std::string WIG =
    "Data,Otwarcie,Najwyzszy,Najnizszy,Zamkniecie,Wolumen\n"
    "2024-01-02,1,1,1,2000.1,0\n2024-01-03,1,1,1,2001.5,0\n";

// A folder holding the database and the downloaded files under `pobrane/`, as unpacked.
void layOut(const TempDir& dir) {
  dir.write("MOX.DAT", builtDatabase(DATABASE));
  std::filesystem::create_directories(dir.path() + "/pobrane/dane");
  dir.write("pobrane/dane/pko.csv", PKO);
  dir.write("pobrane/dane/wig.csv", WIG);
}

// An archive made by zip in `dir/pobrane` from its `dane` folder, as the download sites pack it.
std::string zipped(const TempDir& dir, const std::string& options) {
  int status = -1;
  const std::string output =
      commandOutput("cd '" + dir.path() + "/pobrane' && zip -q -X " + options +
                        " notowania.zip dane/pko.csv dane/wig.csv 2>&1",
                    &status);
  EXPECT_EQ(status, 0) << output;
  return dir.read("pobrane/notowania.zip");
}

bool unzipAccepts(const TempDir& dir, const std::string& archive) {
  int status = -1;
  commandOutput("unzip -tqq '" + dir.path() + "/" + archive + "' >/dev/null 2>&1", &status);
  return status == 0;
}

uint32_t little32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + size_t(i)]);
  return value;
}

void putLittle(std::string& bytes, size_t at, uint64_t value, int count) {
  for (int i = 0; i < count; ++i)
    bytes[at + size_t(i)] = static_cast<char>(value >> (8 * i) & 0xff);
}

// Where the header with `signature` ("PK\1\2" central, "PK\3\4" local) for `member` starts.
size_t headerOf(const std::string& bytes, const std::string& signature, const std::string& member) {
  const size_t nameAt = signature == "PK\1\2" ? 46 : 30;
  for (size_t at = bytes.find(signature); at != std::string::npos;
       at = bytes.find(signature, at + 1))
    if (bytes.compare(at + nameAt, member.size(), member) == 0) return at;
  ADD_FAILURE() << "no header for " << member;
  return 0;
}

// Runs `command` in `dir` with sh; false (the output reported) when it fails.
bool madeByShell(const TempDir& dir, const std::string& command) {
  int status = -1;
  const std::string output =
      commandOutput("cd '" + dir.path() + "' && " + command + " 2>&1", &status);
  EXPECT_EQ(status, 0) << output;
  return status == 0;
}

RunResult importArchive(const TempDir& dir) {
  return runMoxdb(dir, {"import", "pobrane/notowania.zip"});
}

// Imports the folder's archive, which must be refused with `message`, the folder left as it was.
void expectRefused(const TempDir& dir, const std::string& message) {
  const FileMap before = dir.files();
  RunResult result = importArchive(dir);
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find(message), std::string::npos) << result.output;
  EXPECT_EQ(dir.files(), before);
}

struct Damage {
  const char* name;
  const char* zipOptions;
  std::function<void(std::string&)> patch;
  const char* message;
  bool unzipRejects;
};

TEST(ImportSources, AMemberDamagedAfterZipWroteItIsRefused) {
  SKIP_ON_WINDOWS(
      "the archive is made by the zip command; the Windows build reads one made "
      "here in tests/same_bytes_test.sh");
  // The sizes sit at 18 (compressed) and 22 in a local header, at 20 and 24 in a central one.
  auto resize = [](std::string& bytes, int compressedBy, int by) {
    for (const char* signature : {"PK\3\4", "PK\1\2"}) {
      const size_t at = headerOf(bytes, signature, "dane/pko.csv") + (signature[2] == 1 ? 20 : 18);
      putLittle(bytes, at, little32(bytes, at) + uint32_t(compressedBy), 4);
      putLittle(bytes, at + 4, little32(bytes, at + 4) + uint32_t(by), 4);
    }
  };
  const std::vector<Damage> cases = {
      {"a stored close changed from 41.00 to 99.99", "-0",
       [](std::string& bytes) { bytes.replace(bytes.find("41.00,1250300"), 5, "99.99"); },
       "notowania.zip:dane/pko.csv: suma kontrolna sie nie zgadza (archiwum uszkodzone)", true},
      {"a stored member recorded 3 bytes short (41.50 would read as 41)", "-0",
       [&](std::string& bytes) { resize(bytes, -3, -3); },
       "notowania.zip:dane/pko.csv: suma kontrolna sie nie zgadza (archiwum uszkodzone)", true},
      // unzip -t does not compare what a member inflates to with its record; libzip does.
      {"a deflated member recorded 3 bytes longer than it inflates to", "-9",
       [&](std::string& bytes) { resize(bytes, 0, 3); },
       "notowania.zip:dane/pko.csv: rozmiar nie zgadza sie z zapisanym (archiwum uszkodzone)",
       false},
  };
  for (const Damage& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir sound;
    layOut(sound);
    std::string bytes = zipped(sound, test.zipOptions);
    ASSERT_EQ(importArchive(sound).status, 0);  // the archive as zip wrote it is imported

    TempDir dir;
    layOut(dir);
    test.patch(bytes);
    dir.write("pobrane/notowania.zip", bytes);
    EXPECT_EQ(unzipAccepts(dir, "pobrane/notowania.zip"), !test.unzipRejects);
    expectRefused(dir, test.message);
  }
}

TEST(ImportSources, AnArchiveThatClaimsMoreThanItHoldsIsRefusedBeforeItIsRead) {
  SKIP_ON_WINDOWS(
      "the archive is made by the zip command; the Windows build reads one made "
      "here in tests/same_bytes_test.sh");
  // The central directory lists the first member many times over the same bytes, as an archive
  // of a few kilobytes listing a 16 MB member 200 times does.
  TempDir dir;
  layOut(dir);
  std::string bytes = zipped(dir, "-9");
  const size_t end = bytes.rfind("PK\5\6");
  const size_t central = little32(bytes, end + 16);
  const size_t first = headerOf(bytes, "PK\1\2", "dane/pko.csv");
  const size_t second = headerOf(bytes, "PK\1\2", "dane/wig.csv");
  const std::string entry = bytes.substr(first, second - first);
  const int copies = 200;
  std::string listed = bytes.substr(0, end);
  for (int i = 0; i < copies; ++i) listed.insert(second, entry);
  std::string record = bytes.substr(end);  // the end record
  putLittle(record, 8, 2 + copies, 2);
  putLittle(record, 10, 2 + copies, 2);
  putLittle(record, 12, end - central + entry.size() * copies, 4);
  dir.write("pobrane/notowania.zip", listed + record);
  expectRefused(dir,
                "pobrane/notowania.zip: pliki dane/pko.csv i dane/pko.csv zajmuja te same bajty "
                "archiwum (archiwum uszkodzone albo zlosliwe)");

  // A directory said to run on over 17 MB of padding is refused before it is read.
  record = bytes.substr(end);
  putLittle(record, 12, end - central + (17u << 20), 4);
  dir.write("pobrane/notowania.zip", bytes.substr(0, end) + std::string(17u << 20, '\0') + record);
  expectRefused(dir, "pobrane/notowania.zip: spis plikow archiwum ma wiecej niz 16 MB");

  // A real archive whose wanted members hold more than 256 MB together: 17 sessions of 16 MB.
  TempDir big;
  big.write("MOX.DAT", builtDatabase(DATABASE));
  ASSERT_TRUE(madeByShell(
      big,
      "mkdir pobrane && cd pobrane && head -c 16777216 /dev/zero >zera && for day in "
      "$(seq 10 26); do ln -s zera 202401$day.prn; done && zip -q -1 notowania.zip 2024*.prn "
      "&& rm zera 2024*.prn"));
  ASSERT_TRUE(unzipAccepts(big, "pobrane/notowania.zip"));
  expectRefused(big,
                "pobrane/notowania.zip: potrzebne pliki archiwum maja razem wiecej niz 256 MB");
}

// An archive that gives the database nothing is refused as the same files loose are, naming the
// tickers it holds; one without a single file, as an empty file is.
TEST(ImportSources, AnArchiveThatFeedsNothingIsRefusedAsItsLooseFilesAre) {
  SKIP_ON_WINDOWS("the archive is made by the zip command");
  TempDir dir;
  layOut(dir);
  dir.write("pobrane/dane/pkn_d.csv", PKO);
  dir.write("pobrane/dane/xyz.csv", PKO);
  ASSERT_TRUE(madeByShell(dir, "cd pobrane && zip -q notowania.zip dane/pkn_d.csv dane/xyz.csv"));
  const std::string named =
      "zaden plik nie daje notowan spolkom z bazy MOX.DAT; pominiete tickery: PKN XYZ; podaj ich "
      "kody w pliku --map";
  expectRefused(dir, named);
  RunResult loose = runMoxdb(dir, {"import", "pobrane/dane/pkn_d.csv", "pobrane/dane/xyz.csv"});
  EXPECT_EQ(loose.status, 1);
  EXPECT_NE(loose.output.find(named), std::string::npos) << loose.output;

  // The end record alone: an archive of no member, as a packer writes it for an empty folder.
  dir.write("pobrane/notowania.zip", std::string("PK\5\6") + std::string(18, '\0'));
  expectRefused(dir, "pobrane/notowania.zip: archiwum nie zawiera zadnego pliku");
}

// The bound holds for all the sources of one import together, not for each archive: an archive
// whose wanted members hold exactly 256 MB passes it alone (its first member is then read and
// refused for its content), and after a one-row archive it is refused before any of its members
// is read. Zeros pack small, and neither run reads more than one member.
TEST(ImportSources, TheBoundOnWhatIsReadHoldsForAllSourcesTogether) {
  SKIP_ON_WINDOWS("the archives are made by the zip command");
  TempDir big;
  big.write("MOX.DAT", builtDatabase(DATABASE));
  ASSERT_TRUE(madeByShell(
      big,
      "echo XYZ,20240110,41.10,41.90,40.85,41.80,1250300 >20240110.prn && zip -q pierwsze.zip "
      "20240110.prn && rm 20240110.prn && head -c 16777216 /dev/zero >zera && for day in $(seq "
      "11 26); do ln -s zera 202401$day.prn; done && zip -q -1 drugie.zip 2024*.prn && rm zera "
      "2024*.prn"));
  const FileMap before = big.files();
  RunResult alone = runMoxdb(big, {"import", "drugie.zip"});
  EXPECT_EQ(alone.status, 1);
  EXPECT_EQ(alone.output.find("256 MB"), std::string::npos) << alone.output;
  EXPECT_NE(alone.output.find("moxdb: drugie.zip:20240111.prn:1: nieznany naglowek"),
            std::string::npos)
      << alone.output;
  RunResult result = runMoxdb(big, {"import", "pierwsze.zip", "drugie.zip"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("moxdb: drugie.zip: potrzebne pliki archiwum maja razem wiecej "
                               "niz 256 MB (liczac wczesniejsze zrodla)"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(big.files(), before);
}

TEST(ImportSources, ALinkToARegularFileIsReadAndAnythingElseIsNamed) {
  SKIP_ON_WINDOWS("symbolic links and the archive are made by a POSIX shell");
  TempDir direct;
  layOut(direct);
  zipped(direct, "");
  ASSERT_EQ(runMoxdb(direct, {"import", "pobrane/dane/pko.csv", "pobrane/dane/wig.csv"}).status, 0);
  TempDir archived;
  layOut(archived);
  zipped(archived, "");
  ASSERT_EQ(importArchive(archived).status, 0);

  // Links to the files, named as the files are, give what the files give.
  TempDir linked;
  layOut(linked);
  zipped(linked, "");
  namespace fs = std::filesystem;
  fs::create_symlink("pobrane/dane/pko.csv", linked.path() + "/pko.csv");
  fs::create_symlink(linked.path() + "/pobrane/dane/wig.csv", linked.path() + "/wig.csv");
  fs::create_symlink("pko.csv", linked.path() + "/pko2.csv");
  RunResult result = runMoxdb(linked, {"import", "pko.csv", "wig.csv"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(linked.read("MOX.DAT"), direct.read("MOX.DAT"));
  TempDir linkedArchive;
  layOut(linkedArchive);
  zipped(linkedArchive, "");
  fs::create_symlink("pobrane/notowania.zip", linkedArchive.path() + "/notowania.zip");
  result = runMoxdb(linkedArchive, {"import", "notowania.zip"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(linkedArchive.read("MOX.DAT"), archived.read("MOX.DAT"));

  struct Refusal {
    const char* source;
    std::string message;
  };
  TempDir dir;
  layOut(dir);
  fs::create_symlink("pobrane", dir.path() + "/folder.csv");
  fs::create_symlink("pobrane/dane/brak.csv", dir.path() + "/brak.csv");
  fs::create_symlink("petla.csv", dir.path() + "/petla.csv");
  fs::create_symlink("/dev/zero", dir.path() + "/zera.csv");
  int status = -1;
  commandOutput("mkfifo '" + dir.path() + "/fifo.csv'", &status);
  ASSERT_EQ(status, 0);
  fs::create_symlink("fifo.csv", dir.path() + "/kolejka.csv");
  const std::vector<Refusal> cases = {
      {"folder.csv", "moxdb: folder.csv nie jest zwyklym plikiem\n"},
      {"pobrane", "moxdb: pobrane nie jest zwyklym plikiem\n"},
      {"fifo.csv", "moxdb: fifo.csv nie jest zwyklym plikiem\n"},
      {"kolejka.csv", "moxdb: kolejka.csv nie jest zwyklym plikiem\n"},
      {"zera.csv", "moxdb: zera.csv nie jest zwyklym plikiem\n"},
      {"/dev/null", "moxdb: /dev/null nie jest zwyklym plikiem\n"},
      {"brak.csv", "moxdb: brak.csv jest dowiazaniem do pliku, ktorego nie ma\n"},
      {"petla.csv", "moxdb: petla.csv jest dowiazaniem do pliku, ktorego nie ma\n"},
      {"nic.csv", "moxdb: nie moge odczytac pliku nic.csv\n"},
  };
  const FileMap before = dir.files();
  for (const Refusal& test : cases) {
    SCOPED_TRACE(test.source);
    RunOptions options;
    options.errors = ErrorOutput::apart;
    result = runMoxdb(dir, {"import", "pobrane/dane/wig.csv", test.source}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, test.message);
    EXPECT_EQ(dir.files(), before);
  }
}

}  // namespace
