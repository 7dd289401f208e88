// moxdb show against changes and ranges worked out by hand, its columns, colours and refusals;
// and what every view shares: a large price's shortest decimal and the company one code names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "views_fixtures.h"

namespace {

std::string shellWord(const std::string& word) {
  std::string text = "'";
  for (char ch : word) text += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return text + "'";
}

// ---- show ---------------------------------------------------------------------------------

TEST(MoxdbShow, ChangesAndRangesAsWorkedOutByHand) {
  TempDir dir;
  buildDatabase(dir, DATABASE_TEXT);
  struct Case {
    std::vector<std::string> arguments;
    std::string code;
    std::vector<std::string> row;
  };
  const Case cases[] = {
      // 42 after 40: +2.00, +5 %; five sessions cap the reach at four, back to 40: +5 %.
      {{},
       "ALFA",
       {"ALFA", "Alfa", "2026-12-22", "42.00", "+2.00", "+5.00", "+5.00", "50.00", "40.00"}},
      // Two sessions back the close was 45: (42 - 45) / 45 = -6.67 %.
      {{"--sessions", "2"},
       "ALFA",
       {"ALFA", "Alfa", "2026-12-22", "42.00", "+2.00", "+5.00", "-6.67", "50.00", "40.00"}},
      {{},
       "BETA",
       {"BETA", "Beta", "2026-12-22", "20.00", "-5.00", "-20.00", "+0.00", "25.00", "20.00"}},
      {{},
       "WIG",
       {"WIG", "indeks", "2026-12-22", "1030.00", "+30.00", "+3.00", "+3.00", "1030.00",
        "1000.00"}},
      // One session: no change to show.
      {{}, "NOWA", {"NOWA", "Nowa", "2026-12-22", "12.50", "-", "-", "-", "12.50", "12.50"}},
      // Not quoted at the newest session: its own latest close, dated.
      {{},
       "STARA",
       {"STARA", "Stara", "2026-12-21", "13.00", "+1.00", "+8.33", "-", "13.00", "10.00"}},
      {{}, "PUSTA", {"PUSTA", "Pusta", "-", "-", "-", "-", "-", "-", "-"}},
      // Prices below a grosz keep their digits, and so does their change.
      {{},
       "4fun",
       {"4fun", "4fun", "media", "2026-12-18", "0.013", "+0.0005", "+4.00", "-", "0.013",
        "0.0125"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::vector<std::string> arguments = {"show", "--color=never"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    RunResult run = runMoxdb(dir, arguments, apart());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(rowOf(run.output, c.code), c.row) << run.output;
  }
}

// Changes are exact on the prices as shown: 1.60 to 1.61 is +0.625 %, +0.63 (the floats'
// difference would give +0.62). One session reaches back to none, and says so.
TEST(MoxdbShow, ChangesAreExactAndOneSessionReachesBackToNone) {
  TempDir dir;
  buildDatabase(dir, R"(
company 101 code OSIEM
session 1 label "2026-12-21" wig 8
quote OSIEM 1.6 - 0 1
session 2 label "2026-12-22" wig 8.01
quote OSIEM 1.61 - 0 1
)");
  RunResult run = runMoxdb(dir, {"show"}, apart());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(rowOf(run.output, "OSIEM"),
            (std::vector<std::string>{"OSIEM", "2026-12-22", "1.61", "+0.01", "+0.63", "+0.63",
                                      "1.61", "1.60"}))
      << run.output;
  EXPECT_EQ(fields(lines(run.output)[0])[7], "1") << run.output;

  TempDir single;
  buildDatabase(single,
                "company 101 code OSIEM\nsession 1 label \"2026-12-22\"\nquote OSIEM 8 - 0 1\n");
  run = runMoxdb(single, {"show"}, apart());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(fields(lines(run.output)[0]),
            (std::vector<std::string>{"Kod", "Nazwa", "Sesja", "Kurs", "Zmiana", "Zm.", "%", "-",
                                      "ses.", "%", "Maks.", "Min."}))
      << run.output;
  EXPECT_EQ(rowOf(run.output, "OSIEM"), (std::vector<std::string>{"OSIEM", "2026-12-22", "8.00",
                                                                  "-", "-", "-", "8.00", "8.00"}));
}

// Without --sessions the change reaches back as far as the help says, both from the one declared
// default: closes 1..25 give +400 % over 20 sessions (10 would give +66.67 %).
TEST(MoxdbShow, WithoutSessionsTheChangeReachesBackTheDefaultTheHelpNames) {
  TempDir dir;
  std::string text = "company 101 code DWA\n";
  for (int s = 1; s <= 25; ++s)
    text += "session " + std::to_string(s) + " label \"2026-12-" + (s < 10 ? "0" : "") +
            std::to_string(s) + "\" wig 8\nquote DWA " + std::to_string(s) + " - 0 1\n";
  buildDatabase(dir, text);
  RunResult run = runMoxdb(dir, {"show", "--color=never"}, apart());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(fields(lines(run.output)[0])[7], "20") << run.output;
  EXPECT_EQ(rowOf(run.output, "DWA"),
            (std::vector<std::string>{"DWA", "2026-12-25", "25.00", "+1.00", "+4.17", "+400.00",
                                      "25.00", "1.00"}))
      << run.output;
  const RunResult help = runMoxdb(dir, {"show", "--help"}, apart());
  EXPECT_NE(help.output.find("zmiana z N sesji (od 1 do 299, domyslnie 20)"), std::string::npos)
      << help.output;
}

TEST(MoxdbShow, ColumnsAreAlignedAndWigComesFirst) {
  TempDir dir;
  buildDatabase(dir, DATABASE_TEXT);
  RunResult run = runMoxdb(dir, {"show"}, apart());
  ASSERT_EQ(run.status, 0) << run.errors;
  std::vector<std::string> rows = lines(run.output);
  ASSERT_EQ(rows.size(), 9u);  // the heading, WIG, seven companies
  EXPECT_EQ(fields(rows[0])[0], "Kod");
  EXPECT_EQ(fields(rows[1])[0], "WIG");
  // The last column is right-aligned and never empty, so aligned lines end together; every
  // close ends in the same column as its heading.
  const size_t closeEnd = rows[0].find("Kurs") + 4;
  for (const std::string& row : rows) {
    EXPECT_EQ(row.size(), rows[0].size()) << row;
    EXPECT_TRUE(row[closeEnd - 1] != ' ' && (closeEnd == row.size() || row[closeEnd] == ' '))
        << row;
  }
}

TEST(MoxdbShow, ColoursOnlyOnATerminalAndNeverWithNoColor) {
  SKIP_ON_WINDOWS("the terminal is a pseudo-terminal of script(1), run by a POSIX shell");
  TempDir dir;
  buildDatabase(dir, DATABASE_TEXT);
  const std::string rise = "\x1b[32m+2.00\x1b[0m";  // ALFA
  const std::string fall = "\x1b[31m-5.00\x1b[0m";  // BETA
  struct Case {
    const char* name;
    bool terminal;
    std::string environment;
    std::string options;
    bool coloured;
  };
  const Case cases[] = {
      {"terminal", true, "TERM=xterm", "", true},
      {"NO_COLOR", true, "TERM=xterm NO_COLOR=1", "", false},
      {"TERM=dumb", true, "TERM=dumb", "", false},
      {"never", true, "TERM=xterm", "--color=never", false},
      {"pipe", false, "TERM=xterm", "", false},
      {"always to a pipe, NO_COLOR too", false, "TERM=xterm NO_COLOR=1", "--color=always", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string command = shellWord(MOXDB_BINARY) + " show " + c.options;
    // script(1) runs the command on a pseudo-terminal of its own.
    if (c.terminal) command = "script -qec " + shellWord(command) + " /dev/null";
    RunResult run = sh(dir, "env -u NO_COLOR " + c.environment + " " + command);
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_NE(run.output.find("ALFA"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(rise) != std::string::npos, c.coloured) << run.output;
    EXPECT_EQ(run.output.find(fall) != std::string::npos, c.coloured) << run.output;
    if (!c.coloured) {
      EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
    }
  }
}

// Prices of the program's own imports are thousandths of the quoted price; a view says so when
// the newest session is one of those, which its label's form tells.
TEST(MoxdbShow, SaysWhenTheNewestPricesAreTheProgramsThousandths) {
  struct Case {
    const char* label;
    bool note;
  };
  const Case cases[] = {{"2026-12-22", false},
                        {"22-12-2026", true},
                        {"22/12/2026", true},
                        {"22.12.26", true},
                        {"sesja 5", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    buildDatabase(dir, std::string("company 101 code ALFA\nsession 1 label \"") + c.label +
                           "\"\nquote ALFA 40.8 - 0 1\n");
    dir.write("MERKASTO.PFL", "ALFA 10\n");
    RunResult show = runMoxdb(dir, {"show"}, apart());
    RunResult value = runMoxdb(dir, {"value"}, apart());
    ASSERT_EQ(show.status, 0) << show.errors;
    ASSERT_EQ(value.status, 0) << value.errors;
    EXPECT_EQ(show.output.find("cena notowana / 1000") != std::string::npos, c.note) << show.output;
    EXPECT_EQ(value.output.find("kwoty w tysiacach") != std::string::npos, c.note) << value.output;
    EXPECT_NE(rowOf(show.output, "ALFA").size(), 0u) << show.output;
    EXPECT_EQ(rowOf(value.output, "ALFA"),
              (std::vector<std::string>{"ALFA", "10", "40.80", "408.00", "-", "-", "100.00"}));
  }
}

TEST(MoxdbShow, RefusesBadOptionsAndDatabases) {
  TempDir dir;
  buildDatabase(dir, DATABASE_TEXT);
  dir.write("BAD.DAT", std::string("\x05\x00", 2));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"show", "--sessions", "0"}, 2, "--sessions"},
      {{"show", "--sessions", "20x"}, 2, "--sessions"},
      {{"show", "--color=yes"}, 2, "--color"},
      {{"show", "--db", "MISSING.DAT"}, 1, "nie moge otworzyc pliku MISSING.DAT"},
      {{"show", "--db", "BAD.DAT"}, 1, "plik BAD.DAT jest uszkodzony"},
      {{"value", "--db", "BAD.DAT"}, 1, "plik BAD.DAT jest uszkodzony"},
      {{"export", "--format", "csv", "--db", "BAD.DAT"}, 1, "plik BAD.DAT jest uszkodzony"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    RunResult run = runMoxdb(dir, c.arguments, apart());
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_EQ(run.output, "");
  }
}

// A close of 2^24 or more shows as the shortest decimal that reads back to it in every view
// that shows prices, as the docs promise, not as the float's every digit (99999997952.00).
TEST(MoxdbViews, ALargePriceShowsAsItsShortestDecimalEverywhere) {
  TempDir dir;
  buildDatabase(dir, R"(
company 101 code ALFA
session 1 label "2026-12-21" wig 1000
quote ALFA 5e10 - 0 1
session 2 label "2026-12-22" wig 1000
quote ALFA 1e11 - 0 1
)");
  dir.write("MERKASTO.PFL", "ALFA 1\r\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string shown;
  };
  const Case cases[] = {
      {{"show"}, " 100000000000.00 "},
      {{"value"}, " 100000000000.00 "},
      {{"export", "--format", "csv"}, "2026-12-22,ALFA,100000000000.00,1\n"},
      {{"export", "--format", "ledger"}, "P 2026-12-22 ALFA 100000000000.00 PLN\n"},
      {{"check", "--jumps"}, "50000000000.00 -> sesja 2 (2026-12-22) 100000000000.00, czynnik 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    RunResult run = runMoxdb(dir, c.arguments, apart());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("99999997952"), std::string::npos) << run.output;
  }
}

// Two companies with one code: the code names the later one (99.00) in every view that takes
// a code, as the program's portfolio does; show says so, and export, which takes no code, writes
// each under its code as stored.
TEST(MoxdbViews, OneCodeNamesTheSameCompanyInEveryView) {
  const std::string database = builtDatabase(R"(
company 101 code SAME name Pierwsza
company 102 code same name Druga
session 1 label "2026-12-21" wig 1000
quote SAME 11 - 0 1
quote same 98 - 0 1
session 2 label "2026-12-22" wig 1000
quote SAME 12 - 0 1
quote same 99 - 0 1
)");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string shown;  // in the output, or for the report in its page
    std::string notShown;
  };
  const Case cases[] = {
      {{"value"}, 0, "99.00", "12.00"},
      {{"history", "--format", "csv"}, 0, "\n2026-12-22,99.00,1.00,1.02,", ",12.00,"},
      {{"chart", "--width", "60", "SAME"}, 0, "99.00 +", "12.00 +"},
      {{"chart", "--portfolio", "--width", "60"}, 0, "99.00 +", "12.00 +"},
      {{"show"},
       0,
       "Kod SAME nazywa spolke 102; spolka 101 o tym samym kodzie jest przeslonieta.",
       "Kod same"},
      // Nothing is looked up by code: every company under its code as stored.
      {{"export", "--format", "csv"}, 0, "2026-12-22,SAME,12.00,1\n2026-12-22,same,99.00,1\n", ""},
      {{"split", "SAME", "1", "2"}, 0, "Split same (102)", "(101)"},
      {{"report"},
       0,
       "<td>Razem</td><td class=\"n\"></td><td class=\"n\"></td><td class=\"n\">99.00",
       "class=\"n\">12.00</td><td class=\"n\">12.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
    TempDir dir;
    dir.write("MOX.DAT", database);
    dir.write("MERKASTO.PFL", "SAME 1\r\n");
    RunResult run = runMoxdb(dir, c.arguments, {"LC_ALL=C"});
    EXPECT_EQ(run.status, c.status) << run.output;
    const std::string seen = c.arguments[0] == "report" ? dir.read("merkasto.html") : run.output;
    EXPECT_NE(seen.find(c.shown), std::string::npos) << seen;
    if (!c.notShown.empty()) {
      EXPECT_EQ(seen.find(c.notShown), std::string::npos) << seen;
    }
  }
}

}  // namespace
