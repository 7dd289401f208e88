// The companion tool's views of a database: show and value against closes worked out by hand,
// the holding lines read as the program reads them, and the export read by the accounting tools
// it is made for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

#include "harness.h"
#include "tools/moxdb/journal/commodity_name.h"
#include "tools/moxdb/portfolio/holding_line.h"
#include "tools/moxdb/portfolio/money.h"

namespace {

// Standard output and standard error apart: data and complaints are checked separately.
RunOptions apart() {
  RunOptions options;
  options.errors = ErrorOutput::apart;
  return options;
}

RunResult sh(const TempDir& dir, const std::string& command) {
  RunOptions options = apart();
  options.arguments = {"-c", command};
  return runIn(dir, "", options, "/bin/sh");
}

std::string shellWord(const std::string& word) {
  std::string text = "'";
  for (char ch : word) text += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return text + "'";
}

// The line whose first field is `code`.
std::vector<std::string> rowOf(const std::string& text, const std::string& code) {
  for (const std::string& line : lines(text)) {
    std::vector<std::string> words = fields(line);
    if (!words.empty() && words[0] == code) return words;
  }
  return {};
}

// Five sessions, the third without a date. ALFA and BETA are quoted throughout, NOWA only in the
// newest, STARA not in the newest, PUSTA never; 4fun and "ZACH BANK" are codes no accounting
// tool takes as they stand.
const char* const DATABASE_TEXT = R"(
company 101 code ALFA name Alfa
company 102 code BETA name Beta
company 103 code NOWA name Nowa first 5 span 1
company 104 code STARA name Stara
company 105 code PUSTA name Pusta first 6 span 0
company 106 code 4fun name "4fun media"
company 107 code "ZACH BANK" name Zachodni

session 1 label "2026-12-17" wig 1000
quote ALFA 40 - 0 1000
quote BETA 20 - 0 2000
quote STARA 10 - 0 30
quote 4fun 0.0125 - 0 500000
quote "ZACH BANK" 128.4 - 0 7
session 2 label "18.12.26" wig 1010
quote ALFA 50 - 0 1100
quote BETA 20 - 0 2100
quote STARA 11 - 0 31
quote 4fun 0.013 - 0 400000
quote "ZACH BANK" 0 - 0 0
session 3 label "bez daty" wig 1020
quote ALFA 45 - 0 1200
quote BETA 25 - 0 2200
quote STARA 12 - 0 32
quote 4fun 0 - 0 0
quote "ZACH BANK" 0 - 0 0
session 4 label "21-12-2026" wig 1000
quote ALFA 40 - 0 1300
quote BETA 25 - 0 2300
quote STARA 13 - 0 33
quote 4fun 0 - 0 0
quote "ZACH BANK" 0 - 0 0
session 5 label "2026-12-22" wig 1030
quote ALFA 42 - 0 1400
quote BETA 20 - 0 2400
quote NOWA 12.5 - 0 100
quote STARA 0 - 0 0
quote 4fun 0 - 0 0
quote "ZACH BANK" 130 - 0 9
)";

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

// ---- value --------------------------------------------------------------------------------

