// moxdb import of the rows real files hold: rows without a volume, volumes a float rounds, and
// what the sources feed when a company or the index has no rows there.
#include <gtest/gtest.h>

#include <cmath>

#include "harness.h"
#include "import_fixtures.h"

namespace {

// A real WIG history in the Polish form has rows that end before their volume, and so may any
// file: in every layout such a row is read with volume 0, and the summary counts them per code.
TEST(ImportRows, ARowWithoutItsTrailingVolumeIsReadWithVolumeZero) {
  const std::string database =
      "company 101 code ALFA name Alfa\ncompany 102 code BETA name Beta\n"
      "session 1 label 27-12-2010 wig 47000\nquote ALFA 10 - 0 5\nquote BETA 20 - 0 5\n"
      "session 2 label 28-12-2010 wig 47500\nquote ALFA 10 - 0 5\nquote BETA 20 - 0 5\n";
  const std::string many =
      "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n";
  struct Case {
    const char* name;
    FileMap files;
    std::vector<std::string> sources;
    std::vector<float> alfaVolumes;  // stored in the new sessions 2010-12-29 and 2010-12-30
    std::string counted;             // the summary's line
    float firstWig = 0;              // stored for 2010-12-29
  };
  const std::vector<Case> cases = {
      // BETA is suspended on 2010-12-30: carried with volume 0, but no row without a volume.
      {"the Polish WIG file with a five-field row, and a suspended share's gap",
       {{"wig.csv", POLISH + "\n2010-12-29,47739.17,47911.57,47645.71,47911.46\n"
                             "2010-12-30,47911.46,47990.10,47400.00,47489.91,1234567\n"
                             "2010-12-31,47489.91,47600.00,47300.00,47551.80,1100000\n"},
        {"alfa.csv", POLISH + "\n2010-12-29,1,1,1,10.5,300\n2010-12-30,1,1,1,10.6,400\n"
                              "2010-12-31,1,1,1,10.7,500\n"},
        {"beta.csv", POLISH + "\n2010-12-29,1,1,1,20.5,300\n2010-12-31,1,1,1,20.7,500\n"}},
       {"wig.csv", "alfa.csv", "beta.csv"},
       {300, 400, 500},
       "BETA             2            1          0\n"
       "(przeniesione: brak notowania w zakresie pliku, cena z poprzedniej sesji, wolumen 0;\n"
       " bez danych: cena 0)\n"
       "Wiersze bez wolumenu (zapisany wolumen 0): WIG 1\n",
       47911.46f},
      {"a company's row, CR LF, ';' between fields; an empty volume field; a volume of -0",
       {{"alfa.csv",
         "Data;Otwarcie;Najwyzszy;Najnizszy;Zamkniecie;Wolumen\r\n"
         "2010-12-29;1;1;1;10,5\r\n2010-12-30;1;1;1;10,6;\r\n2010-12-31;1;1;1;10,7;-0\r\n"},
        {"beta.csv", "Date,Open,High,Low,Close,Volume\n2010-12-30,1,1,1,20.5\n"}},
       {"alfa.csv", "beta.csv"},
       {0, 0, 0},
       "Wiersze bez wolumenu (zapisany wolumen 0): ALFA 2 BETA 1\n"},
      {"with Adj Close",
       {{"alfa.csv",
         "Date,Open,High,Low,Close,Adj Close,Volume\n2010-12-29,1,1,1,10.5,10.1\n"
         "2010-12-30,1,1,1,10.6,10.2,77\n"}},
       {"alfa.csv"},
       {0, 77},
       "Wiersze bez wolumenu (zapisany wolumen 0): ALFA 1\n"},
      {"many tickers: without the volume and the open interest, or without the open interest",
       {{"q.txt", many + "ALFA,D,20101229,000000,1,1,1,10.5\nALFA,D,20101230,000000,1,1,1,10.6,55\n"
                         "WIG,D,20101229,000000,1,1,1,47911.46\n"
                         "WIG,D,20101230,000000,1,1,1,47489.91,0,0\n"}},
       {"q.txt"},
       {0, 55},
       "Wiersze bez wolumenu (zapisany wolumen 0): WIG 1 ALFA 1\n",
       47911.46f},
      {".mst with its header, and a headerless .prn whose first row has no volume",
       {{"alfa.mst",
         "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\n"
         "ALFA,20101229,1,1,1,10.5\n"},
        {"20101230.prn", "ALFA,20101230,1,1,1,10.6\nBETA,20101230,1,1,1,20.6,900\n"}},
       {"alfa.mst", "20101230.prn"},
       {0, 0},
       "Wiersze bez wolumenu (zapisany wolumen 0): ALFA 2\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    buildDatabase(dir, database);
    dir.write(test.files);
    RunResult result = imported(dir, test.sources);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find(test.counted), std::string::npos) << result.output;
    load(dir.read("MOX.DAT"));
    ASSERT_EQ(loaded.sessionCount, 2 + static_cast<int>(test.alfaVolumes.size()));
    EXPECT_EQ(loaded.wigTable[2], test.firstWig);
    for (size_t i = 0; i < test.alfaVolumes.size(); ++i) {
      const float stored = loaded.secondTable[0][2 + i];
      EXPECT_EQ(stored, test.alfaVolumes[i]) << "session " << i + 3;
      EXPECT_FALSE(std::signbit(stored)) << "session " << i + 3;
    }
  }
}

// The database keeps a volume as a 4-byte float: whole numbers above 2^24 may not fit, and the
// summary says how many were stored rounded.
TEST(ImportRows, VolumesStoredRoundedAreCounted) {
  struct Case {
    const char* volume;
    float stored;
    bool rounded;
  };
  const std::vector<Case> cases = {
      {"16777216", 16777216.0f, false},
      {"16777217", 16777216.0f, true},
      {"23456789", 23456788.0f, true},
      {"23456788", 23456788.0f, false},
      {"1250300.5", 1250300.5f, false},
      // An adjusted download's fraction is stored as the nearest float, which is no rounding of a
      // count.
      {"940053.7512", 940053.75f, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.volume);
    TempDir dir;
    buildDatabase(dir, smallDatabase());
    dir.write("alfa.csv", POLISH + "\n2024-01-02,1,1,1,10.5," + test.volume +
                              "\n2024-01-03,1,1,1,10.5,23456789\n");
    RunResult result = runMoxdb(dir, {"import", "alfa.csv"});
    ASSERT_EQ(result.status, 0) << result.output;
    load(dir.read("MOX.DAT"));
    EXPECT_EQ(loaded.secondTable[0][2], test.stored);
    EXPECT_EQ(loaded.secondTable[0][3], 23456788.0f);
    const std::string counted =
        "Wolumeny powyzej 16777216 zapisane w zaokragleniu (liczba "
        "4-bajtowa): " +
        std::string(test.rounded ? "2" : "1") + "\n";
    EXPECT_NE(result.output.find(counted), std::string::npos) << result.output;
  }
  // Neither line when no volume is missing or rounded.
  TempDir dir;
  buildDatabase(dir, smallDatabase());
  dir.write("alfa.csv", POLISH + "\n2024-01-02,1,1,1,10.5,100\n");
  RunResult plain = runMoxdb(dir, {"import", "alfa.csv"});
  ASSERT_EQ(plain.status, 0) << plain.output;
  EXPECT_EQ(plain.output.find("Wolumeny powyzej"), std::string::npos) << plain.output;
  EXPECT_EQ(plain.output.find("Wiersze bez wolumenu"), std::string::npos) << plain.output;
}

// A refused import names what the sources lacked; once the mapping is given the same files fill
// the sessions that the refusal kept out.
TEST(ImportFeeds, AfterARefusalForNoCompanyTheMappingFillsTheSessions) {
  TempDir dir;
  buildDatabase(dir, smallDatabase());
  dir.write("pkobp.csv", POLISH + "\n2024-01-02,1,1,1,41.5,100\n2024-01-03,1,1,1,41.8,200\n");
  dir.write("wig.csv", POLISH + "\n2024-01-02,1,1,1,2000,0\n2024-01-03,1,1,1,2001,0\n");
  dir.write("map.txt", "PKOBP BETA\n");
  RunResult refused = runMoxdb(dir, {"import", "pkobp.csv", "wig.csv"});
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("pominiete tickery: PKOBP; podaj ich kody w pliku --map"),
            std::string::npos)
      << refused.output;
  RunResult mapped = runMoxdb(dir, {"import", "--map", "map.txt", "pkobp.csv", "wig.csv"});
  ASSERT_EQ(mapped.status, 0) << mapped.output;
  EXPECT_EQ(exported(dir, 3),
            (std::vector<std::string>{"\tWIG\tALFA      \tBETA      \tGAMMA     ",
                                      "3\t2000.0\t0.0\t41.5\t0.0", "4\t2001.0\t0.0\t41.8\t0.0"}));
}

