// moxdb import of archives and of the demo's files: an archive gives what its loose files give,
// its members named as a download names them, and the demo's files continue its database.
#include <gtest/gtest.h>

#include "harness.h"
#include "import_fixtures.h"
#include "tools/moxdb/readers/quote_files.h"

namespace {

TEST(ImportArchive, AnArchiveGivesWhatItsLooseFilesGive) {
  SKIP_ON_WINDOWS(
      "the archive is made by the zip command; the Windows build reads one made here in "
      "scripts/test-windows.sh");
  const FileMap sources = {
      {"alfa.csv", BOM + POLISH + "\r\n2024-01-02,1,1,1,10.5,100\r\n2024-01-04,1,1,1,11.5,300\r\n"},
      {"gamma_d.csv", POLISH + "\n2024-01-03,1,1,1,30.5,1\n"},
      {"wig_d.csv", POLISH + "\n2024-01-02,1,1,1,2000,0\n2024-01-03,1,1,1,2001,0\n"
                             "2024-01-04,1,1,1,2002,0\n"},
      {"20240103.prn", "BETA,20240103,1,1,1,20.7,100\n"},
  };
  TempDir loose;
  buildDatabase(loose, smallDatabase());
  loose.write(sources);
  RunResult direct =
      runMoxdb(loose, {"import", "alfa.csv", "gamma_d.csv", "wig_d.csv", "20240103.prn"});
  ASSERT_EQ(direct.status, 0) << direct.output;

  TempDir packed;
  buildDatabase(packed, smallDatabase());
  packed.write(sources);
  // A member for no wanted ticker is never read, so what it holds does not matter.
  packed.write("inna.csv", "<html>refused</html>");
  int zipped = -1;
  std::string zip = commandOutput("cd '" + packed.path() +
                                      "' && zip -q -r notowania.zip alfa.csv gamma_d.csv "
                                      "wig_d.csv 20240103.prn inna.csv 2>&1",
                                  &zipped);
  ASSERT_EQ(zipped, 0) << zip;
  RunResult archived = runMoxdb(packed, {"import", "notowania.zip"});
  ASSERT_EQ(archived.status, 0) << archived.output;
  EXPECT_EQ(packed.read("MOX.DAT"), loose.read("MOX.DAT"));
  EXPECT_EQ(packed.read("MOX.OLD"), loose.read("MOX.OLD"));
}

// A '_' in a name stands for a blank, as in the program's portfolio file; a browser's repeat
// download keeps the ticker of the first.
TEST(ImportArchive, TheTickerOfAFileIsItsNameAsTheDownloadGivesIt) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"pkn_d.csv", "PKN"},
      {"PKN.txt", "PKN"},
      {"pkn.mst", "PKN"},
      {"data/daily/pl/wse stocks/pkn.txt", "PKN"},
      {"dane\\PKN_D.CSV", "PKN"},
      {"pkn", "PKN"},
      {"wig20.txt", "WIG20"},
      {"cd_projekt.csv", "CD PROJEKT"},
      {"cd_projekt_d.csv", "CD PROJEKT"},
      {"pzu_d (3).csv", "PZU"},
      {"pzu_d(12).csv", "PZU"},
      {"pzu (1).csv", "PZU"},
      {"pzu_d (x).csv", "PZU D (X)"},  // no count of a repeat: the name as it is
      {"pzu_d ().csv", "PZU D ()"},
      {"(3).csv", "(3)"},  // nothing would be left
      {"x_d.csv", "X"},
      {"_d.csv", " D"},
  };
  for (const auto& [name, ticker] : cases) EXPECT_EQ(tickerOfName(name), ticker) << name;
}