TEST(MoxdbValue, HoldingsWithPurchasePricesWeightsAndTotals) {
  TempDir dir;
  buildDatabase(dir, DATABASE_TEXT);
  dir.write("MERKASTO.PFL",
            "ALFA 300 38.50\r\n"  // 12600.00, +600.00 (+5 %), cost 11550.00
            "beta 100 30,00\r\n"  // 2000.00, -500.00 (-20 %), cost 3000.00
            "NOWA 40000\r\n"      // 500000.00, no previous close; the program holds -25536
            "BRAK 10\r\n"         // not in the database
            "STARA 10 12.00\r\n"  // no close at the newest session: its last, 13.00
            "PUSTA 5\r\n");       // never quoted
  RunResult run = runMoxdb(dir, {"value"}, apart());
  EXPECT_EQ(run.status, 1);  // an unknown code
  EXPECT_EQ(lines(run.output)[0], "Portfel MERKASTO.PFL, sesja 2026-12-22 (baza MOX.DAT)");
  // Weights of 514730.00: 2.45, 0.39, 97.14, 0.03. Totals: +100.00 on 14630.00 before
  // (+0.68 %), STARA unchanged at the close it kept; cost 14670.00 of holdings with a close,
  // worth 14730.00: +60.00 (+0.41 %).
  EXPECT_EQ(rowOf(run.output, "ALFA"),
            (std::vector<std::string>{"ALFA", "300", "42.00", "12600.00", "+600.00", "+5.00",
                                      "2.45", "38.50", "11550.00", "+1050.00", "+9.09"}));
  EXPECT_EQ(rowOf(run.output, "BETA"),
            (std::vector<std::string>{"BETA", "100", "20.00", "2000.00", "-500.00", "-20.00",
                                      "0.39", "30.00", "3000.00", "-1000.00", "-33.33"}));
  EXPECT_EQ(rowOf(run.output, "NOWA"),
            (std::vector<std::string>{"NOWA", "40000", "12.50", "500000.00", "-", "-", "97.14",
                                      "program", "liczy", "-25536"}));
  EXPECT_EQ(
      rowOf(run.output, "STARA"),
      (std::vector<std::string>{"STARA", "10", "13.00", "130.00", "+0.00", "+0.00", "0.03", "12.00",
                                "120.00", "+10.00", "+8.33", "kurs", "z", "2026-12-21"}));
  EXPECT_EQ(rowOf(run.output, "PUSTA"),
            (std::vector<std::string>{"PUSTA", "5", "-", "-", "-", "-", "-", "brak", "kursu"}));
  EXPECT_EQ(rowOf(run.output, "Razem"),
            (std::vector<std::string>{"Razem", "514730.00", "+100.00", "+0.68", "100.00",
                                      "14670.00", "+60.00", "+0.41"}));
  EXPECT_EQ(rowOf(run.output, "BRAK"), std::vector<std::string>{});
  EXPECT_NE(run.errors.find("moxdb: MERKASTO.PFL:4: spolka BRAK nie znajduje sie w bazie\n"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("MERKASTO.PFL:6: spolka PUSTA nie ma kursu do sesji 2026-12-22; "
                            "pominieta w sumie"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.errors.find("STARA"), std::string::npos) << run.errors;
}

// Amounts come from the prices as shown (52.20, not the float 52.2000007...), exactly, rounded
// once to the grosz; changes are differences of values as shown, so the lines add up to the
// totals.
TEST(MoxdbValue, AmountsAreExactOnThePricesAsShownAndAddUp) {
  TempDir dir;
  buildDatabase(dir, R"(
company 101 code DUZA
company 102 code CERP
company 103 code GROSZ
company 104 code TRZY
session 1 label "2026-12-21" wig 1000
quote DUZA 52.3 - 0 1
quote CERP 24.3 - 0 1
quote GROSZ 0.005 - 0 1
quote TRZY 41 - 0 1
session 2 label "2026-12-22" wig 1000
quote DUZA 52.2 - 0 1
quote CERP 24.2 - 0 1
quote GROSZ 0.014 - 0 1
quote TRZY 41.125 - 0 1
)");
  dir.write("MERKASTO.PFL",
            "DUZA 40000 50.10\n"  // 2088000.00, -4000.00; cost 2004000.00, gain +84000.00
            "CERP 4000\n"         // 96800.00, -400.00
            "GROSZ 1\n"           // 0.01 now and before (0.014 and 0.005 rounded): +0.00
            "TRZY 333\n");        // 13694.625 rounded up to 13694.63; before 13653.00
  RunResult run = runMoxdb(dir, {"value"}, apart());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(rowOf(run.output, "DUZA"),
            (std::vector<std::string>{"DUZA", "40000", "52.20", "2088000.00", "-4000.00", "-0.19",
                                      "94.97", "50.10", "2004000.00", "+84000.00", "+4.19",
                                      "program", "liczy", "-25536"}));
  EXPECT_EQ(
      rowOf(run.output, "CERP"),
      (std::vector<std::string>{"CERP", "4000", "24.20", "96800.00", "-400.00", "-0.41", "4.40"}));
  EXPECT_EQ(rowOf(run.output, "GROSZ"),
            (std::vector<std::string>{"GROSZ", "1", "0.014", "0.01", "+0.00", "+0.00", "0.00"}));
  EXPECT_EQ(
      rowOf(run.output, "TRZY"),
      (std::vector<std::string>{"TRZY", "333", "41.125", "13694.63", "+41.63", "+0.30", "0.62"}));
  // 2198494.64 is the sum of the four values, -4358.37 of the four changes, on 2202853.01.
  EXPECT_EQ(rowOf(run.output, "Razem"),
            (std::vector<std::string>{"Razem", "2198494.64", "-4358.37", "-0.20", "100.00",
                                      "2004000.00", "+84000.00", "+4.19"}));

  // With one session no holding has a change, and neither has the total.
  TempDir single;
  buildDatabase(single,
                "company 101 code DUZA\nsession 1 label \"2026-12-22\"\nquote DUZA 52.2 - 0 1\n");
  single.write("MERKASTO.PFL", "DUZA 40000\n");
  run = runMoxdb(single, {"value"}, apart());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(rowOf(run.output, "Razem"),
            (std::vector<std::string>{"Razem", "2088000.00", "-", "-", "100.00"}));
}

// An amount that no 64 bits of grosze hold is refused, not shown wrapped: a huge count, and a
// close too large to be shown in 18 digits.
TEST(MoxdbValue, AmountsBeyondRangeAreRefused) {
  struct Case {
    const char* database;
    const char* portfolio;
  };
  const Case cases[] = {
      {DATABASE_TEXT, "ALFA 18000000000000000000\n"},
      {"company 101 code HUGE\nsession 1 label \"2026-12-22\"\nquote HUGE 1e20 - 0 1\n",
       "HUGE 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.portfolio);
    TempDir dir;
    buildDatabase(dir, c.database);
    dir.write("MERKASTO.PFL", c.portfolio);
    for (const char* command : {"value", "history"}) {
      RunResult run = runMoxdb(dir, {command}, apart());
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.errors.find("nie mieszcza sie"), std::string::npos) << run.errors;
      EXPECT_EQ(run.output, "");
    }
  }
}

TEST(MoxdbValue, FileProblemsAreNamedByLine) {
  TempDir dir;
  buildDatabase(dir, DATABASE_TEXT);
  struct Case {
    const char* name;
    std::string portfolio;
    int status;
    std::string message;  // on standard error
    std::string shown;    // a row on standard output, by its first fields
  };
  const Case cases[] = {
      {"price no number", "ALFA 5 38.5zl\n", 1, "MERKASTO.PFL:1: zla cena zakupu \"38.5zl\"",
       "ALFA 5 42.00 210.00"},
      {"words after the count are the program's, not a price", "ALFA 5 kupione 2020\n", 0, "",
       "ALFA 5 42.00 210.00 +10.00 +5.00 100.00"},
      {"count beyond any number", "ALFA 99999999999999999999999\n", 1,
       "MERKASTO.PFL:1: liczba akcji spolki ALFA jest za duza", ""},
      {"blank line ends the program's list", "ALFA 5\n\nBETA 5\n", 0,
       "MERKASTO.PFL:2: tu program konczy liste akcji", "Razem 210.00 +10.00 +5.00 100.00"},
      {"blank lines at the end are nothing", "ALFA 5\n\n\n", 0, "",
       "Razem 210.00 +10.00 +5.00 100.00"},
      {"missing file", "", 1, "nie moge odczytac pliku", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.portfolio.empty()) dir.write("MERKASTO.PFL", c.portfolio);
    RunResult run =
        runMoxdb(dir, {"value", c.portfolio.empty() ? "NONE.PFL" : "MERKASTO.PFL"}, apart());
    EXPECT_EQ(run.status, c.status);
    if (c.message.empty()) {
      EXPECT_EQ(run.errors, "");
    } else {
      EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
    if (!c.shown.empty()) {
      std::vector<std::string> shown = fields(c.shown);
      std::vector<std::string> row = rowOf(run.output, shown[0]);
      row.resize(std::min(row.size(), shown.size()));
      EXPECT_EQ(row, shown) << run.output;
    }
  }
}

// The code and the count come from the program's own cut (its 16-bit count beside the whole
// one), the purchase price from the word after the count.
TEST(MoxdbValue, HoldingLinesReadAsTheProgramReadsThem) {
  struct Case {
    const char* line;
    const char* code;  // ten characters, as cut
    int16_t programCount;
    uint64_t count;
    const char* purchase;  // as the view shows it; nullptr for none
  };
  const Case cases[] = {
      {"ALFA 300 38.50", "ALFA      ", 300, 300, "38.50"},
      {"alfa 300 38,50", "alfa      ", 300, 300, "38.50"},
      {"ALFA 300 41.125", "ALFA      ", 300, 300, "41.125"},  // as written, no binary float
      {"ALFA\t32767\t7", "ALFA      ", 32767, 32767, "7.00"},
      {"ALFA 32768", "ALFA      ", -32768, 32768, nullptr},
      {"ALFA 65536", "ALFA      ", 0, 65536, nullptr},
      // The program reads ten digits: 1234567890 mod 65536.
      {"ALFA 123456789012", "ALFA      ", 722, 123456789012u, nullptr},
      {"ALFA: 25 szt.", "ALFA      ", 25, 25, nullptr},
      {"ALFA", "ALFA      ", 0, 0, nullptr},
      {"ALFA 300,5", "ALFA      ", 300, 300, nullptr},  // no blank after the count: no price
      {"AB_CD-E 20", "AB CD-E   ", 20, 20, nullptr},
      {"LONGCODE12XYZ 7", "LONGCODE12", 7, 7, nullptr},
      {"LONGCODE12-3 7", "LONGCODE12", 3, 3, "7.00"},
      {"BETA_X 4", "BETA X    ", 4, 4, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string line = c.line;
    HoldingLine holding = readHolding(line.data(), static_cast<int>(line.size()));
    EXPECT_EQ(std::string(holding.code.data()), c.code);
    EXPECT_EQ(holding.programCount, c.programCount);
    EXPECT_EQ(holding.count, c.count);
    EXPECT_TRUE(holding.countFits);
    EXPECT_EQ(holding.purchase ? decimalText(*holding.purchase, false) : "none",
              c.purchase ? c.purchase : "none");
  }
}

// The line moxdb writes for a holding is the one the program cuts back into the same code,
// count and price: a blank inside the code as '_'.
TEST(MoxdbValue, AHoldingWrittenAsALineReadsBackAsItWas) {
  struct Case {
    const char* code;  // ten characters
    uint64_t count;
    Decimal purchase;
    const char* line;
  };
  const Case cases[] = {
      {"ALFA      ", 300, {3850, -2}, "ALFA 300 38.50"},
      {"AB CD-E   ", 20, {5, -2}, "AB_CD-E 20 0.05"},
      {"A B C D E1", 32767, {123456, -2}, "A_B_C_D_E1 32767 1234.56"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    HoldingLine holding;
    std::copy_n(c.code, CODE_LENGTH, holding.code.begin());
    holding.code[CODE_LENGTH] = '\0';
    holding.count = c.count;
    holding.purchase = c.purchase;
    const std::string line = holdingText(holding);
    EXPECT_EQ(line, c.line);
    const HoldingLine read = readHolding(line.data(), static_cast<int>(line.size()));
    EXPECT_EQ(std::string(read.code.data()), c.code);
    EXPECT_EQ(read.count, c.count);
    EXPECT_EQ(static_cast<uint64_t>(read.programCount), c.count);
    ASSERT_TRUE(read.purchase.has_value());
    EXPECT_EQ(decimalText(*read.purchase, false), decimalText(c.purchase, false));
  }
}

// ---- export -------------------------------------------------------------------------------

struct ExportedPrice {
  std::string date;
  std::string code;  // as stored
  float close;
  std::string volume;
};

// Every close of DATABASE_TEXT but those of the undated session and the sessions without a
// quote, in the order of the sessions, then of the companies.
const std::vector<ExportedPrice> EXPECTED_PRICES = {
    {"2026-12-17", "ALFA", 40, "1000"},       {"2026-12-17", "BETA", 20, "2000"},
    {"2026-12-17", "STARA", 10, "30"},        {"2026-12-17", "4fun", 0.0125f, "500000"},
    {"2026-12-17", "ZACH BANK", 128.4f, "7"}, {"2026-12-18", "ALFA", 50, "1100"},
    {"2026-12-18", "BETA", 20, "2100"},       {"2026-12-18", "STARA", 11, "31"},
    {"2026-12-18", "4fun", 0.013f, "400000"}, {"2026-12-21", "ALFA", 40, "1300"},
    {"2026-12-21", "BETA", 25, "2300"},       {"2026-12-21", "STARA", 13, "33"},
    {"2026-12-22", "ALFA", 42, "1400"},       {"2026-12-22", "BETA", 20, "2400"},
    {"2026-12-22", "NOWA", 12.5f, "100"},     {"2026-12-22", "ZACH BANK", 130, "9"},
};
// Sessions 2 and 4 have labels of the program's own imports.
const std::string EXPORT_WARNINGS =
    "moxdb: pominieto sesje bez daty w etykiecie: 1\n"
    "moxdb: sesje z importu programu (kursy: cena notowana / 1000): 2\n";

using PriceList = std::vector<std::tuple<std::string, std::string, float>>;

// The expected prices under the commodity names of one format, sorted as the clients' lists are
// compared.
PriceList expectedPrices(const std::map<std::string, std::string>& names) {
  PriceList prices;
  for (const ExportedPrice& p : EXPECTED_PRICES) {
    auto name = names.find(p.code);
    prices.emplace_back(p.date, name == names.end() ? p.code : name->second, p.close);
  }
  std::sort(prices.begin(), prices.end());
  return prices;
}

// A client's figure as the float it came from: the export writes every digit the float needs.
float figure(std::string text) {
  if (text.rfind("PLN", 0) == 0) text = text.substr(3);
  if (text.size() > 3 && text.compare(text.size() - 3, 3, "PLN") == 0)
    text = text.substr(0, text.size() - 3);
  return std::strtof(trimmed(text).c_str(), nullptr);
}

const std::map<std::string, std::string> LEDGER_NAMES = {{"4fun", "\"4fun\""},
                                                         {"ZACH BANK", "\"ZACH BANK\""}};
const std::map<std::string, std::string> BEANCOUNT_NAMES = {{"4fun", "X4FUN"},
                                                            {"ZACH BANK", "ZACH_BANK"}};

TEST(MoxdbExport, CsvHoldsEveryDatedCloseWithItsVolume) {
  TempDir dir;
  buildDatabase(dir, DATABASE_TEXT);
  RunResult run = runMoxdb(dir, {"export", "--format", "csv"}, apart());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, EXPORT_WARNINGS);
  EXPECT_EQ(run.output.find('\r'), std::string::npos);
  std::vector<std::string> rows = lines(run.output);
  ASSERT_EQ(rows.size(), EXPECTED_PRICES.size() + 1);
  EXPECT_EQ(rows[0], "date,code,close,volume");
  for (size_t i = 0; i < EXPECTED_PRICES.size(); ++i) {
    const ExportedPrice& p = EXPECTED_PRICES[i];
    SCOPED_TRACE(rows[i + 1]);
    std::vector<std::string> cells;
    std::istringstream in(rows[i + 1]);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0], p.date);
    EXPECT_EQ(cells[1], p.code);
    EXPECT_EQ(std::strtof(cells[2].c_str(), nullptr), p.close);
    EXPECT_GE(cells[2].size() - cells[2].find('.'), 3u);  // two decimals at least
    EXPECT_EQ(cells[3], p.volume);
  }

  // From a date on, into a file.
  run = runMoxdb(dir, {"export", "--format=csv", "--from", "2026-12-18", "--output", "OUT.csv"},
                 apart());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "");
  rows = lines(dir.read("OUT.csv"));
  EXPECT_EQ(rows.size(), 1 + EXPECTED_PRICES.size() - 5);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i].substr(0, 10), "2026-12-18");
}

