// moxdb import: each layout of today's quote files into a small database, seen through the
// program's own export; the window as the program's imports move it; every refusal leaving the
// database as it was; and an archive giving what its loose files give.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "harness.h"
#include "tools/moxdb/common/bounded_input.h"
#include "tools/moxdb/readers/quote_files.h"

namespace {

// `moxdb import WORDS...` in `dir`.
RunResult imported(const TempDir& dir, const std::vector<std::string>& words) {
  std::vector<std::string> all = {"import"};
  all.insert(all.end(), words.begin(), words.end());
  return runMoxdb(dir, all);
}

// Three companies over two sessions, the newest labelled `newest`.
std::string smallDatabase(const std::string& newest = "29-12-2023") {
  return "company 101 code ALFA name Alfa\n"
         "company 102 code BETA name Beta\n"
         "company 103 code GAMMA name Gamma\n"
         "session 1 label 28-12-2023 wig 1990\n"
         "quote ALFA 10 - 0 5\nquote BETA 20 - 0 5\nquote GAMMA 30 - 0 5\n"
         "session 2 label \"" +
         newest +
         "\" wig 1995\n"
         "quote ALFA 10.2 - 0 5\nquote BETA 20.2 - 0 5\nquote GAMMA 30.2 - 0 5\n";
}

// The program's export (menu choice 4) from session `first`, its lines without CR LF.
std::vector<std::string> exported(const TempDir& dir, int first) {
  RunResult result = runIn(dir, "4OUT.TXT\n" + std::to_string(first) + "\n");
  EXPECT_EQ(result.status, 0) << result.output;
  return crlfLines(dir.read("OUT.TXT"));
}

std::string label(int row) {
  const LabelField& field = loaded.sessionLabels[static_cast<size_t>(row)];
  return std::string(reinterpret_cast<const char*>(field.bytes.data() + 1), field.bytes[0]);
}

const std::string BOM = "\xef\xbb\xbf";
const std::string POLISH = "Data,Otwarcie,Najwyzszy,Najnizszy,Zamkniecie,Wolumen";

struct FormatCase {
  const char* name;
  FileMap files;
  std::vector<std::string> sources;
  std::vector<std::string> lines;  // the export's lines for sessions 3 on, header first
};

TEST(ImportFormats, EachLayoutGivesTheExpectedClosesInTheProgramsExport) {
  const std::string header = "\tWIG\tALFA      \tBETA      \tGAMMA     ";
  const std::vector<FormatCase> cases = {
      {"Polish daily CSV, CR LF and a byte-order mark, a gap carried; WIG dates",
       {{"alfa.csv", BOM + POLISH +
                         "\r\n2023-12-29,1,1,1,10.2,5\r\n2024-01-02,1,1,1,10.5,100\r\n"
                         "2024-01-04,1,1,1,11.5,300\r\n"},
        {"wig_d.csv", POLISH + "\n2024-01-02,1,1,1,2000.1,0\n2024-01-03,1,1,1,2001.5,0\n"
                               "2024-01-04,1,1,1,2002.5,0\n"}},
       {"alfa.csv", "wig_d.csv"},
       {header, "3\t2000.1\t10.5\t0.0\t0.0", "4\t2001.5\t10.5\t0.0\t0.0",
        "5\t2002.5\t11.5\t0.0\t0.0"}},
      {"Yahoo-style with Adj Close (Close is taken); without a WIG source, WIG 0",
       {{"beta.csv",
         "Date,Open,High,Low,Close,Adj Close,Volume\n"
         "2024-01-02,1,1,1,20.5,19.0,10\n2024-01-03,1,1,1,21.5,20.0,10\n"}},
       {"beta.csv"},
       {header, "3\t0.0\t0.0\t20.5\t0.0", "4\t0.0\t0.0\t21.5\t0.0"}},
      {"many tickers, weekly rows skipped, a ticker not in the database, WIG among them",
       {{"quotes.txt",
         "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n"
         "ALFA,D,20240102,000000,1,1,1,10.5,100,0\n"
         "ALFA,W,20240103,000000,1,1,1,99,100,0\n"
         "GAMMA,D,20240102,000000,1,1,1,30.5,100,0\n"
         "GAMMA,D,20240103,000000,1,1,1,31.5,100,0\n"
         "XYZ,D,20240103,000000,1,1,1,1,1,0\n"
         "WIG,D,20240102,000000,1,1,1,2000.5,0,0\n"
         "WIG,D,20240103,000000,1,1,1,2010.5,0,0\n"}},
       {"quotes.txt"},
       {header, "3\t2000.5\t10.5\t0.0\t30.5", "4\t2010.5\t0.0\t0.0\t31.5"}},
      {".mst with its header and a headerless .prn session file",
       {{"gamma.mst",
         "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\n"
         "GAMMA,20240102,1,1,1,30.5,10\nGAMMA,20240104,1,1,1,32.5,10\n"},
        {"20240103.prn", "ALFA,20240103,1,1,1,10.7,100\nBETA,20240103,1,1,1,20.7,100\n"}},
       {"gamma.mst", "20240103.prn"},
       // ALFA and BETA carry their stored closes to 2024-01-02, before their rows of 2024-01-03.
       {header, "3\t0.0\t10.2\t20.2\t30.5", "4\t0.0\t10.7\t20.7\t30.5", "5\t0.0\t0.0\t0.0\t32.5"}},
      {"a broker's export: ';' between fields, ',' decimals, CR LF",
       {{"alfa_d.csv",
         "Data;Otwarcie;Najwyzszy;Najnizszy;Zamkniecie;Wolumen\r\n"
         "2024-01-02;10,1;10,9;10,0;10,5;1200\r\n2024-01-03;10,5;11;10,4;10,8;900\r\n"}},
       {"alfa_d.csv"},
       {header, "3\t0.0\t10.5\t0.0\t0.0", "4\t0.0\t10.8\t0.0\t0.0"}},
      {"headers with Polish letters in CP1250 and in upper-case UTF-8",
       {{"alfa.csv",
         "Data;Otwarcie;Najwy\xbfszy;Najni\xbfszy;Zamkni\xea"
         "cie;Wolumen\r\n2024-01-02;1;1;1;10,5;10\r\n"},
        {"beta.csv",
         "DATA,OTWARCIE,NAJWY\xc5\xbbSZY,NAJNI\xc5\xbbSZY,ZAMKNI\xc4\x98"
         "CIE\n2024-01-02,1,1,1,20.5\n"}},
       {"alfa.csv", "beta.csv"},
       {header, "3\t0.0\t10.5\t20.5\t0.0"}},
  };
  for (const FormatCase& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    buildDatabase(dir, smallDatabase());
    dir.write(test.files);
    RunResult result = imported(dir, test.sources);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(runMoxdb(dir, {"check"}).status, 0);
    EXPECT_EQ(exported(dir, 3), test.lines);
    load(dir.read("MOX.DAT"));
    EXPECT_EQ(label(2), "2024-01-02");
    EXPECT_TRUE(dir.exists("MOX.OLD"));
  }
}

TEST(ImportFormats, TheSummaryNamesCarriedAndUncoveredSessionsAndSkippedTickers) {
  TempDir dir;
  buildDatabase(dir, smallDatabase());
  dir.write("alfa.csv", POLISH + "\n2024-01-02,1,1,1,10.5,100\n2024-01-04,1,1,1,11.5,300\n");
  dir.write("xyz.csv", POLISH + "\n2024-01-02,1,1,1,1,1\n");
  RunResult result = runMoxdb(dir, {"import", "--dry-run", "alfa.csv", "xyz.csv"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Nowe sesje: 2, od 2024-01-02 do 2024-01-04"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("ALFA             2            0          0"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("BETA             0            0          2"), std::string::npos);
  EXPECT_NE(result.output.find("Pominiete tickery (nie ma ich w bazie): XYZ"), std::string::npos);
  EXPECT_NE(result.output.find("baza nie zostala zmieniona"), std::string::npos);
  EXPECT_FALSE(dir.exists("MOX.OLD"));
}

TEST(ImportFormats, ASkippedTickersControlBytesAreShownAsQuestionMarks) {
  TempDir dir;
  buildDatabase(dir, smallDatabase());
  dir.write("q.txt",
            "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n"
            "ALFA,D,20240102,0,1,1,1,1,1,0\nB\x1b[2JX,D,20240102,0,1,1,1,1,1,0\n");
  RunResult result = runMoxdb(dir, {"import", "--dry-run", "q.txt"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Pominiete tickery (nie ma ich w bazie): B?[2JX"), std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << result.output;
  // Nor does such a ticker become a company with --add.
  result = runMoxdb(dir, {"import", "--add", "q.txt"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("B?[2JX"), std::string::npos) << result.output;
  EXPECT_EQ(runMoxdb(dir, {"check"}).output.rfind("MOX.DAT: poprawny: 3 spolki", 0), 0u);
}

TEST(ImportFormats, TheMappingFileNamesCodesAndTheIndex) {
  TempDir dir;
  buildDatabase(dir, smallDatabase());
  dir.write("map.txt", "# ticker code\nzachodniobank ALFA\nWIG20 wig   # the index here\n");
  dir.write("zachodniobank.csv", POLISH + "\n2024-01-02,1,1,1,10.5,1\n");
  dir.write("wig20.csv", POLISH + "\n2024-01-02,1,1,1,2500.5,0\n");
  RunResult result =
      runMoxdb(dir, {"import", "--map", "map.txt", "zachodniobank.csv", "wig20.csv"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(exported(dir, 3), (std::vector<std::string>{"\tWIG\tALFA      \tBETA      \tGAMMA     ",
                                                        "3\t2500.5\t10.5\t0.0\t0.0"}));
}

// Days from 2024-01-01 on, every one a session, as CSV rows with closes 1, 2, 3 ...
std::string dailyRows(int first, int count) {
  using namespace std::chrono;
  std::string text = POLISH + "\n";
  for (int i = first; i < first + count; ++i) {
    year_month_day day{sys_days{2024y / January / 1} + days{i}};
    char row[80];
    std::snprintf(row, sizeof row, "%04d-%02u-%02u,1,1,1,%d.5,%d\n", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()), i + 1,
                  i + 1);
    text += row;
  }
  return text;
}

// ALFA over `sessions` sessions ending 2023-12-31 (labelled DD-MM-YYYY), `dropped` before them.
std::string storedSessions(int sessions, int dropped = 0) {
  using namespace std::chrono;
  std::string text = "dropped " + std::to_string(dropped) + "\ncompany 101 code ALFA name Alfa\n";
  for (int i = 0; i < sessions; ++i) {
    year_month_day day{sys_days{2023y / December / 31} - days{sessions - 1 - i}};
    char line[120];
    std::snprintf(line, sizeof line, "session %d label %02u-%02u-%04d wig 1\nquote ALFA 7 - 0 1\n",
                  dropped + i + 1, static_cast<unsigned>(day.day()),
                  static_cast<unsigned>(day.month()), static_cast<int>(day.year()));
    text += line;
  }
  return text;
}

struct WindowCase {
  const char* name;
  int stored;
  int added;
  int sessions;  // expected counts after the import
  int dropped;
};

TEST(ImportWindow, SessionsMoveTheWindowAsTheProgramsImportsDo) {
  const std::vector<WindowCase> cases = {
      {"into an empty window", 0, 3, 3, 0},
      {"into a half-full window", 150, 3, 153, 0},
      {"into a full window", 300, 3, 300, 3},
      {"more than 300 new sessions", 10, 350, 300, 60},
      {"more than 300 into a full window", 300, 420, 300, 420},
  };
  for (const WindowCase& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    buildDatabase(dir, storedSessions(test.stored));
    dir.write("alfa.csv", dailyRows(0, test.added));
    RunResult result = runMoxdb(dir, {"import", "alfa.csv"});
    ASSERT_EQ(result.status, 0) << result.output;
    ASSERT_EQ(runMoxdb(dir, {"check"}).status, 0);
    load(dir.read("MOX.DAT"));
    EXPECT_EQ(loaded.sessionCount, test.sessions);
    EXPECT_EQ(loaded.droppedCount, test.dropped);
    EXPECT_EQ(loaded.companies[0].firstSession, 1);
    EXPECT_EQ(loaded.companies[0].sessionSpan, test.sessions);
    // The newest session is the last row imported; the one before the new ones stays in place.
    const int newest = test.sessions - 1;
    EXPECT_EQ(loaded.priceTable[0][static_cast<size_t>(newest)],
              static_cast<float>(test.added) + 0.5f);
    const int oldRow = newest - test.added;
    if (oldRow >= 0) {
      EXPECT_EQ(loaded.priceTable[0][static_cast<size_t>(oldRow)], 7.0f);
    }
    if (test.added >= MAX_SESSIONS) {
      EXPECT_EQ(loaded.priceTable[0][0], static_cast<float>(test.added - MAX_SESSIONS) + 1.5f);
    }
    EXPECT_NE(result.output.find("Usuniete najstarsze sesje: " + std::to_string(test.dropped)),
              std::string::npos)
        << result.output;
  }
}

TEST(ImportWindow, ANewCompanyStartsItsWindowAtItsFirstImportedSession) {
  struct Case {
    const char* name;
    int stored;
  };
  for (const Case& test : std::vector<Case>{{"half-full", 5}, {"full", 300}}) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    buildDatabase(dir, storedSessions(test.stored));
    dir.write("alfa.csv", dailyRows(0, 3));
    dir.write("nowa.csv", dailyRows(1, 2));  // from the second new session on
    RunResult result = runMoxdb(dir, {"import", "--add", "alfa.csv", "nowa.csv"});
    ASSERT_EQ(result.status, 0) << result.output;
    ASSERT_EQ(runMoxdb(dir, {"check"}).status, 0);
    load(dir.read("MOX.DAT"));
    ASSERT_EQ(loaded.companyCount, 2);
    const CompanyRecord& added = loaded.companies[1];
    EXPECT_EQ(added.companyNumber, 102);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(added.codeField.bytes.data()), 11),
              std::string("\x04NOWA      ", 11));
    EXPECT_EQ(added.nameField.bytes, added.codeField.bytes);
    EXPECT_EQ(added.sessionSpan, 2);
    EXPECT_EQ(added.firstSession - 1 + added.sessionSpan, loaded.sessionCount);
    EXPECT_EQ(loaded.priceTable[1][static_cast<size_t>(loaded.sessionCount - 2)], 2.5f);
  }
}

// Of 350 new sessions the oldest 50 never reach the file; companies that start among them and
// after them get the windows that one import at a time would give them.
TEST(ImportWindow, NewCompaniesStartingBeforeAndAfterTheSessionsPushedOut) {
  TempDir dir;
  buildDatabase(dir, storedSessions(10));
  dir.write("alfa.csv", dailyRows(0, 350));
  dir.write("nowa.csv", dailyRows(20, 330));
  dir.write("nowb.csv", dailyRows(100, 250));
  RunResult result = runMoxdb(dir, {"import", "--add", "alfa.csv", "nowa.csv", "nowb.csv"});
  ASSERT_EQ(result.status, 0) << result.output;
  ASSERT_EQ(runMoxdb(dir, {"check"}).status, 0);
  load(dir.read("MOX.DAT"));
  EXPECT_EQ(loaded.droppedCount, 60);
  ASSERT_EQ(loaded.companyCount, 3);
  EXPECT_EQ(loaded.companies[1].firstSession, 1);
  EXPECT_EQ(loaded.companies[1].sessionSpan, 300);
  EXPECT_EQ(loaded.companies[2].firstSession, 51);
  EXPECT_EQ(loaded.companies[2].sessionSpan, 250);
  EXPECT_EQ(loaded.priceTable[1][0], 51.5f);  // the 51st new session
  EXPECT_EQ(loaded.priceTable[2][50], 101.5f);
  EXPECT_EQ(loaded.priceTable[2][299], 350.5f);
}

TEST(ImportWindow, WithAddAndNoDatabaseANewOneIsMade) {
  TempDir dir;
  dir.write("pko_d.csv", dailyRows(0, 4));
  dir.write("wig.csv", dailyRows(0, 4));
  RunResult result = runMoxdb(dir, {"import", "--add", "pko_d.csv", "wig.csv"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_FALSE(dir.exists("MOX.OLD"));
  ASSERT_EQ(runMoxdb(dir, {"check"}).status, 0);
  load(dir.read("MOX.DAT"));
  EXPECT_EQ(loaded.companyCount, 1);  // WIG is the index, not a company
  EXPECT_EQ(loaded.sessionCount, 4);
  EXPECT_EQ(loaded.companies[0].companyNumber, 101);
  EXPECT_EQ(loaded.wigTable[3], 4.5f);
  EXPECT_EQ(label(3), "2024-01-04");
}

TEST(ImportWindow, EveryLabelFormOfTheNewestSessionDatesIt) {
  for (const char* newest :
       {"02-01-24", "02.01.24", "02.01.2024", "02/01/2024", "02-01-2024", "2024-01-02"}) {
    SCOPED_TRACE(newest);
    TempDir dir;
    buildDatabase(dir, smallDatabase(newest));
    dir.write("alfa.csv", POLISH + "\n2024-01-02,1,1,1,10.5,1\n2024-01-03,1,1,1,11.5,1\n");
    RunResult result = runMoxdb(dir, {"import", "alfa.csv"});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("Nowe sesje: 1, od 2024-01-03 do 2024-01-03"), std::string::npos)
        << result.output;
  }
  TempDir dir;
  buildDatabase(dir, smallDatabase("sesja 2"));
  dir.write("alfa.csv", POLISH + "\n2024-01-02,1,1,1,10.5,1\n2024-01-03,1,1,1,11.5,1\n");
  RunResult refused = runMoxdb(dir, {"import", "alfa.csv"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("\"sesja 2\" nie jest data; podaj ja opcja --after"),
            std::string::npos)
      << refused.output;
  RunResult after = runMoxdb(dir, {"import", "--after", "2024-01-02", "alfa.csv"});
  ASSERT_EQ(after.status, 0) << after.output;
  EXPECT_NE(after.output.find("Nowe sesje: 1, od 2024-01-03"), std::string::npos);

  // A label's control bytes reach the message escaped, never as a sequence for the terminal.
  TempDir controls;
  buildDatabase(controls, smallDatabase("a\\x1b[2Jb"));
  controls.write("alfa.csv", POLISH + "\n2024-01-03,1,1,1,11.5,1\n");
  RunResult escaped = runMoxdb(controls, {"import", "alfa.csv"});
  EXPECT_EQ(escaped.status, 1);
  EXPECT_NE(escaped.output.find("\"a\\x1B[2Jb\" nie jest data"), std::string::npos)
      << escaped.output;
  EXPECT_EQ(escaped.output.find('\x1b'), std::string::npos) << escaped.output;
}

// The program's own imports label a session by its results file's date, in their own forms,
// whatever moxdb added before; the newest stored date is the latest any label names.
TEST(ImportWindow, TheNewestStoredDateIsTheLatestThatAnyLabelNames) {
  struct Case {
    const char* name;
    std::vector<std::string> labels;  // oldest first
    std::vector<std::string> words;   // after "import"
    std::string said;
    int status = 0;
  };
  const std::string rows = POLISH +
                           "\n2024-01-02,1,1,1,10.5,1\n2024-01-03,1,1,1,11.5,1\n"
                           "2024-01-04,1,1,1,12.5,1\n2024-01-05,1,1,1,13.5,1\n";
  const std::vector<Case> cases = {
      {"the program's session of an older day after moxdb's",
       {"2024-01-03", "2024-01-04", "02/01/2024"},
       {"alfa.csv"},
       "Nowe sesje: 1, od 2024-01-05 do 2024-01-05"},
      {"every date already stored",
       {"2024-01-05", "03.01.24"},
       {"alfa.csv"},
       "Brak nowych sesji po 2024-01-05; baza nie zostala zmieniona"},
      {"an undated label before the newest",
       {"04-01-2024", "bez daty", "03-01-2024"},
       {"alfa.csv"},
       "Nowe sesje: 1, od 2024-01-05"},
      {"--after before the latest date, though after the newest session's",
       {"2024-01-04", "02/01/2024"},
       {"--after", "2024-01-03", "alfa.csv"},
       "--after 2024-01-03 jest wczesniej niz najpozniejsza data sesji w bazie (2024-01-04)",
       1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::string text = "company 101 code ALFA name Alfa\n";
    for (size_t i = 0; i < test.labels.size(); ++i)
      text += "session " + std::to_string(i + 1) + " label \"" + test.labels[i] +
              "\" wig 1\nquote ALFA 7 - 0 1\n";
    TempDir dir;
    buildDatabase(dir, text);
    dir.write("alfa.csv", rows);
    const std::string before = dir.read("MOX.DAT");
    RunResult result = imported(dir, test.words);
    EXPECT_EQ(result.status, test.status) << result.output;
    EXPECT_NE(result.output.find(test.said), std::string::npos) << result.output;
    if (result.output.find("Nowe sesje") == std::string::npos) {
      EXPECT_EQ(dir.read("MOX.DAT"), before);
    }
  }
}

struct Refusal {
  const char* name;
  FileMap files;
  std::vector<std::string> words;  // after "import"
  std::string message;
  int status = 1;
  std::string database = smallDatabase();
};

std::string manyCompanies(int count) {
  std::string text;
  for (int c = 0; c < count; ++c)
    text += "company " + std::to_string(101 + c) + " code C" + std::to_string(c) + "\n";
  return text;
}

TEST(ImportRefusals, BadInputIsNamedAndNothingIsWritten) {
  const std::string row = "\n2024-01-02,1,1,1,10.5,1\n";
  const std::vector<Refusal> cases = {
      {"an HTML page",
       {{"alfa.csv", "\n<!DOCTYPE html><html><body>Limit</body></html>"}},
       {"alfa.csv"},
       "moxdb: alfa.csv: to strona HTML, nie plik z notowaniami"},
      {"Brak danych",
       {{"alfa.csv", "Brak danych\r\n"}},
       {"alfa.csv"},
       "alfa.csv: serwis nie podal"},
      {"N/D", {{"alfa.csv", "N/D"}}, {"alfa.csv"}, "alfa.csv: serwis nie podal notowan (\"N/D\")"},
      {"lines of empty quotes",
       {{"alfa.csv", "\"\"\n\"\""}},
       {"alfa.csv"},
       "alfa.csv: plik jest pusty"},
      // The save replaces both files, so a source under either name would be lost.
      {"a source named as the new database",
       {{"MOX.NEW", POLISH + row}},
       {"MOX.NEW"},
       "moxdb: MOX.NEW to plik MOX.NEW, ktory zapis bazy zastepuje; zmien nazwe zrodla"},
      {"a source that is the backup under another spelling",
       {{"MOX.OLD", POLISH + row}},
       {"./MOX.OLD"},
       "moxdb: ./MOX.OLD to plik MOX.OLD, ktory zapis bazy zastepuje; zmien nazwe zrodla"},
      {"an unknown header",
       {{"alfa.csv", "Dzien,Kurs\n2024-01-02,10\n"}},
       {"alfa.csv"},
       "alfa.csv:1: nieznany naglowek \"Dzien,Kurs\""},
      // A row may lack its volume, never its close; the column is where the close would start.
      {"a row without its close",
       {{"alfa.csv", POLISH + row + "2024-01-03,1,1,1\n"}},
       {"alfa.csv"},
       "alfa.csv:3:17: 4 kolumn zamiast 6; brak: kolumna 5 (Zamkniecie)"},
      {"a row with a field more than its header",
       {{"alfa.csv", POLISH + row + "2024-01-03,1,1,1,10.5,7,8\n"}},
       {"alfa.csv"},
       "alfa.csv:3:25: 7 kolumn zamiast 6; nadmiarowa kolumna 7"},
      {"a many-ticker row without its close",
       {{"q.txt",
         "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n"
         "ALFA,D,20240102,0,1,1,1\n"}},
       {"q.txt"},
       "q.txt:2:24: 7 kolumn zamiast 10; brak: kolumna 8 (<CLOSE>)"},
      {"a row of a file without volumes lacking its close",
       {{"alfa.csv", "Date,Open,High,Low,Close\n2024-01-02,1,1,1\n"}},
       {"alfa.csv"},
       "alfa.csv:2:17: 4 kolumn zamiast 5; brak: kolumna 5 (Close)"},
      {"a close that is no number",
       {{"alfa.csv", POLISH + "\n2024-01-02,1,1,1,1O.5,1\n"}},
       {"alfa.csv"},
       "alfa.csv:2:18: kolumna 5 (Zamkniecie): \"1O.5\" nie jest liczba"},
      {"a date that is no date",
       {{"alfa.csv", POLISH + "\n2024-02-30,1,1,1,10.5,1\n"}},
       {"alfa.csv"},
       "alfa.csv:2:1: kolumna 1 (Data): \"2024-02-30\" nie jest data"},
      {"dates out of order",
       {{"alfa.csv", POLISH + "\n2024-01-03,1,1,1,10.5,1\n2024-01-02,1,1,1,10.5,1\n"}},
       {"alfa.csv"},
       "alfa.csv:3:1: data wczesniejsza niz 2024-01-03 w wierszu 2"},
      {"a date repeated within a ticker of a many-ticker file",
       {{"q.txt",
         "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n"
         "ALFA,D,20240102,0,1,1,1,1,1,0\nBETA,D,20240102,0,1,1,1,1,1,0\n"
         "ALFA,D,20240102,0,1,1,1,1,1,0\n"}},
       {"q.txt"},
       "q.txt:4:8: powtorzona data 2024-01-02 w wierszu 2"},
      {"a date given by two sources",
       {{"alfa.csv", POLISH + row}, {"20240102.prn", "ALFA,20240102,1,1,1,10.5,1\n"}},
       {"alfa.csv", "20240102.prn"},
       "ALFA: data 2024-01-02 powtorzona w plikach alfa.csv i 20240102.prn"},
      {"a close of 0",
       {{"alfa.csv", POLISH + "\n2024-01-02,1,1,1,0,1\n"}},
       {"alfa.csv"},
       "alfa.csv:2:18: kolumna 5 (Zamkniecie): kurs musi byc wiekszy od zera"},
      {"a negative close",
       {{"alfa.csv", POLISH + "\n2024-01-02,1,1,1,-3.5,1\n"}},
       {"alfa.csv"},
       "kurs musi byc wiekszy od zera"},
      // Each would be stored as an infinity, a price no view can show.
      {"an infinite close",
       {{"alfa.csv", POLISH + "\n2024-01-02,1,1,1,inf,1\n"}},
       {"alfa.csv"},
       "kolumna 5 (Zamkniecie): \"inf\" nie jest liczba"},
      // A file's bytes quoted in a message never reach the terminal as its commands.
      {"a close holding a terminal's title sequence",
       {{"alfa.csv", POLISH + "\n2024-01-02,1,1,1,1\x1b]0;x\x07,1\n"}},
       {"alfa.csv"},
       "kolumna 5 (Zamkniecie): \"1?]0;x?\" nie jest liczba"},
      // Each would be stored as 0, a session without a quote, or as no figure a view can show.
      {"a close below a float's range",
       {{"alfa.csv", POLISH + "\n2024-01-02,1,1,1,1e-50,1\n"}},
       {"alfa.csv"},
       "alfa.csv:2:18: kolumna 5 (Zamkniecie): kurs \"1e-50\" jest za maly, by go zapisac w bazie"},
      {"a close among a float's subnormals",
       {{"alfa.csv", POLISH + "\n2024-01-02,1,1,1,1e-40,1\n"}},
       {"alfa.csv"},
       "kurs \"1e-40\" jest za maly"},
      {"a close beyond a float",
       {{"alfa.csv", POLISH + "\n2024-01-02,1,1,1,1e300,1\n"}},
       {"alfa.csv"},
       "kolumna 5 (Zamkniecie): \"1e300\" nie jest liczba"},
      {"an infinite volume",
       {{"alfa.csv", POLISH + "\n2024-01-02,1,1,1,10.5,infinity\n"}},
       {"alfa.csv"},
       "kolumna 6 (Wolumen): \"infinity\" nie jest liczba nieujemna"},
      // Sessions with every company at 0 would leave a gap that no later import could fill.
      {"companies in the database and no source for any of them",
       {{"pkobp.csv", POLISH + row}, {"wig.csv", POLISH + row}},
       {"pkobp.csv", "wig.csv"},
       "moxdb: zaden plik nie daje notowan spolkom z bazy MOX.DAT w nowych sesjach (od "
       "2024-01-02 do 2024-01-02); pominiete tickery: PKOBP; podaj ich kody w pliku --map albo "
       "dodaj je opcja --add; baza nie zostala zmieniona"},
      {"the index alone into a database with companies",
       {{"wig.csv", POLISH + row}},
       {"--dry-run", "wig.csv"},
       "moxdb: zaden plik nie daje notowan spolkom z bazy MOX.DAT w nowych sesjach (od "
       "2024-01-02 do 2024-01-02); baza nie zostala zmieniona"},
      {"a company file that ends before the index's new sessions",
       {{"alfa.csv", POLISH + "\n2023-12-29,1,1,1,10.5,1\n"}, {"wig.csv", POLISH + row}},
       {"alfa.csv", "wig.csv"},
       "zaden plik nie daje notowan spolkom z bazy MOX.DAT w nowych sesjach"},
      // Without an index the unknown ticker's dates make no session; it is named all the same.
      {"an unknown ticker alone, newer than the database",
       {{"pkobp.csv", POLISH + row}},
       {"pkobp.csv"},
       "moxdb: zaden plik nie daje notowan spolkom z bazy MOX.DAT; pominiete tickery: PKOBP; "
       "podaj ich kody"},
      {"only unknown tickers of a bulk file, at most ten of them named",
       {{"q.txt",
         "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n"
         "T01,D,20240102,0,1,1,1,1,1,0\nT02,D,20240102,0,1,1,1,1,1,0\n"
         "T03,D,20240102,0,1,1,1,1,1,0\nT04,D,20240102,0,1,1,1,1,1,0\n"
         "T05,D,20240102,0,1,1,1,1,1,0\nT06,D,20240102,0,1,1,1,1,1,0\n"
         "T07,D,20240102,0,1,1,1,1,1,0\nT08,D,20240102,0,1,1,1,1,1,0\n"
         "T09,D,20240102,0,1,1,1,1,1,0\nT10,D,20240102,0,1,1,1,1,1,0\n"
         "T11,D,20240102,0,1,1,1,1,1,0\nT12,D,20240102,0,1,1,1,1,1,0\n"}},
       {"q.txt"},
       "pominiete tickery: T01 T02 T03 T04 T05 T06 T07 T08 T09 T10 (i 2 innych); podaj"},
      {"a ticker over ten characters",
       {{"zachodniobank.csv", POLISH + row}},
       {"--add", "zachodniobank.csv"},
       "zachodniobank.csv:2: ticker ZACHODNIOBANK ma wiecej niz 10 znakow; podaj jego kod"},
      {"a --map code not in the database",
       {{"map.txt", "PKOBP PKO\n"}, {"alfa.csv", POLISH + row}},
       {"--map", "map.txt", "alfa.csv"},
       "kod PKO (dla PKOBP w pliku --map) nie wystepuje w bazie MOX.DAT"},
      {"a 26th company",
       {{"nowa.csv", POLISH + row}},
       {"--add", "nowa.csv"},
       "za duzo spolek: w bazie 25, nowych 1, a najwyzej 25 (pierwsza bez miejsca: NOWA)",
       1,
       manyCompanies(25)},
      // The names decide: no file is read, so the third one's bad rows are not reached, and
      // every new code the names give is counted.
      {"more new codes than room, refused before any row is read",
       {{"nowa.csv", POLISH + row}, {"nowb.csv", POLISH + row}, {"nowc.csv", POLISH + "\nx\n"}},
       {"--add", "nowa.csv", "nowb.csv", "nowc.csv"},
       "za duzo spolek: w bazie 24, nowych 3, a najwyzej 25 (pierwsza bez miejsca: NOWB)",
       1,
       manyCompanies(24)},
      {"the session counter would pass 32767",
       {{"alfa.csv", dailyRows(0, 2)}},
       {"alfa.csv"},
       "licznik sesji przekroczylby 32767 (usunietych juz 32766, teraz 2)",
       1,
       storedSessions(MAX_SESSIONS, 32766)},
      {"no database without --add",
       {{"alfa.csv", POLISH + row}},
       {"alfa.csv"},
       "nie moge otworzyc pliku MOX.DAT (nowa baze tworzy opcja --add)",
       1,
       ""},
      {"no sources", {}, {}, "moxdb import: brak plikow z notowaniami", 2},
      {"a bad --after",
       {{"alfa.csv", POLISH + row}},
       {"--after", "2.1.2024", "alfa.csv"},
       "moxdb import: --after: data RRRR-MM-DD, nie \"2.1.2024\" (opis: moxdb import --help)",
       2},
      {"an unknown option",
       {{"alfa.csv", POLISH + row}},
       {"--fast", "alfa.csv"},
       "nieznana opcja --fast",
       2},
  };
  for (const Refusal& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    if (!test.database.empty()) buildDatabase(dir, test.database);
    dir.write(test.files);
    const FileMap before = dir.files();
    RunResult result = imported(dir, test.words);
    EXPECT_EQ(result.status, test.status) << result.output;
    EXPECT_NE(result.output.find(test.message), std::string::npos) << result.output;
    EXPECT_EQ(dir.files(), before);  // the database byte for byte, and no MOX.OLD or MOX.NEW
  }
}

// Fifty large files for a table with room for twenty-five are refused from their names, before a
// row is read: no bound on what is read can trip first with advice that splitting would help.
// Members are named by the archive's directory; a file whose rows name their tickers counts by
// its rows, not its name.
TEST(ImportRefusals, TooManyNewCompaniesAreRefusedByTheNamesBeforeAnyRow) {
  const std::string bad = POLISH + "\nx\n";
  const std::string good = POLISH + "\n2024-01-02,1,1,1,10.5,1\n";
  const std::string refusal =
      "moxdb: za duzo spolek: w bazie 24, nowych 3, a najwyzej 25 (pierwsza bez miejsca: NOWB)";
  TempDir loose;
  buildDatabase(loose, manyCompanies(24));
  loose.write({{"nowa.csv", bad}, {"nowb.csv", good}, {"nowc_d.csv", good}});
  FileMap before = loose.files();
  RunResult result = imported(loose, {"--add", "nowa.csv", "nowb.csv", "nowc_d.csv"});
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find(refusal), std::string::npos) << result.output;
  EXPECT_EQ(loose.files(), before);

  TempDir session;
  buildDatabase(session, manyCompanies(24));
  session.write({{"sesja.txt",
                  "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\n"
                  "NOWA,20240103,1,1,1,11.5,1\n"},
                 {"nowa.csv", good}});
  result = imported(session, {"--add", "sesja.txt", "nowa.csv"});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Nowe spolki: NOWA (od 2024-01-02)"), std::string::npos)
      << result.output;

  SKIP_ON_WINDOWS("the archive is made by the zip command");
  TempDir packed;
  buildDatabase(packed, manyCompanies(24));
  packed.write({{"nowa.csv", bad}, {"nowb.csv", good}, {"nowc_d.csv", good}});
  int zipped = -1;
  const std::string zip = commandOutput(
      "cd '" + packed.path() + "' && zip -q -m n.zip nowa.csv nowb.csv nowc_d.csv 2>&1", &zipped);
  ASSERT_EQ(zipped, 0) << zip;
  before = packed.files();
  result = imported(packed, {"--add", "n.zip"});
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find(refusal), std::string::npos) << result.output;
  EXPECT_EQ(packed.files(), before);
}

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

// A refusal quotes at most 40 bytes of a source's field, and none of its bytes reach the terminal
// as commands: the 8-bit CSI (alone or as UTF-8) is shown as '?' like the 7-bit controls.
TEST(ImportRefusals, AMessageQuotesAShortSafePieceOfTheField) {
  const std::string huge(1 << 20, '7');
  const std::string forty(40, '7');
  const std::vector<Refusal> cases = {
      {"a megabyte of close",
       {{"alfa.csv", POLISH + "\n2024-01-02,1,1,1," + huge + ",1\n"}},
       {"alfa.csv"},
       "alfa.csv:2:18: kolumna 5 (Zamkniecie): \"" + forty + "...\" nie jest liczba\n"},
      {"a megabyte of volume",
       {{"alfa.csv", POLISH + "\n2024-01-02,1,1,1,1,x" + huge + "\n"}},
       {"alfa.csv"},
       "kolumna 6 (Wolumen): \"x" + std::string(39, '7') + "...\" nie jest liczba nieujemna\n"},
      {"a megabyte of ticker",
       {{"q.txt", "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n" +
                      huge + ",D,20240102,0,1,1,1,1,1,0\n"}},
       {"--add", "q.txt"},
       "q.txt:2: ticker " + forty + "... ma wiecej niz 10 znakow"},
      {"a megabyte of header",
       {{"alfa.csv", huge + "\n"}},
       {"alfa.csv"},
       "alfa.csv:1: nieznany naglowek \"" + forty + "...\""},
      {"the 8-bit CSI in UTF-8",
       {{"alfa.csv", POLISH + "\n2024-01-02,1,1,1,1\xc2\x9b"
                              "2J,1\n"}},
       {"alfa.csv"},
       "kolumna 5 (Zamkniecie): \"1??2J\" nie jest liczba"},
      {"the 8-bit CSI alone, and a Polish letter, in a date",
       {{"alfa.csv", POLISH + "\n\x9b"
                              "2J-01-\xc5\x82"
                              ",1,1,1,1,1\n"}},
       {"alfa.csv"},
       "kolumna 1 (Data): \"?2J-01-??\" nie jest data"},
      {"the 8-bit CSI in a source's folder",
       {{"x\xc2\x9b"
         "2J/alfa.csv",
         POLISH + "\n2024-01-02,1,1,1,0,1\n"}},
       {"x\xc2\x9b"
        "2J/alfa.csv"},
       "moxdb: x??2J/alfa.csv:2:18: kolumna 5 (Zamkniecie): kurs musi byc wiekszy od zera\n"},
  };
  for (const Refusal& test : cases) {
    SCOPED_TRACE(test.name);
    // On Windows a name is text in the ANSI code page, which the folder's UTF-8 bytes are not.
    if (WINDOWS_BUILD && std::string(test.name).ends_with("folder")) continue;
    TempDir dir;
    buildDatabase(dir, test.database);
    ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/x\xc2\x9b"
                                                               "2J"));
    dir.write(test.files);
    RunResult result = imported(dir, test.words);
    EXPECT_EQ(result.status, test.status);
    EXPECT_NE(result.output.find(test.message), std::string::npos) << result.output.substr(0, 300);
    EXPECT_LT(result.output.size(), 200u);
    EXPECT_EQ(std::count_if(result.output.begin(), result.output.end(),
                            [](char ch) { return ch != '\n' && (ch < ' ' || ch > '~'); }),
              0)
        << result.output.substr(0, 300);
  }
}

// A loose source is read whole, up to the same bound as every input.
TEST(ImportRefusals, ASourceOverTheInputLimitIsRefused) {
  TempDir dir;
  buildDatabase(dir, smallDatabase());
  dir.write("alfa.csv", POLISH + "\n" + std::string(INPUT_LIMIT - POLISH.size(), '1'));
  RunResult result = imported(dir, {"alfa.csv"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "moxdb: plik alfa.csv jest za duzy (wiecej niz 16777216 bajtow)\n");
  EXPECT_EQ(dir.read("MOX.DAT"), builtDatabase(smallDatabase()));
}

// A name in valid UTF-8 is shown as it is, a field's non-ASCII bytes as '?'.
TEST(ImportRefusals, AFileNamedInUtf8IsNamedReadably) {
  const std::string name =
      "notowania_\xc5\xba\xc3\xb3"
      "d\xc5\x82o.csv";
  TempDir dir;
  buildDatabase(dir, smallDatabase());
  dir.write(name, POLISH + "\n2024-01-02,1,1,1,\xc5\x82,1\n");
  RunResult result = imported(dir, {name});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("moxdb: " + name +
                               ":2:18: kolumna 5 (Zamkniecie): \"??\" nie jest liczba\n"),
            std::string::npos)
      << result.output;
}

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
