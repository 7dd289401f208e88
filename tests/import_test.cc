// moxdb import: each layout of today's quote files into a small database, seen through the
// program's own export, and the window as the program's imports move it.
#include <gtest/gtest.h>

#include "harness.h"
#include "import_fixtures.h"

namespace {

// One import into a fresh database: `files` are written to the folder by name, `sources` are the
// names given to import, and `lines` is what the export must then show. A case lists just the
// lines from session 3 on, because the small database already holds sessions 1 and 2.
struct FormatCase {
  const char* name;
  FileMap files;
  std::vector<std::string> sources;
  std::vector<std::string> lines;  // the export's lines for sessions 3 on, header first
};

// Each case builds its own database, imports, has `check` accept the result and then compares the
// exported text, so a layout is judged by the closes that come out rather than by how it was
// parsed.
TEST(ImportFormats, EachLayoutGivesTheExpectedClosesInTheProgramsExport) {
  // Columns are separated by tabs and each company code is padded with blanks to ten characters;
  // WIG is not padded. The comparison is exact, so the padding counts.
  const std::string header = "\tWIG\tALFA      \tBETA      \tGAMMA     ";
  // The expected zeros follow one rule: a gap before a later row of the same ticker carries the
  // previous close, while sessions after its last row get 0.0. In the first case ALFA has no row
  // for 2024-01-03 but has one for 2024-01-04, so session 4 repeats 10.5. In the many-ticker case
  // ALFA's only other row is weekly and skipped, so session 4 is 0.0 and not 99. The first case's
  // row of 2023-12-29 adds no session, since the first new one is 2024-01-02.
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
    // ASSERT leaves the whole test at the first import that fails, since the checks below would
    // then read a database that was not updated.
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(runMoxdb(dir, {"check"}).status, 0);
    EXPECT_EQ(exported(dir, 3), test.lines);
    load(dir.read("MOX.DAT"));
    // Labels are indexed from 0, so 2 is session 3, the first one added. Imported sessions are
    // labelled year first, whatever form the source's dates had.
    EXPECT_EQ(label(2), "2024-01-02");
    // The database that the import replaced is kept under this name.
    EXPECT_TRUE(dir.exists("MOX.OLD"));
  }
}

// ALFA has a row for both new sessions, so its counts are 2, 0, 0; BETA has no source, so both
// sessions land in its last column, the uncovered ones. No source has 2024-01-03, so that day is
// no session at all, and the range from 2024-01-02 to 2024-01-04 counts 2.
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
  // A dry run prints the same summary but replaces nothing, so no earlier copy appears either.
  EXPECT_FALSE(dir.exists("MOX.OLD"));
}

// ESC [2J clears a terminal's screen, so a ticker taken from a file must not reach the output raw.
// The escape byte alone becomes a question mark; the printable rest, [2J, stays readable.
TEST(ImportFormats, ASkippedTickersControlBytesAreShownAsQuestionMarks) {
  TempDir dir;
  buildDatabase(dir, smallDatabase());
  // ALFA's row gives the import something to store, so that both runs below succeed and the odd
  // ticker is merely skipped.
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
  // rfind with position 0 tests that the output starts with this text. The count stays at the
  // three companies the database began with.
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

// In every case stored + added = sessions + dropped, with sessions at most 300. The dropped count
// includes new sessions that never fit: 10 + 350 = 360 leaves 300 and drops 60, namely the 10
// stored ones and the 50 oldest new ones.
struct WindowCase {
  const char* name;
  int stored;
  int added;
  int sessions;  // expected counts after the import
  int dropped;
};

// The closes tell the sessions apart: stored ones close at 7.0 and the n-th imported row at n +
// 0.5. Halves are exact in a float, so the comparisons need no tolerance.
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
    // firstSession counts from 1, while the rows of priceTable count from 0.
    EXPECT_EQ(loaded.companies[0].firstSession, 1);
    EXPECT_EQ(loaded.companies[0].sessionSpan, test.sessions);
    // The newest session is the last row imported; the one before the new ones stays in place.
    const int newest = test.sessions - 1;
    EXPECT_EQ(loaded.priceTable[0][static_cast<size_t>(newest)],
              static_cast<float>(test.added) + 0.5f);
    // The last `added` rows are new, so this is the newest stored session. For 300 + 3 it is 299 -
    // 3 = 296; for 10 + 350 it is -51, meaning that no stored session is left to look at.
    const int oldRow = newest - test.added;
    if (oldRow >= 0) {
      EXPECT_EQ(loaded.priceTable[0][static_cast<size_t>(oldRow)], 7.0f);
    }
    // Once the new rows alone fill the window, row 0 holds the oldest new session that fits: of
    // 350 the first 50 are pushed out, and the 51st closes at 51.5.
    if (test.added >= MAX_SESSIONS) {
      EXPECT_EQ(loaded.priceTable[0][0], static_cast<float>(test.added - MAX_SESSIONS) + 1.5f);
    }
    EXPECT_NE(result.output.find("Usuniete najstarsze sesje: " + std::to_string(test.dropped)),
              std::string::npos)
        << result.output;
  }
}