// Readers of one line of a client's price list, each adding the price it names to `listed`.
void readHledgerPrice(const std::string& line, PriceList& listed) {
  // P DATE COMMODITY PRICE PLN, the commodity perhaps quoted with a blank inside.
  ASSERT_EQ(line.rfind("P ", 0), 0u) << line;
  const size_t priceEnd = line.rfind(' ');
  const size_t priceStart = line.rfind(' ', priceEnd - 1);
  EXPECT_EQ(line.substr(priceEnd + 1), "PLN");
  listed.emplace_back(line.substr(2, 10), line.substr(13, priceStart - 13),
                      figure(line.substr(priceStart + 1, priceEnd - priceStart - 1)));
}

void readLedgerPrice(const std::string& line, PriceList& listed) {
  // DATE COMMODITY PRICE, the date with slashes and the price as PLN40 or as 40 PLN.
  std::string date = line.substr(0, 10);
  std::replace(date.begin(), date.end(), '/', '-');
  std::string rest = trimmed(line.substr(10));
  if (rest.size() > 4 && rest.compare(rest.size() - 4, 4, " PLN") == 0)
    rest.resize(rest.size() - 4);
  const size_t priceStart = rest.rfind(' ');
  ASSERT_NE(priceStart, std::string::npos) << line;
  listed.emplace_back(date, trimmed(rest.substr(0, priceStart)),
                      figure(rest.substr(priceStart + 1)));
}