TEST(ImportFeeds, WhatIsAllowedWithoutAnyCompanysRows) {
  struct Case {
    const char* name;
    std::string database;  // empty: none
    FileMap files;
    std::vector<std::string> words;
    std::string said;
  };
  const std::string wig = POLISH + "\n2024-01-02,1,1,1,2000,0\n";
  const std::vector<Case> cases = {
      {"the index alone into a new database",
       "",
       {{"wig.csv", wig}},
       {"--add", "wig.csv"},
       // No company: no table of companies, and no legend for it.
       "Nowe sesje: 1, od 2024-01-02 do 2024-01-02 (daty WIG)\nUsuniete najstarsze sesje: 0\n"},
      {"the index alone into a database without companies",
       "session 1 label 2023-12-29 wig 1990\n",
       {{"wig.csv", wig}},
       {"wig.csv"},
       "Nowe sesje: 1, od 2024-01-02 do 2024-01-02 (daty WIG)\nUsuniete najstarsze sesje: 0\n"},
      // Nothing new, and a ticker the database lacks: said, with status 0.
      {"nothing new, an unknown ticker among known ones",
       smallDatabase(),
       {{"alfa.csv", POLISH + "\n2023-12-29,1,1,1,10.2,5\n"},
        {"xyz.csv", POLISH + "\n2024-01-02,1,1,1,1,1\n"}},
       {"alfa.csv", "xyz.csv"},
       "Brak nowych sesji po 2023-12-29; baza nie zostala zmieniona\n"
       "Pominiete tickery (nie ma ich w bazie): XYZ\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    if (!test.database.empty()) buildDatabase(dir, test.database);
    dir.write(test.files);
    RunResult result = imported(dir, test.words);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find(test.said), std::string::npos) << result.output;
  }
}