// A code with a blank is named by a file with '_' and by a mapping line with '_'; neither could
// name it before.
TEST(ImportArchive, ACodeWithABlankIsNamedByFilesAndTheMap) {
  TempDir dir;
  buildDatabase(dir,
                "company 101 code \"CD PROJEKT\" name Cdp\ncompany 102 code \"PZU SA\" name Pzu\n"
                "session 1 label 2023-12-29 wig 1990\nquote \"CD PROJEKT\" 100 - 0 5\n"
                "quote \"PZU SA\" 40 - 0 5\n");
  dir.write("cd_projekt_d (2).csv", POLISH + "\n2024-01-02,1,1,1,101.5,7\n");
  dir.write("pzu_d (3).csv", POLISH + "\n2024-01-02,1,1,1,41.5,8\n");
  dir.write("map.txt", "pzu PZU_SA\n");
  RunResult result =
      runMoxdb(dir, {"import", "--map", "map.txt", "cd_projekt_d (2).csv", "pzu_d (3).csv"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output.find("Pominiete"), std::string::npos) << result.output;
  EXPECT_EQ(exported(dir, 2),
            (std::vector<std::string>{"\tWIG\tCD PROJEKT\tPZU SA    ", "2\t0.0\t101.5\t41.5"}));
}

// A bulk download: one file per ticker in the many-ticker layout, under folders whose names hold
// blanks. Only the members named for the database's tickers and the index are read.
TEST(ImportArchive, MembersUnderFoldersAreNamedByTheirLastPart) {
  SKIP_ON_WINDOWS(
      "the archive is made by the zip command; the Windows build reads one made "
      "here in tests/same_bytes_test.sh");
  TempDir dir;
  buildDatabase(dir,
                "company 101 code PKN name Orlen\ncompany 102 code KGH name Kghm\n"
                "session 1 label 2023-12-29 wig 1990\nquote PKN 60 - 0 5\nquote KGH 120 - 0 5\n");
  const std::string many =
      "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n";
  int made = -1;
  commandOutput("cd '" + dir.path() + "' && mkdir -p 'data/daily/pl/wse stocks' " +
                    "'data/daily/pl/wse indices'",
                &made);
  ASSERT_EQ(made, 0);
  dir.write(
      "data/daily/pl/wse stocks/pkn.txt",
      many + "PKN,D,20240102,000000,1,1,1,61.5,100,0\nPKN,D,20240103,000000,1,1,1,62.5,100,0\n");
  dir.write("data/daily/pl/wse stocks/kgh.txt", many + "KGH,D,20240103,000000,1,1,1,121.5,9,0\n");
  dir.write("data/daily/pl/wse stocks/zzz.txt", "<html>not a quote file</html>");
  dir.write("data/daily/pl/wse indices/wig.txt",
            many + "WIG,D,20240102,000000,1,1,1,2000,0,0\nWIG,D,20240103,000000,1,1,1,2001,0,0\n");
  int zipped = -1;
  const std::string zip =
      commandOutput("cd '" + dir.path() + "' && zip -q -r d_pl_txt.zip data 2>&1", &zipped);
  ASSERT_EQ(zipped, 0) << zip;
  RunResult result = runMoxdb(dir, {"import", "d_pl_txt.zip"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(exported(dir, 2),
            (std::vector<std::string>{"\tWIG\tPKN       \tKGH       ", "2\t2000.0\t61.5\t120.0",
                                      "3\t2001.0\t62.5\t121.5"}));
}

// The demo's end-of-day files continue its database: their first session is the one its KING
// files carry, and the program's export shows the same figures for it either way.
const std::vector<std::string> DEMO_EOD = {"amberbud.csv",   "cerpol.csv", "mazbank.csv",
                                           "zachodbank.csv", "wig.csv",    "notowania.txt"};

// `moxdb import` of the demo's files, their names as the words after "import".
std::vector<std::string> demoImport(const TempDir& dir) {
  std::vector<std::string> words = {"import"};
  for (const std::string& name : DEMO_EOD) {
    EXPECT_FALSE(dir.read("eod/" + name).empty()) << name;
    words.push_back("eod/" + name);
  }
  return words;
}

TEST(ImportDemo, TheDemoFilesContinueTheDemoDatabase) {
  TempDir king;
  layOutDemo(king);
  ASSERT_EQ(runIn(king, "1KINGBLOK.TXT\n").status, 0);
  const std::vector<std::string> kingLines = exported(king, 61);
  ASSERT_EQ(kingLines.size(), 2u);

  TempDir dir;
  layOutDemo(dir);
  RunResult result = runMoxdb(dir, demoImport(dir));
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Nowe sesje: 20, od 1997-03-31 do 1997-04-25 (daty WIG)"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("LUBTEX          19            1          0"), std::string::npos);
  EXPECT_EQ(runMoxdb(dir, {"check"}).status, 0);
  const std::vector<std::string> lines = exported(dir, 61);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], kingLines[0]);
  EXPECT_EQ(lines[1], kingLines[1]);
  RunResult portfolio = runIn(dir, "5");
  EXPECT_EQ(portfolio.status, 0);
  EXPECT_NE(portfolio.output.find("Aktualna wartosc akcji w portfelu wynosi"), std::string::npos);
}

// The menu's import of session 61 after moxdb's twenty labels it 31/03/1997, older than the
// newest date stored: importing the same files again adds none of the twenty a second time.
TEST(ImportDemo, TheSameFilesAfterTheMenusImportAddNothing) {
  TempDir dir;
  layOutDemo(dir);
  const std::vector<std::string> words = demoImport(dir);
  RunResult first = runMoxdb(dir, words);
  ASSERT_EQ(first.status, 0) << first.output;
  ASSERT_EQ(runIn(dir, "1KINGLIN.TXT\n").status, 0);
  load(dir.read("MOX.DAT"));
  ASSERT_EQ(loaded.sessionCount, 81);
  ASSERT_EQ(label(80), "31/03/1997");
  const FileMap before = dir.files();
  RunResult again = runMoxdb(dir, words);
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(again.output, "Brak nowych sesji po 1997-04-25; baza nie zostala zmieniona\n");
  EXPECT_EQ(dir.files(), before);
}

}  // namespace