void readBeancountPrice(const std::string& line, PriceList& listed) {
  std::vector<std::string> words = fields(line);  // DATE price NAME NUMBER PLN
  if (words.empty()) return;
  ASSERT_EQ(words.size(), 5u) << line;
  EXPECT_EQ(words[1], "price");
  EXPECT_EQ(words[4], "PLN");
  listed.emplace_back(words[0], words[2], figure(words[3]));
}

// Ledger's price report covers the commodities that postings hold, so a journal that holds each
// of them includes the export, which stays a file of prices alone.
std::string ledgerHoldings() {
  std::string journal = "include prices.ledger\n\n2026-12-22 * holdings\n";
  for (const char* name : {"ALFA", "BETA", "NOWA", "STARA", "\"4fun\"", "\"ZACH BANK\""})
    journal += std::string("    Assets:Shares  1 ") + name + "\n";
  return journal + "    Equity\n";
}

struct AccountingTool {
  const char* name;
  const char* format;
  const char* file;    // the export's name
  FileMap beside;      // written next to it
  const char* check;   // a command that must accept the file silently, or nullptr
  const char* report;  // the command that lists the prices it read
  void (*read)(const std::string& line, PriceList& listed);
  const std::map<std::string, std::string>* names;
};

void PrintTo(const AccountingTool& tool, std::ostream* out) {
  *out << tool.report;
}