// With a WIG source the sessions are its dates: company rows after its last date make none, and
// the summary says how many there were, whose, and from when.
TEST(ImportFeeds, RowsAfterTheLastIndexDateAreListed) {
  struct Case {
    const char* name;
    std::string wig;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"new index dates, company rows beyond them",
       "\n2024-01-02,1,1,1,2000,0\n2024-01-03,1,1,1,2001,0\n",
       "Nowe sesje: 2, od 2024-01-02 do 2024-01-03 (daty WIG)\n"},
      {"an index file no newer than the database",
       "\n2023-12-28,1,1,1,1990,0\n2023-12-29,1,1,1,1995,0\n",
       "Brak nowych sesji po 2023-12-29; baza nie zostala zmieniona\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    buildDatabase(dir, smallDatabase());
    dir.write("wig.csv", POLISH + test.wig);
    dir.write("alfa.csv", POLISH +
                              "\n2024-01-02,1,1,1,10.5,1\n2024-01-03,1,1,1,10.6,1\n"
                              "2024-01-04,1,1,1,10.7,1\n2024-01-05,1,1,1,10.8,1\n");
    dir.write("gamma.csv", POLISH + "\n2024-01-03,1,1,1,30.5,1\n2024-01-05,1,1,1,30.8,1\n");
    RunResult result = runMoxdb(dir, {"import", "--dry-run", "wig.csv", "alfa.csv", "gamma.csv"});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find(test.said), std::string::npos) << result.output;
    const bool fresh = test.said.rfind("Nowe", 0) == 0;
    const std::string late =
        fresh ? "Pominiete wiersze po ostatniej dacie WIG (2024-01-03): 3, od 2024-01-04: ALFA "
                "GAMMA\n"
              : "Pominiete wiersze po ostatniej dacie WIG (2023-12-29): 6, od 2024-01-02: ALFA "
                "GAMMA\n";
    EXPECT_NE(result.output.find(late), std::string::npos) << result.output;
  }
}

}  // namespace
