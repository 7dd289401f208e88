// moxdb import: each layout of today's quote files into a small database, seen through the
// program's own export; the window as the program's imports move it; every refusal leaving the
// database as it was; and an archive giving what its loose files give.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "database/format.h"
#include "harness.h"

namespace {

RunResult moxdb(const TempDir& dir, const std::vector<std::string>& words) {
  return runMoxdb(dir, words);
}

void buildDatabase(const TempDir& dir, const std::string& text) {
  dir.write("MOX.DAT", builtDatabase(text));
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
  std::string text = dir.read("OUT.TXT");
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

QuoteDatabase loaded;

void load(const TempDir& dir) {
  const std::string bytes = dir.read("MOX.DAT");
  DatabaseCheck check =
      parseDatabase(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), loaded);
  ASSERT_EQ(check.damage, DatabaseDamage::none);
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
       {header, "3\t0.0\t0.0\t0.0\t30.5", "4\t0.0\t10.7\t20.7\t30.5", "5\t0.0\t0.0\t0.0\t32.5"}},
      {"a broker's export: ';' between fields, ',' decimals, CR LF",
       {{"alfa_d.csv",
         "Data;Otwarcie;Najwyzszy;Najnizszy;Zamkniecie;Wolumen\r\n"
         "2024-01-02;10,1;10,9;10,0;10,5;1200\r\n2024-01-03;10,5;11;10,4;10,8;900\r\n"}},
       {"alfa_d.csv"},
       {header, "3\t0.0\t10.5\t0.0\t0.0", "4\t0.0\t10.8\t0.0\t0.0"}},
  };
  for (const FormatCase& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    buildDatabase(dir, smallDatabase());
    dir.write(test.files);
    std::vector<std::string> words = {"import"};
    words.insert(words.end(), test.sources.begin(), test.sources.end());
    RunResult result = moxdb(dir, words);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(moxdb(dir, {"check"}).status, 0);
    EXPECT_EQ(exported(dir, 3), test.lines);
    load(dir);
    EXPECT_EQ(label(2), "2024-01-02");
    EXPECT_TRUE(dir.exists("MOX.OLD"));
  }
}