class AccountingTools : public testing::TestWithParam<AccountingTool> {};

// The real accounting tools read the export: each lists every price under its own name for the
// commodity, and the one with a checker accepts the file without a word.
TEST_P(AccountingTools, ReadEveryPrice) {
  SKIP_ON_WINDOWS(
      "the tools run from a POSIX shell; the exports are compared with the POSIX "
      "build's in tests/same_bytes_test.sh");
  const AccountingTool& tool = GetParam();
  TempDir dir;
  buildDatabase(dir, DATABASE_TEXT);
  dir.write(tool.beside);
  RunResult run =
      runMoxdb(dir, {"export", "--format", tool.format, "--output", tool.file}, apart());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, EXPORT_WARNINGS);
  if (tool.check != nullptr) {
    RunResult check = sh(dir, tool.check);
    EXPECT_EQ(check.status, 0) << check.errors << check.output;
    EXPECT_EQ(check.output + check.errors, "");
  }
  RunResult client = sh(dir, tool.report);
  ASSERT_EQ(client.status, 0) << client.errors;
  EXPECT_EQ(client.errors, "");
  PriceList listed;
  for (const std::string& line : lines(client.output)) tool.read(line, listed);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expectedPrices(*tool.names)) << client.output;
}

INSTANTIATE_TEST_SUITE_P(MoxdbExport, AccountingTools,
                         testing::Values(AccountingTool{"Hledger",
                                                        "ledger",
                                                        "prices.journal",
                                                        {},
                                                        nullptr,
                                                        "hledger -f prices.journal prices",
                                                        readHledgerPrice,
                                                        &LEDGER_NAMES},
                                         AccountingTool{"Ledger",
                                                        "ledger",
                                                        "prices.ledger",
                                                        {{"holdings.ledger", ledgerHoldings()}},
                                                        nullptr,
                                                        "ledger -f holdings.ledger prices",
                                                        readLedgerPrice,
                                                        &LEDGER_NAMES},
                                         AccountingTool{"Beancount",
                                                        "beancount",
                                                        "prices.beancount",
                                                        {},
                                                        "bean-check prices.beancount",
                                                        "bean-report prices.beancount all_prices",
                                                        readBeancountPrice,
                                                        &BEANCOUNT_NAMES}),
                         [](const testing::TestParamInfo<AccountingTool>& row) {
                           return std::string(row.param.name);
                         });

