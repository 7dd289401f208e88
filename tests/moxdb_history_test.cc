// moxdb history and chart --portfolio against figures worked out by hand on a small database:
// two holdings, one of them starting late, a gap in the other, and WIG; and the agreement of
// the last session with value and of the WIG column with show.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "harness.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/portfolio/portfolio.h"
#include "tools/moxdb/portfolio/portfolio_history.h"

namespace {

// ALFA (100 held) is quoted from the first session but not on 2026-12-10; BETA (50 held) has
// no session before 2026-12-09, where the returns therefore start. GAMMA is never quoted.
//
//   session     WIG    ALFA   BETA   value    change   %        WIG %
//   2026-12-07  1000   10     -      1000.00  -        -        -
//   2026-12-08  1010   11     -      1100.00  -        -        +1.00
//   2026-12-09  1020   12     20     2200.00  -        -        +0.99
//   2026-12-10  1040   (12)   22     2300.00  +100.00  +4.55    +1.96
//   2026-12-11   990    9     21     1950.00  -350.00  -15.22   -4.81
//   2026-12-14  1000   10     25     2250.00  +300.00  +15.38   +1.01
//   2026-12-15  1050   14     24     2600.00  +350.00  +15.56   +5.00
//   2026-12-16   980   13     23     2450.00  -150.00  -5.77    -6.67
//   2026-12-17  1030   13     24     2500.00  +50.00   +2.04    +5.10
const char* const DATABASE_TEXT = R"(
company 101 code ALFA name Alfa
company 102 code BETA name Beta first 3
company 103 code GAMMA name Gamma first 10 span 0
session 1 label "2026-12-07" wig 1000
quote ALFA 10 - 0 1
session 2 label "2026-12-08" wig 1010
quote ALFA 11 - 0 1
session 3 label "2026-12-09" wig 1020
quote ALFA 12 - 0 1
quote BETA 20 - 0 1
session 4 label "2026-12-10" wig 1040
quote ALFA 0 - 0 0
quote BETA 22 - 0 1
session 5 label "2026-12-11" wig 990
quote ALFA 9 - 0 1
quote BETA 21 - 0 1
session 6 label "2026-12-14" wig 1000
quote ALFA 10 - 0 1
quote BETA 25 - 0 1
session 7 label "2026-12-15" wig 1050
quote ALFA 14 - 0 1
quote BETA 24 - 0 1
session 8 label "2026-12-16" wig 980
quote ALFA 13 - 0 1
quote BETA 23 - 0 1
session 9 label "2026-12-17" wig 1030
quote ALFA 13 - 0 1
quote BETA 24 - 0 1
)";

RunOptions apart() {
  RunOptions options;
  options.errors = ErrorOutput::apart;
  return options;
}

// The first line whose fields start with `first` (one or more words), as fields.
std::vector<std::string> rowOf(const std::string& text, const std::vector<std::string>& first) {
  for (const std::string& line : lines(text)) {
    std::vector<std::string> words = fields(line);
    if (words.size() >= first.size() && std::equal(first.begin(), first.end(), words.begin()))
      return words;
  }
  return {};
}

class History : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("MOX.txt", DATABASE_TEXT);
    RunResult built = runMoxdb(dir_, {"build", "MOX.txt", "MOX.DAT"}, apart());
    ASSERT_EQ(built.status, 0) << built.errors;
    dir_.write("MERKASTO.PFL", "ALFA 100\r\nBETA 50 18.00\r\n");
  }
  RunResult moxdb(const std::vector<std::string>& arguments) {
    return runMoxdb(dir_, arguments, apart());
  }
  TempDir dir_;
};