TEST(ImportFormats, TheSummaryNamesCarriedAndUncoveredSessionsAndSkippedTickers) {
  TempDir dir;
  buildDatabase(dir, smallDatabase());
  dir.write("alfa.csv", POLISH + "\n2024-01-02,1,1,1,10.5,100\n2024-01-04,1,1,1,11.5,300\n");
  dir.write("xyz.csv", POLISH + "\n2024-01-02,1,1,1,1,1\n");
  RunResult result = moxdb(dir, {"import", "--dry-run", "alfa.csv", "xyz.csv"});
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
  RunResult result = moxdb(dir, {"import", "--dry-run", "q.txt"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Pominiete tickery (nie ma ich w bazie): B?[2JX"), std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << result.output;
  // Nor does such a ticker become a company with --add.
  result = moxdb(dir, {"import", "--add", "q.txt"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("B?[2JX"), std::string::npos) << result.output;
  EXPECT_EQ(moxdb(dir, {"check"}).output.rfind("MOX.DAT: poprawny: 3 spolek", 0), 0u);
}

TEST(ImportFormats, TheMappingFileNamesCodesAndTheIndex) {
  TempDir dir;
  buildDatabase(dir, smallDatabase());
  dir.write("map.txt", "# ticker code\nzachodniobank ALFA\nWIG20 wig   # the index here\n");
  dir.write("zachodniobank.csv", POLISH + "\n2024-01-02,1,1,1,10.5,1\n");
  dir.write("wig20.csv", POLISH + "\n2024-01-02,1,1,1,2500.5,0\n");
  RunResult result = moxdb(dir, {"import", "--map", "map.txt", "zachodniobank.csv", "wig20.csv"});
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
    RunResult result = moxdb(dir, {"import", "alfa.csv"});
    ASSERT_EQ(result.status, 0) << result.output;
    ASSERT_EQ(moxdb(dir, {"check"}).status, 0);
    load(dir);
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
    RunResult result = moxdb(dir, {"import", "--add", "alfa.csv", "nowa.csv"});
    ASSERT_EQ(result.status, 0) << result.output;
    ASSERT_EQ(moxdb(dir, {"check"}).status, 0);
    load(dir);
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
  RunResult result = moxdb(dir, {"import", "--add", "alfa.csv", "nowa.csv", "nowb.csv"});
  ASSERT_EQ(result.status, 0) << result.output;
  ASSERT_EQ(moxdb(dir, {"check"}).status, 0);
  load(dir);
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
  RunResult result = moxdb(dir, {"import", "--add", "pko_d.csv", "wig.csv"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_FALSE(dir.exists("MOX.OLD"));
  ASSERT_EQ(moxdb(dir, {"check"}).status, 0);
  load(dir);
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
    RunResult result = moxdb(dir, {"import", "alfa.csv"});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("Nowe sesje: 1, od 2024-01-03 do 2024-01-03"), std::string::npos)
        << result.output;
  }
  TempDir dir;
  buildDatabase(dir, smallDatabase("sesja 2"));
  dir.write("alfa.csv", POLISH + "\n2024-01-02,1,1,1,10.5,1\n2024-01-03,1,1,1,11.5,1\n");
  RunResult refused = moxdb(dir, {"import", "alfa.csv"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("\"sesja 2\" nie jest data; podaj ja opcja --after"),
            std::string::npos)
      << refused.output;
  RunResult after = moxdb(dir, {"import", "--after", "2024-01-02", "alfa.csv"});
  ASSERT_EQ(after.status, 0) << after.output;
  EXPECT_NE(after.output.find("Nowe sesje: 1, od 2024-01-03"), std::string::npos);

  // A label's control bytes reach the message escaped, never as a sequence for the terminal.
  TempDir controls;
  buildDatabase(controls, smallDatabase("a\\x1b[2Jb"));
  controls.write("alfa.csv", POLISH + "\n2024-01-03,1,1,1,11.5,1\n");
  RunResult escaped = moxdb(controls, {"import", "alfa.csv"});
  EXPECT_EQ(escaped.status, 1);
  EXPECT_NE(escaped.output.find("\"a\\x1B[2Jb\" nie jest data"), std::string::npos)
      << escaped.output;
  EXPECT_EQ(escaped.output.find('\x1b'), std::string::npos) << escaped.output;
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
      {"an unknown header",
       {{"alfa.csv", "Dzien,Kurs\n2024-01-02,10\n"}},
       {"alfa.csv"},
       "alfa.csv:1: nieznany naglowek \"Dzien,Kurs\""},
      {"a row with a column too few",
       {{"alfa.csv", POLISH + row + "2024-01-03,1,1,1,10.5\n"}},
       {"alfa.csv"},
       "alfa.csv:3: 5 kolumn zamiast 6"},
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
      {"a close beyond a float",
       {{"alfa.csv", POLISH + "\n2024-01-02,1,1,1,1e300,1\n"}},
       {"alfa.csv"},
       "kolumna 5 (Zamkniecie): \"1e300\" nie jest liczba"},
      {"an infinite volume",
       {{"alfa.csv", POLISH + "\n2024-01-02,1,1,1,10.5,infinity\n"}},
       {"alfa.csv"},
       "kolumna 6 (Wolumen): \"infinity\" nie jest liczba nieujemna"},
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
       "--after wymaga daty RRRR-MM-DD",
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
    std::vector<std::string> words = {"import"};
    words.insert(words.end(), test.words.begin(), test.words.end());
    RunResult result = moxdb(dir, words);
    EXPECT_EQ(result.status, test.status) << result.output;
    EXPECT_NE(result.output.find(test.message), std::string::npos) << result.output;
    EXPECT_EQ(dir.files(), before);  // the database byte for byte, and no MOX.OLD or MOX.NEW
  }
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
      moxdb(loose, {"import", "alfa.csv", "gamma_d.csv", "wig_d.csv", "20240103.prn"});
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
  RunResult archived = moxdb(packed, {"import", "notowania.zip"});
  ASSERT_EQ(archived.status, 0) << archived.output;
  EXPECT_EQ(packed.read("MOX.DAT"), loose.read("MOX.DAT"));
  EXPECT_EQ(packed.read("MOX.OLD"), loose.read("MOX.OLD"));
}

// The demo's end-of-day files continue its database: their first session is the one its KING
// files carry, and the program's export shows the same figures for it either way.
TEST(ImportDemo, TheDemoFilesContinueTheDemoDatabase) {
  const std::vector<std::string> eod = {"amberbud.csv",   "cerpol.csv", "mazbank.csv",
                                        "zachodbank.csv", "wig.csv",    "notowania.txt"};
  auto layOut = [](const TempDir& dir) {
    for (const char* name : {"MOX.txt", "KINGBLOK.TXT", "MERKASTO.PFL"})
      dir.write(name, readTestData(std::string("../../demo/") + name));
    ASSERT_EQ(moxdb(dir, {"build", "MOX.txt", "MOX.DAT"}).status, 0);
  };
  TempDir king;
  layOut(king);
  ASSERT_EQ(runIn(king, "1KINGBLOK.TXT\n").status, 0);
  const std::vector<std::string> kingLines = exported(king, 61);
  ASSERT_EQ(kingLines.size(), 2u);

  TempDir dir;
  layOut(dir);
  std::vector<std::string> words = {"import"};
  for (const std::string& name : eod) {
    const std::string bytes = readTestData("../../demo/eod/" + name);
    ASSERT_FALSE(bytes.empty()) << name;
    dir.write(name, bytes);
    words.push_back(name);
  }
  RunResult result = moxdb(dir, words);
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Nowe sesje: 20, od 1997-03-31 do 1997-04-25 (daty WIG)"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("LUBTEX          19            1          0"), std::string::npos);
  EXPECT_EQ(moxdb(dir, {"check"}).status, 0);
  const std::vector<std::string> lines = exported(dir, 61);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], kingLines[0]);
  EXPECT_EQ(lines[1], kingLines[1]);
  RunResult portfolio = runIn(dir, "5");
  EXPECT_EQ(portfolio.status, 0);
  EXPECT_NE(portfolio.output.find("Aktualna wartosc akcji w portfelu wynosi"), std::string::npos);
}

}  // namespace