TEST(MoxdbExport, RefusesNamesThatWouldMixOrCannotBeWritten) {
  struct Case {
    const char* name;
    std::string companies;
    std::map<std::string, int> statusOf;  // by format
    std::string message;
  };
  const Case cases[] = {
      {"one beancount name for two codes",
       "company 101 code ALFA\ncompany 102 code alfa\n",
       {{"csv", 0}, {"ledger", 0}, {"beancount", 1}},
       "spolki 101 \"ALFA\" i 102 \"alfa\" mialyby ten sam kod ALFA"},
      {"one code twice",
       "company 101 code ALFA\ncompany 102 code ALFA\n",
       {{"csv", 1}, {"ledger", 1}, {"beancount", 1}},
       "spolki 101 \"ALFA\" i 102 \"ALFA\" mialyby ten sam kod"},
      {"the currency",
       "company 101 code PLN\n",
       {{"csv", 0}, {"ledger", 1}, {"beancount", 1}},
       "kod spolki 101 \"PLN\" to nazwa waluty PLN"},
      {"a quote inside",
       "company 101 code \"A\\\"B\"\n",
       {{"csv", 0}, {"ledger", 1}, {"beancount", 0}},
       "kodu spolki 101 \"A\"B\" nie da sie zapisac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string text = c.companies + "session 1 label 2026-12-22\n";
    for (const std::string& line : lines(c.companies))
      text += "quote " + line.substr(line.find("code ") + 5) + " 10 - 0 1\n";
    buildDatabase(dir, text);
    for (const auto& [format, status] : c.statusOf) {
      SCOPED_TRACE(format);
      RunResult run = runMoxdb(dir, {"export", "--format", format}, apart());
      EXPECT_EQ(run.status, status) << run.errors;
      if (status != 0) {
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_EQ(run.output, "");
      } else if (format == "csv" && c.companies.find('\\') != std::string::npos) {
        EXPECT_NE(run.output.find("2026-12-22,\"A\"\"B\",10.00,1\n"), std::string::npos)
            << run.output;
      }
    }
  }
}

// A text field that a spreadsheet would take for a formula (a label "=1+1,"x", codes starting
// with '@', '+' or '-') is quoted with a ' before it; numbers, negative ones too, stay numbers.
TEST(MoxdbCsv, FormulaTextIsNeutralisedAndNumbersStayNumbers) {
  TempDir dir;
  buildDatabase(dir, R"db(
company 101 code ALFA
company 102 code "@B" first 2 span 1
company 103 code "+C" first 2 span 1
company 104 code "-D" first 2 span 1
company 105 code "=SUM(A1)" first 2 span 1
session 1 label "=1+1,\"x" wig 1000
quote ALFA 10 - 0 1
session 2 label "2026-12-22" wig 1010
quote ALFA 8 - 0 1
quote "@B" 5 - 0 2
quote "+C" 6 - 0 3
quote "-D" 7 - 0 4
quote "=SUM(A1)" 9 - 0 5
)db");
  dir.write("MERKASTO.PFL", "ALFA 100\r\n");
  RunResult history = runMoxdb(dir, {"history", "--format", "csv"}, apart());
  ASSERT_EQ(history.status, 0) << history.errors;
  EXPECT_EQ(
      lines(history.output),
      (std::vector<std::string>{"date,value,change,change_percent,wig,wig_change_percent,estimated",
                                "\"'=1+1,\"\"x\",1000.00,,,1000.00,,",
                                "2026-12-22,800.00,-200.00,-20.00,1010.00,1.00,"}));
  RunResult exported = runMoxdb(dir, {"export", "--format", "csv"}, apart());
  ASSERT_EQ(exported.status, 0) << exported.errors;
  EXPECT_EQ(exported.output,
            "date,code,close,volume\n"
            "2026-12-22,ALFA,8.00,1\n"
            "2026-12-22,\"'@B\",5.00,2\n"
            "2026-12-22,\"'+C\",6.00,3\n"
            "2026-12-22,\"'-D\",7.00,4\n"
            "2026-12-22,\"'=SUM(A1)\",9.00,5\n");
}

TEST(MoxdbExport, BeancountNamesFollowItsRules) {
  struct Case {
    const char* code;
    const char* name;  // empty: none
  };
  const Case cases[] = {
      {"PKOBP", "PKOBP"}, {"cd-projekt", "CD-PROJEKT"},
      {"4fun", "X4FUN"},  {"ZACH BANK", "ZACH_BANK"},
      {"A", "XA"},        {"AB-", "AB"},
      {"A.B'C", "A.B'C"}, {"\xA3OD\xAF", "X_OD"},
      {"---", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::optional<std::string> name = beancountCommodity(c.code);
    EXPECT_EQ(name.value_or(""), c.name);
  }
}

TEST(MoxdbExport, RefusesBadUsageAndTheDatabaseAsOutput) {
  TempDir dir;
  buildDatabase(dir, DATABASE_TEXT);
  const std::string database = dir.read("MOX.DAT");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"export"}, 2, "brak --format"},
      {{"export", "--format", "qif"}, 2, "--format"},
      {{"export", "--format", "csv", "--from", "22.12.2026"}, 2, "--from"},
      {{"export", "--format", "csv", "--from", "2026-02-30"}, 2, "--from"},
      {{"export", "--format", "csv", "--output", "MOX.DAT"}, 1, "nie zapisze wyniku na plik bazy"},
      {{"export", "--format", "csv", "--output", "./MOX.DAT"}, 1, "nie zapisze wyniku na plik"},
      {{"export", "--format", "csv", "--output", "MOX.OLD"}, 1, "nie zapisze wyniku na plik"},
      {{"export", "--format", "csv", "--output", "NOWHERE/OUT.csv"}, 1, "nie moge utworzyc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    RunResult run = runMoxdb(dir, c.arguments, apart());
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  }
  EXPECT_EQ(dir.read("MOX.DAT"), database);
  EXPECT_FALSE(dir.exists("MOX.OLD"));

  // A full disk is a failure, not a short file reported as done.
  RunOptions toFull = apart();
  toFull.output = StandardOutput::full;
  RunResult full = runMoxdb(dir, {"export", "--format", "csv"}, toFull);
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.errors.find("blad zapisu"), std::string::npos) << full.errors;
}

}  // namespace