TEST_F(History, SessionsValuedWithGapsMarkedAndTheStartWhereEveryHoldingHasAClose) {
  RunResult run = moxdb({"history"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  // The heading says the holdings are today's and where the returns start.
  EXPECT_NE(run.output.find("akcje posiadane dzis"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("licza sie od sesji 2026-12-09"), std::string::npos) << run.output;
  using Row = std::vector<std::string>;
  const Row rows[] = {
      {"2026-12-07", "1000.00", "-", "-", "1000.00", "-", "*", "BETA", "brak", "kursu"},
      {"2026-12-08", "1100.00", "-", "-", "1010.00", "+1.00", "*", "BETA", "brak", "kursu"},
      {"2026-12-09", "2200.00", "-", "-", "1020.00", "+0.99"},
      {"2026-12-10", "2300.00", "+100.00", "+4.55", "1040.00", "+1.96", "*", "ALFA", "z",
       "2026-12-09"},
      {"2026-12-11", "1950.00", "-350.00", "-15.22", "990.00", "-4.81"},
      {"2026-12-14", "2250.00", "+300.00", "+15.38", "1000.00", "+1.01"},
      {"2026-12-15", "2600.00", "+350.00", "+15.56", "1050.00", "+5.00"},
      {"2026-12-16", "2450.00", "-150.00", "-5.77", "980.00", "-6.67"},
      {"2026-12-17", "2500.00", "+50.00", "+2.04", "1030.00", "+5.10"},
  };
  for (const Row& row : rows) EXPECT_EQ(rowOf(run.output, {row[0]}), row) << run.output;

  // Returns up to 2026-12-17: 2500 on 2450 and WIG 1030 on 980; over five sessions from
  // 2026-12-10 (2300, WIG 1040); 20 and 60 sessions reach before the start; the whole window
  // from 2026-12-09 (2200, WIG 1020). The difference is of the per cents as shown.
  EXPECT_EQ(rowOf(run.output, {"1", "sesja"}),
            (Row{"1", "sesja", "2026-12-16", "+2.04", "+5.10", "-3.06"}));
  EXPECT_EQ(rowOf(run.output, {"5", "sesji"}),
            (Row{"5", "sesji", "2026-12-10", "+8.70", "-0.96", "+9.66"}));
  EXPECT_EQ(rowOf(run.output, {"20", "sesji"}), (Row{"20", "sesji", "-", "-", "-", "-"}));
  EXPECT_EQ(rowOf(run.output, {"60", "sesji"}), (Row{"60", "sesji", "-", "-", "-", "-"}));
  EXPECT_EQ(rowOf(run.output, {"cale", "okno"}),
            (Row{"cale", "okno", "2026-12-09", "+13.64", "+0.98", "+12.66"}));
  // The portfolio's deepest fall is 2300 to 1950, deeper than 2600 to 2450; WIG's is 1050 to
  // 980, deeper than 1040 to 990. Best and worst sessions count from the start only.
  EXPECT_EQ(rowOf(run.output, {"Najwiekszy"}),
            (Row{"Najwiekszy", "spadek", "od", "szczytu", "-15.22", "2026-12-10", "->",
                 "2026-12-11", "-6.67", "2026-12-15", "->", "2026-12-16"}));
  EXPECT_EQ(rowOf(run.output, {"Najlepsza"}),
            (Row{"Najlepsza", "sesja", "+15.56", "2026-12-15", "+5.10", "2026-12-17"}));
  EXPECT_EQ(rowOf(run.output, {"Najgorsza"}),
            (Row{"Najgorsza", "sesja", "-15.22", "2026-12-11", "-6.67", "2026-12-16"}));
}

TEST_F(History, TheLastSessionAgreesWithValueAndTheWigWithShow) {
  RunResult history = moxdb({"history"});
  RunResult value = moxdb({"value"});
  RunResult show = moxdb({"show", "--color=never"});
  ASSERT_EQ(history.status, 0) << history.errors;
  ASSERT_EQ(value.status, 0) << value.errors;
  ASSERT_EQ(show.status, 0) << show.errors;
  const std::vector<std::string> last = rowOf(history.output, {"2026-12-17"});
  const std::vector<std::string> total = rowOf(value.output, {"Razem"});
  const std::vector<std::string> wig = rowOf(show.output, {"WIG"});
  ASSERT_GE(last.size(), 6u) << history.output;
  ASSERT_GE(total.size(), 3u) << value.output;
  ASSERT_GE(wig.size(), 6u) << show.output;
  // Value, change and per cent; then the WIG close and its per cent.
  EXPECT_EQ((std::vector<std::string>{last[1], last[2], last[3]}),
            (std::vector<std::string>{total[1], total[2], total[3]}));
  EXPECT_EQ((std::vector<std::string>{last[4], last[5]}),
            (std::vector<std::string>{wig[3], wig[5]}));
}

TEST_F(History, CsvIsThePerSessionSeries) {
  RunResult run = moxdb({"history", "--format", "csv"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::vector<std::string> rows = lines(run.output);
  ASSERT_EQ(rows.size(), 10u) << run.output;
  EXPECT_EQ(rows[0], "date,value,change,change_percent,wig,wig_change_percent,estimated");
  EXPECT_EQ(rows[1], "2026-12-07,1000.00,,,1000.00,,BETA brak kursu");
  EXPECT_EQ(rows[3], "2026-12-09,2200.00,,,1020.00,0.99,");
  EXPECT_EQ(rows[4], "2026-12-10,2300.00,100.00,4.55,1040.00,1.96,ALFA z 2026-12-09");
  EXPECT_EQ(rows[5], "2026-12-11,1950.00,-350.00,-15.22,990.00,-4.81,");
}

// A suspended share: SUSP's closes stop after 2026-11-05, 25 sessions before the newest, and
// every view values it at that last close, dated, in its total: value and the report's table
// at the newest session, history at every session, the chart's scale and the report's chart.
TEST(OneValuation, ASuspendedShareCountsAtItsLastCloseInEveryView) {
  TempDir dir;
  std::string text = "company 101 code ALFA\ncompany 102 code SUSP\n";
  std::vector<std::string> expected;  // history's value at each session
  for (int row = 0; row < 30; ++row) {
    text += stringFormat("session %d label \"2026-11-%02d\" wig 1000\n", row + 1, row + 1);
    text += stringFormat("quote ALFA %d - 0 1\nquote SUSP %d - 0 %d\n", 10 + row, row < 5 ? 50 : 0,
                         row < 5 ? 1 : 0);
    expected.push_back(stringFormat("%d.00", 100 * (10 + row) + 20 * 50));
  }
  buildDatabase(dir, text);
  dir.write("MERKASTO.PFL", "ALFA 100\r\nSUSP 20\r\n");

  RunResult value = runMoxdb(dir, {"value"}, apart());
  ASSERT_EQ(value.status, 0) << value.errors;
  EXPECT_EQ(value.errors, "");
  EXPECT_EQ(rowOf(value.output, {"SUSP"}),
            (std::vector<std::string>{"SUSP", "20", "50.00", "1000.00", "+0.00", "+0.00", "20.41",
                                      "kurs", "z", "2026-11-05"}))
      << value.output;
  EXPECT_EQ(rowOf(value.output, {"Razem"})[1], expected.back()) << value.output;

  RunResult history = runMoxdb(dir, {"history", "--format", "csv"}, apart());
  ASSERT_EQ(history.status, 0) << history.errors;
  const std::vector<std::string> rows = lines(history.output);
  ASSERT_EQ(rows.size(), 31u) << history.output;
  for (size_t row = 0; row < expected.size(); ++row) {
    SCOPED_TRACE(rows[row + 1]);
    const std::string& line = rows[row + 1];
    const size_t comma = line.find(',');
    EXPECT_EQ(line.substr(comma + 1, line.find(',', comma + 1) - comma - 1), expected[row]);
  }
  EXPECT_EQ(rows[30], "2026-11-30,4900.00,100.00,2.08,1000.00,0.00,SUSP z 2026-11-05");

  // The line rises to its newest session, so the scale's top is that session's value.
  RunResult chart = runMoxdb(dir, {"chart", "--portfolio", "--width", "60"}, {"LC_ALL=C"});
  ASSERT_EQ(chart.status, 0) << chart.output;
  EXPECT_EQ(chart.output.rfind(expected.back() + " +", 0), 0u) << chart.output;

  RunResult report = runMoxdb(dir, {"report"}, apart());
  ASSERT_EQ(report.status, 0) << report.errors;
  const std::string page = dir.read("merkasto.html");
  EXPECT_NE(page.find("<td>Razem</td><td class=\"n\"></td><td class=\"n\"></td><td "
                      "class=\"n\">4900.00</td>"),
            std::string::npos);
  EXPECT_NE(page.find("do 4900.00 zł (2026-11-30)"), std::string::npos);
  EXPECT_NE(page.find("kurs z 2026-11-05"), std::string::npos);

  // The program's choice 5 takes the newest session's price alone, as the README warns: SUSP
  // counts 0 there, so its total is ALFA's 3900 where moxdb's views say 4900.00.
  RunResult program = runIn(dir, "5");
  EXPECT_NE(program.output.find("wynosi  3900.0 tys."), std::string::npos) << program.output;
}

// A long portfolio on a full window: the views keep its lines and a fixed record per session,
// not every line's valuation at every session (some 24 KB a line, 240 MB for these 10 000).
TEST(PortfolioMemory, TenThousandLinesOnThreeHundredSessionsStayUnderTwentyMegabytes) {
  SKIP_ON_WINDOWS("the peak is measured by /usr/bin/time of a POSIX system");
  if (!haveCommand("/usr/bin/time")) GTEST_SKIP() << "no /usr/bin/time";
  if (UNDER_ASAN) GTEST_SKIP() << "the sanitizers' shadow memory is no measure of the program's";
  TempDir dir;
  buildFullDatabase(dir);
  std::string portfolio;
  for (int line = 0; line < 10000; ++line)
    portfolio += stringFormat("K%02d %d\r\n", line % MAX_COMPANIES, 1 + line % 997);
  dir.write("MERKASTO.PFL", portfolio);

  for (const std::string command :
       {"value", "history", "history --format csv", "chart --portfolio --svg p.svg", "report"}) {
    SCOPED_TRACE(command);
    std::string errors;
    const long kilobytes = moxdbPeakKilobytes(dir, command, errors);
    ASSERT_GT(kilobytes, 0) << errors;
    EXPECT_LT(kilobytes, 20 * 1024) << command;
  }
}

TEST_F(History, BadCallsAndAPortfolioThatNeverHasEveryClose) {
  struct Case {
    std::vector<std::string> arguments;
    std::string portfolio;
    int status;
    std::string error;                // on standard error
    std::vector<std::string> output;  // a row of standard output, by its first fields
  };
  const Case cases[] = {
      {{"history", "--format", "xml"}, "ALFA 1\n", 2, "--format", {}},
      {{"history", "A.PFL", "B.PFL"}, "ALFA 1\n", 2, "za duzo argumentow", {}},
      {{"history", "NONE.PFL"}, "ALFA 1\n", 1, "nie moge odczytac pliku NONE.PFL", {}},
      // An unknown code is named and the rest still valued: ALFA alone starts at once.
      {{"history"},
       "ALFA 1\nBRAK 5\n",
       1,
       "MERKASTO.PFL:2: spolka BRAK nie znajduje sie w bazie",
       {"cale", "okno", "2026-12-07", "+30.00", "+3.00", "+27.00"}},
      // A holding never quoted in the window is outside every total, said once as value says
      // it, and keeps no session from being compared: ALFA's returns stand alone.
      {{"history"},
       "ALFA 1\nGAMMA 5\n",
       0,
       "MERKASTO.PFL:2: spolka GAMMA nie ma kursu do sesji 2026-12-17; pominieta w sumie",
       {"cale", "okno", "2026-12-07", "+30.00", "+3.00", "+27.00"}},
      {{"history"},
       "ALFA 1\nGAMMA 5\n",
       0,
       "nie ma kursu do sesji 2026-12-17",
       {"2026-12-17", "13.00", "+0.00", "+0.00", "1030.00", "+5.10"}},
      {{"chart", "--portfolio", "--svg", "p.svg"},
       "ALFA 1\nGAMMA 5\n",
       0,
       "spolka GAMMA nie ma kursu do sesji 2026-12-17",
       {}},
      {{"chart", "--portfolio"}, "GAMMA 5\n", 1, "portfel nie ma wartosci", {}},
      {{"chart", "--portfolio"}, "", 1, "MERKASTO.PFL: brak akcji w portfelu", {}},
      // Nothing held: worth 0 throughout, so no per cent and no fall either.
      {{"history"},
       "",
       0,
       "",
       {"Najwiekszy", "spadek", "od", "szczytu", "-", "-", "-6.67", "2026-12-15", "->",
        "2026-12-16"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.portfolio + " " + c.error);
    dir_.write("MERKASTO.PFL", c.portfolio);
    RunResult run = moxdb(c.arguments);
    EXPECT_EQ(run.status, c.status);
    if (c.error.empty()) {
      EXPECT_EQ(run.errors, "");
    } else {
      EXPECT_NE(run.errors.find(c.error), std::string::npos) << run.errors;
    }
    if (c.output.empty()) {
      EXPECT_EQ(run.output, "");
    } else {
      EXPECT_EQ(rowOf(run.output, {c.output[0], c.output[1]}), c.output) << run.output;
    }
  }
}

// The report draws the same portfolio against WIG when a holding is never quoted, and keeps the
// holding's one line of advice under its table.
TEST_F(History, TheReportDrawsAPortfolioWithAHoldingNeverQuoted) {
  dir_.write("MERKASTO.PFL", "ALFA 1\nGAMMA 5\n");
  RunResult run = moxdb({"report"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string page = dir_.read("merkasto.html");
  const size_t against = page.find("id=\"na-tle-wig\"");
  ASSERT_NE(against, std::string::npos);
  EXPECT_EQ(page.find("brak wykresu"), std::string::npos);
  EXPECT_NE(page.find("<svg", against), std::string::npos);
  EXPECT_NE(page.find("spolka GAMMA nie ma kursu do sesji 2026-12-17"), std::string::npos);
}

// The same figures the commands print come from the pure functions, which the report also
// calls; the chart's line is the value in zl from the start, and WIG is rebased to it there.
TEST_F(History, ThePortfolioLineStartsWhereTheReturnsDoAndWigIsRebasedThere) {
  static QuoteDatabase db;
  std::string problem;
  ASSERT_TRUE(loadQuotes(dir_.path() + "/MOX.DAT", db, problem)) << problem;
  std::vector<Holding> holdings;
  std::vector<PortfolioProblem> problems;
  ASSERT_TRUE(readPortfolio(dir_.path() + "/MERKASTO.PFL", db, holdings, problems, problem));
  EXPECT_TRUE(problems.empty());
  const PortfolioHistory history = portfolioHistory(holdings, db);
  ASSERT_EQ(history.start, 2);
  const ChartSeries line = portfolioLine(history, 0, "Portfel");
  ASSERT_EQ(line.values.size(), 9u);
  EXPECT_TRUE(std::isnan(line.values[1]));
  EXPECT_DOUBLE_EQ(line.values[2], 2200.0);
  EXPECT_DOUBLE_EQ(line.values[8], 2500.0);
  ChartSeries wig{"WIG", {}};
  for (int row = 0; row < db.sessionCount; ++row) wig.values.push_back(wigAt(db, row));
  const std::vector<ChartSeries> drawn = chartLines({line}, wig);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1].label, "WIG (w skali Portfel)");
  EXPECT_DOUBLE_EQ(drawn[1].values[2], 2200.0);
  EXPECT_DOUBLE_EQ(drawn[1].values[8], 2200.0 * 1030 / 1020);

  RunResult svg = moxdb({"chart", "--portfolio", "--svg", "p.svg"});
  ASSERT_EQ(svg.status, 0) << svg.errors;
  EXPECT_EQ(svg.output, "");
  const std::string picture = dir_.read("p.svg");
  EXPECT_NE(picture.find(">Portfel MERKASTO.PFL</text>"), std::string::npos) << picture;
  EXPECT_NE(picture.find(">WIG (w skali Portfel)</text>"), std::string::npos) << picture;
  // The chart starts at the start, so neither line has a gap: one polyline each.
  EXPECT_NE(picture.find(">2026-12-09</text>"), std::string::npos) << picture;
  EXPECT_EQ(picture.find(">2026-12-07</text>"), std::string::npos) << picture;
  size_t polylines = 0;
  for (size_t at = picture.find("<polyline"); at != std::string::npos;
       at = picture.find("<polyline", at + 1))
    ++polylines;
  EXPECT_EQ(polylines, 2u) << picture;

  RunResult text =
      runMoxdb(dir_, {"chart", "--portfolio", "--width", "60", "MERKASTO.PFL"}, {"LC_ALL=C"});
  ASSERT_EQ(text.status, 0) << text.output;
  // The scale runs from the lowest value from the start on to the highest.
  EXPECT_EQ(text.output.rfind("2600.00 +", 0), 0u) << text.output;
  EXPECT_NE(text.output.find("\n1950.00 +"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("Portfel"), std::string::npos) << text.output;

  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  };
  const Case refused[] = {
      {{"chart", "--portfolio", "A.PFL", "ALFA"}, 2, "z --portfolio tylko jeden PORTFEL"},
      {{"chart", "--portfolio", "NONE.PFL"}, 1, "nie moge odczytac pliku NONE.PFL"},
  };
  for (const Case& c : refused) {
    RunResult run = moxdb(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  }
}

}  // namespace