// NOWA's two rows are the second and third new sessions, so its window must end with the
// database's last session. With 5 stored there are 8 sessions and it starts at 7; in the full
// window it starts at 299.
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
    // The field starts with a length byte, 4 here, followed by the code padded with blanks to ten
    // characters. The explicit length 11 covers both.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(added.codeField.bytes.data()), 11),
              std::string("\x04NOWA      ", 11));
    // A quote file gives no company name, so the code stands in for it.
    EXPECT_EQ(added.nameField.bytes, added.codeField.bytes);
    EXPECT_EQ(added.sessionSpan, 2);
    EXPECT_EQ(added.firstSession - 1 + added.sessionSpan, loaded.sessionCount);
    EXPECT_EQ(loaded.priceTable[1][static_cast<size_t>(loaded.sessionCount - 2)], 2.5f);
  }
}

// Of 350 new sessions the oldest 50 never reach the file; companies that start among them and
// after them get the windows that one import at a time would give them.
TEST(ImportWindow, NewCompaniesStartingBeforeAndAfterTheSessionsPushedOut) {
  // 10 + 350 sessions drop 60, so new session n becomes session n - 50. NOWA starts at the 21st,
  // which is pushed out, so its window is cut to begin at 1 and spans all 300. NOWB starts at the
  // 101st, which becomes session 51 and leaves a span of 250.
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
  // Rows of priceTable follow the database's sessions, not the company's own start: session 51 is
  // row 50.
  EXPECT_EQ(loaded.priceTable[2][50], 101.5f);
  EXPECT_EQ(loaded.priceTable[2][299], 350.5f);
}

TEST(ImportWindow, WithAddAndNoDatabaseANewOneIsMade) {
  TempDir dir;
  dir.write("pko_d.csv", dailyRows(0, 4));
  dir.write("wig.csv", dailyRows(0, 4));
  RunResult result = runMoxdb(dir, {"import", "--add", "pko_d.csv", "wig.csv"});
  ASSERT_EQ(result.status, 0) << result.output;
  // There was no earlier database to keep a copy of.
  EXPECT_FALSE(dir.exists("MOX.OLD"));
  ASSERT_EQ(runMoxdb(dir, {"check"}).status, 0);
  load(dir.read("MOX.DAT"));
  EXPECT_EQ(loaded.companyCount, 1);  // WIG is the index, not a company
  EXPECT_EQ(loaded.sessionCount, 4);
  EXPECT_EQ(loaded.companies[0].companyNumber, 101);
  EXPECT_EQ(loaded.wigTable[3], 4.5f);
  EXPECT_EQ(label(3), "2024-01-04");
}

// Each form must read as 2 January 2024, day first unless the year leads. The row of that day then
// counts as stored and just 2024-01-03 is new; a label read as another date would change the count
// or the range.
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
  // With no date on the newest session, import cannot tell which rows are new, so it refuses until
  // --after gives the date. That date is itself excluded: after 2024-01-02, one row remains.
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
  // The doubled backslash puts the escape into the database text as characters, and the builder
  // turns it into the byte itself. The message writes it back with upper-case digits, as \x1B.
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
  // The rows run from 2 to 5 January 2024. In the first case the newest session says 2 January but
  // an earlier one says 4 January, so 5 January alone is new; going by the newest session would
  // add three. In the third case an undated label that is not the newest is passed over instead of
  // stopping the import.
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
    // Quotes keep a label with a blank in it, such as bez daty, in one piece.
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
    // Without new sessions, whether the import found nothing to add or refused, the database must
    // stay the same byte for byte.
    if (result.output.find("Nowe sesje") == std::string::npos) {
      EXPECT_EQ(dir.read("MOX.DAT"), before);
    }
  }
}

}  // namespace
