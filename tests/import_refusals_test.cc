// moxdb import refusing bad input: each refusal names what is wrong, quotes it safely and
// leaves the database as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness.h"
#include "import_fixtures.h"
#include "tools/moxdb/common/bounded_input.h"

namespace {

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

}  // namespace
