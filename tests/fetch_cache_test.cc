// moxdb fetch from its cache alone (--offline), which needs no server and so runs on every
// system: the week's pages laid out as a run leaves them beside the database.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive_week.h"
#include "harness.h"

namespace {

// The cache file a run keeps for the archive's page `page` (T-DD-MM-RRRR.html).
std::string cacheName(const std::string& page) {
  const std::string date = page.substr(page.find('-') + 1, 10);
  return "archiwum-gpw/" + date.substr(6, 4) + "-" + date.substr(3, 2) + "-" + date.substr(0, 2) +
         (page[0] == '1' && page[1] == '0' ? "-akcje.html" : "-indeksy.html");
}

// The week's pages as a run keeps them, all but `missing`.
void cacheWeek(const TempDir& dir, const std::string& missing = "") {
  layOutWeek(dir);
  std::filesystem::create_directories(dir.path() + "/archiwum-gpw");
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "/pages")) {
    const std::string name = entry.path().filename().string();
    if (name != missing) dir.write(cacheName(name), dir.read("pages/" + name));
  }
}

RunResult offline(const TempDir& dir, const std::string& today) {
  return runMoxdb(dir, {"fetch", "--offline", "--map", "map.txt"}, {"MOXDB_FETCH_TODAY=" + today});
}

std::string exportedCsv(const TempDir& dir) {
  RunResult result = runMoxdb(dir, {"export", "--format", "csv", "--from", "2027-01-05"});
  EXPECT_EQ(result.status, 0) << result.output;
  return result.output;
}

TEST(FetchOffline, TheCacheAloneFeedsTheWeekAndALeftPartIsNoTable) {
  TempDir dir;
  cacheWeek(dir);
  // What a run stopped while writing leaves beside a name.
  dir.write("archiwum-gpw/2027-01-07-akcje.html.part", "<html><body><table><tr><th>Na");
  RunResult result = offline(dir, "2027-01-08");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("dni bez sesji (pominiete): 2027-01-06"), std::string::npos)
      << result.output;
  EXPECT_EQ(exportedCsv(dir), WEEK_CSV);
}

TEST(FetchOffline, ItEndsAtTheFirstDateTheCacheLacksWithWhatCameBefore) {
  TempDir dir;
  cacheWeek(dir, "1-07-01-2027.html");
  RunResult result = offline(dir, "2027-01-08");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(
      result.output.find("2027-01-07: brak tabeli w archiwum-gpw; --offline konczy na tym dniu"),
      std::string::npos)
      << result.output;
  EXPECT_EQ(exportedCsv(dir), WEEK_CSV.substr(0, WEEK_CSV.find("2027-01-07")));
}

TEST(FetchOffline, ACachedPageThatIsNoTableStopsTheRunWithTheDatabaseUnchanged) {
  TempDir dir;
  cacheWeek(dir);
  dir.write("archiwum-gpw/2027-01-07-akcje.html",
            archivePage({{"AMBERBUD", "PLAMBRB00011", "12,00", "1"}}, "Kod ISIN"));
  const std::string before = dir.read("MOX.DAT");
  RunResult result = offline(dir, "2027-01-08");
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("archiwum-gpw/2027-01-07-akcje.html: tabela bez kolumn Kod ISIN"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(dir.read("MOX.DAT"), before);
  EXPECT_FALSE(dir.exists("MOX.OLD"));
}

}  // namespace
