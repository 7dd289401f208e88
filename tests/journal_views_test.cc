// history, chart --portfolio and the report with a journal beside the database: each session
// values the holdings the journal gives on that day, the returns are its time-weighted ones, and
// every view shows the same figures as moxdb journal and moxdb returns at every session. Which
// holdings a view takes when a portfolio is typed too, and the bounds on a long journal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "tools/moxdb/common/messages.h"

namespace {

// ALFA is held from before the window; BETA is bought inside it (2026-01-06) and suspended on
// 2026-01-07 and 2026-01-08, valued at its close of 2026-01-06; ALFA pays a dividend and 40 of
// its shares are sold. Worked out by hand:
//
//   session     ALFA  BETA  value    flows               r = (V + S + D) / (V_prev + B)
//   2026-01-05  10    20    1000.00                      -
//   2026-01-06  11    22    2200.00  B 50 x 21 + 4       2200 / 2054        +7.11 %
//   2026-01-07  12    (22)  2300.00  D 30.00             2330 / 2200        +5.91 %
//   2026-01-08  12.5  (22)  1850.00  S 40 x 12.5 - 3     (1850 + 497) / 2300 +2.04 %
//   2026-01-09  13    25    2030.00                      2030 / 1850        +9.73 %
//
// Chained from the first session: +7.11, +13.44, +15.76, +27.02 %; WIG +1.00, +2.00, +3.00,
// +5.00 %.
const char* const SESSIONS[] = {
    "session 1 label \"2026-01-05\" wig 1000\nquote ALFA 10 - 0 1\nquote BETA 20 - 0 1\n",
    "session 2 label \"2026-01-06\" wig 1010\nquote ALFA 11 - 0 1\nquote BETA 22 - 0 1\n",
    "session 3 label \"2026-01-07\" wig 1020\nquote ALFA 12 - 0 1\nquote BETA 0 - 0 0\n",
    "session 4 label \"2026-01-08\" wig 1030\nquote ALFA 12.5 - 0 1\nquote BETA 0 - 0 0\n",
    "session 5 label \"2026-01-09\" wig 1050\nquote ALFA 13 - 0 1\nquote BETA 25 - 0 1\n",
};
const char* const JOURNAL =
    "Data,Rodzaj,Kod,Liczba,Cena,Prowizja,Kwota,Uwagi\n"
    "2025-12-20,kupno,ALFA,100,9,5,,\n"
    "2026-01-06,kupno,BETA,50,21,4,,\n"
    "2026-01-07,dywidenda,ALFA,,,,30,\n"
    "2026-01-08,sprzedaz,ALFA,40,12.5,3,,\n";

struct Session {
  const char* date;
  const char* value;
  const char* twr;     // chained from the first session
  const char* wig;     // WIG's change from the first session
  const char* change;  // the session's own time-weighted return
};
const Session EXPECTED[] = {
    {"2026-01-05", "1000.00", "", "", ""},
    {"2026-01-06", "2200.00", "+7.11", "+1.00", "7.11"},
    {"2026-01-07", "2300.00", "+13.44", "+2.00", "5.91"},
    {"2026-01-08", "1850.00", "+15.76", "+3.00", "2.04"},
    {"2026-01-09", "2030.00", "+27.02", "+5.00", "9.73"},
};

RunOptions apart() {
  RunOptions options;
  options.errors = ErrorOutput::apart;
  return options;
}

// The database of the first `count` sessions, with the journal as it stood on the last of them
// beside it.
void lay(const TempDir& dir, size_t count) {
  std::string text = "company 101 code ALFA name Alfa\ncompany 102 code BETA name Beta\n";
  for (size_t i = 0; i < count; ++i) text += SESSIONS[i];
  std::remove((dir.path() + "/MOX.DAT").c_str());
  buildDatabase(dir, text);
  const std::string last = std::string(SESSIONS[count - 1]).substr(17, 10);
  std::string journal;
  for (const std::string& line : lines(JOURNAL))
    if (journal.empty() || line.substr(0, 10) <= last) journal += line + "\n";
  dir.write("transakcje.csv", journal);
}

// The fields of the first line that starts with `label` (words of it), after the label.
std::vector<std::string> after(const std::string& text, const std::string& label) {
  for (const std::string& line : lines(text)) {
    const std::string plain = line.substr(std::min(line.size(), line.find_first_not_of(' ')));
    if (plain.rfind(label, 0) == 0) return fields(plain.substr(label.size()));
  }
  return {};
}

// The page's text with its tags as blanks and its blanks folded.
std::string pageText(const std::string& page) {
  std::string text;
  bool inTag = false;
  for (char c : page) {
    if (c == '<' || c == '>') inTag = c == '<';
    const bool blank = inTag || c == '<' || c == '>' || c == ' ' || c == '\n';
    if (!blank)
      text += c;
    else if (!text.empty() && text.back() != ' ')
      text += ' ';
  }
  return text;
}

TEST(JournalViews, EverySessionAgreesWithJournalAndReturnsInHistoryChartAndTheReport) {
  TempDir dir;
  lay(dir, std::size(SESSIONS));
  RunResult csv = runMoxdb(dir, {"history", "--format", "csv"}, apart());
  ASSERT_EQ(csv.status, 0) << csv.errors;
  EXPECT_EQ(csv.errors, "");
  const std::vector<std::string> rows = lines(csv.output);
  ASSERT_EQ(rows.size(), std::size(EXPECTED) + 1) << csv.output;
  EXPECT_EQ(rows[0], "date,value,change,twr_percent,wig,wig_change_percent,estimated");
  EXPECT_EQ(rows[3], "2026-01-07,2300.00,100.00,5.91,1020.00,0.99,BETA z 2026-01-06");

  for (size_t count = 1; count <= std::size(SESSIONS); ++count) {
    const Session& at = EXPECTED[count - 1];
    SCOPED_TRACE(at.date);
    lay(dir, count);
    EXPECT_EQ(rows[count].substr(0, rows[count].find(",", 11) + 1),
              std::string(at.date) + "," + at.value + ",");
    EXPECT_NE(rows[count].find(std::string(",") + at.change + ","), std::string::npos);

    // moxdb journal's total at the newest session is history's value there.
    RunResult journal = runMoxdb(dir, {"journal"}, apart());
    ASSERT_EQ(journal.status, 0) << journal.errors;
    const std::vector<std::string> total = after(journal.output, "Razem");
    ASSERT_GE(total.size(), 2u) << journal.output;
    EXPECT_EQ(total[1], at.value) << journal.output;

    RunResult history = runMoxdb(dir, {"history"}, apart());
    ASSERT_EQ(history.status, 0) << history.errors;
    EXPECT_EQ(history.output.rfind("Portfel wedlug dziennika transakcje.csv, baza MOX.DAT", 0), 0u)
        << history.output;
    EXPECT_EQ(after(history.output, at.date)[0], at.value) << history.output;

    RunResult report = runMoxdb(dir, {"report"}, apart());
    ASSERT_EQ(report.status, 0) << report.errors;
    const std::string page = pageText(dir.read("merkasto.html"));
    EXPECT_NE(page.find(std::string("do ") + at.value + " zł (" + at.date + ")"), std::string::npos)
        << page;
    EXPECT_NE(page.find("Razem " + total[0] + " " + total[1]), std::string::npos) << page;

    // The scale of the value's chart runs from the lowest value to the highest of those
    // sessions (one session alone is drawn in a band around its value); that of the returns'
    // from 100 up to 100 x (1 + TWR), as every session's return is a rise.
    std::vector<double> values;
    for (size_t i = 0; i < count; ++i) values.push_back(std::stod(EXPECTED[i].value));
    RunResult chart = runMoxdb(dir, {"chart", "--portfolio", "--value", "--ascii", "--width", "60"},
                               {"LC_ALL=C"});
    ASSERT_EQ(chart.status, 0) << chart.output;
    RunResult growth =
        runMoxdb(dir, {"chart", "--portfolio", "--ascii", "--width", "60"}, {"LC_ALL=C"});
    ASSERT_EQ(growth.status, 0) << growth.output;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    if (count > 1) {
      EXPECT_EQ(chart.output.rfind(stringFormat("%.2f +", *high), 0), 0u) << chart.output;
      EXPECT_NE(chart.output.find(stringFormat("\n%.2f +", *low)), std::string::npos)
          << chart.output;
      EXPECT_EQ(growth.output.rfind(stringFormat("%.2f +", 100 + std::stod(at.twr)), 0), 0u)
          << growth.output;
      EXPECT_NE(growth.output.find("\n100.00 +"), std::string::npos) << growth.output;
    }
    if (count == 1) continue;  // returns need two sessions

    RunResult returns = runMoxdb(dir, {"returns", "--format", "csv"}, apart());
    ASSERT_EQ(returns.status, 0) << returns.errors;
    const std::string twr = std::string(at.twr).substr(1), wig = std::string(at.wig).substr(1);
    EXPECT_EQ(lines(returns.output)[1],
              std::string("window,2026-01-05,") + at.date + "," + twr + ",-," + wig)
        << returns.output;
    EXPECT_EQ(after(history.output, "cale okno"),
              (std::vector<std::string>{"2026-01-05", at.twr, at.wig,
                                        stringFormat("%+.2f", std::stod(twr) - std::stod(wig))}))
        << history.output;
    // The page's own table of history's returns, and its journal section's returns table.
    EXPECT_NE(page.find(std::string("całe okno 2026-01-05 ") + at.twr + " " + at.wig),
              std::string::npos)
        << page;
    EXPECT_NE(page.find(std::string("okno 2026-01-05 ") + at.date + " " + at.twr),
              std::string::npos)
        << page;
  }
}

TEST(JournalViews, ATypedPortfolioWinsThenTheJournalThenMerkastoPfl) {
  TempDir dir;
  lay(dir, std::size(SESSIONS));
  dir.write("MERKASTO.PFL", "ALFA 10\r\n");
  dir.write("inne.csv", "Data,Rodzaj,Kod,Liczba,Cena\n2026-01-05,kupno,BETA,2,20\n");
  dir.write("pusty.csv", "Data,Rodzaj,Kod,Liczba,Cena\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string heading;  // the start of standard output, or of standard error
  };
  const Case cases[] = {
      {{"history"}, 0, "Portfel wedlug dziennika transakcje.csv, baza MOX.DAT:"},
      {{"history", "MERKASTO.PFL"}, 0, "Portfel MERKASTO.PFL, baza MOX.DAT: akcje posiadane dzis"},
      {{"history", "--journal", "inne.csv"}, 0, "Portfel wedlug dziennika inne.csv,"},
      {{"history", "--journal", "brak.csv"}, 1, "moxdb: nie moge odczytac pliku brak.csv"},
      {{"history", "MERKASTO.PFL", "--journal", "inne.csv"},
       2,
       "moxdb history: PORTFEL albo --journal, nie oba"},
      {{"chart", "--portfolio", "MERKASTO.PFL", "--journal", "inne.csv"},
       2,
       "moxdb chart: PORTFEL albo --journal, nie oba"},
      {{"chart", "--portfolio", "--journal", "pusty.csv"},
       1,
       "moxdb: pusty.csv: akcje z dziennika nie maja wartosci w pokazanych sesjach"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    RunResult run = runMoxdb(dir, c.arguments, apart());
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_EQ((c.status == 0 ? run.output : run.errors).rfind(c.heading, 0), 0u)
        << run.output << run.errors;
  }
  // The other journal: 2 BETA at 20.00 on the first session, 2 x 25 on the last.
  EXPECT_EQ(after(runMoxdb(dir, {"history", "--journal", "inne.csv"}).output, "2026-01-09")[0],
            "50.00");

  RunResult svg = runMoxdb(dir, {"chart", "--portfolio", "--svg", "p.svg"}, apart());
  ASSERT_EQ(svg.status, 0) << svg.errors;
  EXPECT_NE(
      dir.read("p.svg").find(">Portfel wedlug dziennika transakcje.csv, wzrost 100 wg TWR</text>"),
      std::string::npos);

  // The report with both: the portfolio file valued as value does, the journal in its section.
  ASSERT_EQ(runMoxdb(dir, {"report", "MERKASTO.PFL", "--journal", "inne.csv"}).status, 0);
  std::string page = pageText(dir.read("merkasto.html"));
  EXPECT_NE(page.find("Portfel MERKASTO.PFL wyceniony kursami sesji 2026-01-09"), std::string::npos)
      << page;
  EXPECT_NE(page.find("Z dziennika inne.csv."), std::string::npos) << page;
  ASSERT_EQ(runMoxdb(dir, {"report"}).status, 0);
  page = pageText(dir.read("merkasto.html"));
  EXPECT_NE(page.find("Portfel według dziennika transakcje.csv wyceniony kursami sesji 2026-01-09, "
                      "zyski i dywidendy roku 2026 Kod L. akcji Śr. koszt Koszt Wartość"),
            std::string::npos)
      << page;
  // The chart of the returns, its title in Polish letters, and the value's chart apart.
  for (const char* said :
       {"Portfel według dziennika transakcje.csv na tle WIG", "Portfel (TWR, od 100)",
        "WIG (od 100)", "Wartość portfela według dziennika transakcje.csv (zł)"})
    EXPECT_NE(page.find(said), std::string::npos) << said;
  EXPECT_NE(page.find("Wykres wartości portfela według dziennika transakcje.csv"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("MERKASTO.PFL"), std::string::npos) << page;
}

// A journal bought into over a long window: nothing is held before its first line, so the
// value's chart starts at the first session with a value, where WIG is rebased; the returns'
// chart starts with the window, where both grow from 100.
TEST(JournalViews, TheValuesChartStartsWhereTheJournalFirstHoldsSomething) {
  TempDir dir;
  lay(dir, std::size(SESSIONS));
  dir.write("transakcje.csv", "Data,Rodzaj,Kod,Liczba,Cena\n2026-01-07,kupno,ALFA,10,12\n");
  RunResult svg = runMoxdb(dir, {"chart", "--portfolio", "--value", "--svg", "p.svg"}, apart());
  ASSERT_EQ(svg.status, 0) << svg.errors;
  const std::string picture = dir.read("p.svg");
  EXPECT_NE(picture.find(">2026-01-07</text>"), std::string::npos) << picture;
  EXPECT_EQ(picture.find(">2026-01-06</text>"), std::string::npos) << picture;
  ASSERT_EQ(runMoxdb(dir, {"chart", "--portfolio", "--svg", "p.svg"}, apart()).status, 0);
  EXPECT_NE(dir.read("p.svg").find(">2026-01-05</text>"), std::string::npos) << dir.read("p.svg");
  // The returns still count from the window's first session: nothing held is no change.
  RunResult history = runMoxdb(dir, {"history"}, apart());
  EXPECT_EQ(after(history.output, "cale okno"),
            (std::vector<std::string>{"2026-01-05", "+8.33", "+5.00", "+3.33"}))
      << history.output;
  EXPECT_EQ(after(history.output, "2026-01-06"),
            (std::vector<std::string>{"0.00", "+0.00", "-", "1010.00", "+1.00"}))
      << history.output;
}

// A buy and a split typed after the newest session, before its quotes are imported: no figure
// at a session takes them, every journal view names them once, and the portfolio file written
// holds them, as it is what is held now.
TEST(JournalViews, LinesAfterTheNewestSessionWaitForItsQuotesInEveryView) {
  TempDir dir;
  lay(dir, std::size(SESSIONS));
  dir.write("transakcje.csv", std::string(JOURNAL) +
                                  "2026-01-12,kupno,ALFA,10,13,2,,\n"
                                  "2026-01-13,kupno,BETA,4,25,,,\n"
                                  "2026-01-14,podzial,ALFA,2,,,,\n");
  const std::string note =
      "moxdb: uwaga: Wiersze dziennika po ostatniej sesji bazy (2026-01-09): 3, od 2026-01-12: "
      "ALFA, BETA; nie wchodza do wyceny\n";
  const std::vector<std::vector<std::string>> views = {
      {"journal"}, {"returns"}, {"history"}, {"chart", "--portfolio", "--ascii"}, {"report"}};
  for (const auto& arguments : views) {
    SCOPED_TRACE(arguments[0]);
    RunResult run = runMoxdb(dir, arguments, apart());
    EXPECT_EQ(run.status, 0) << run.errors;
    const size_t at = run.errors.find(note);
    EXPECT_NE(at, std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("Wiersze dziennika", at + note.size()), std::string::npos)
        << run.errors;
  }
  // 60 ALFA at 13.00 and 50 BETA at 25.00, as at the last session before the lines: 2030.00,
  // and ALFA's count not doubled by a split the prices cannot show yet.
  RunResult journal = runMoxdb(dir, {"journal"}, apart());
  EXPECT_EQ(after(journal.output, "ALFA")[0], "60") << journal.output;
  EXPECT_EQ(after(journal.output, "Razem")[1], "2030.00") << journal.output;
  EXPECT_EQ(after(runMoxdb(dir, {"history"}, apart()).output, "2026-01-09")[0], "2030.00");
  EXPECT_EQ(lines(runMoxdb(dir, {"returns", "--format", "csv"}, apart()).output)[1],
            "window,2026-01-05,2026-01-09,27.02,-,5.00");
  ASSERT_EQ(runMoxdb(dir, {"report"}, apart()).status, 0);
  const std::string page = pageText(dir.read("merkasto.html"));
  // Cost: 60 of the 100 ALFA bought for 905.00 take 543.00, BETA's lot 1054.00.
  EXPECT_NE(page.find("Razem 1597.00 2030.00"), std::string::npos) << page;
  EXPECT_NE(page.find("Wiersze dziennika po ostatniej sesji bazy (2026-01-09): 3, od 2026-01-12: "
                      "ALFA, BETA; nie wchodzą do wyceny"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("2026-01-12"), page.find("2026-01-12: ALFA")) << page;

  // Now: 60 + 10 = 70 ALFA split to 140, and 54 BETA.
  RunResult written = runMoxdb(dir, {"journal", "--write-pfl"}, apart());
  ASSERT_EQ(written.status, 0) << written.errors;
  EXPECT_NE(written.output.find("Akcje po wszystkich wierszach dziennika, takze tych po ostatniej "
                                "sesji bazy (2026-01-09)"),
            std::string::npos)
      << written.output;
  const std::vector<std::string> held = lines(dir.read("MERKASTO.PFL"));
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(fields(held[0])[0] + " " + fields(held[0])[1], "ALFA 140");
  EXPECT_EQ(fields(held[1])[0] + " " + fields(held[1])[1], "BETA 54");
}

// 10 000 journal lines over 25 companies and 300 dated sessions: the views walk the journal
// session by session, keeping one ledger and a fixed record a session.
TEST(JournalMemory, TenThousandLinesOnAFullDatabaseStayUnderTwentyMegabytes) {
  SKIP_ON_WINDOWS("the peak is measured by /usr/bin/time of a POSIX system");
  if (!haveCommand("/usr/bin/time")) GTEST_SKIP() << "no /usr/bin/time";
  if (UNDER_ASAN) GTEST_SKIP() << "the sanitizers' shadow memory is no measure of the program's";
  TempDir dir;
  const std::vector<std::string> dates = buildFullDatabase(dir);
  // Each company bought 10 and, a round later, sold 5, so that every sale finds its shares.
  std::string journal = "Data,Rodzaj,Kod,Liczba,Cena,Prowizja\n";
  for (int line = 0; line < 10000; ++line) {
    const int c = line % MAX_COMPANIES;
    const bool buy = (line / MAX_COMPANIES) % 2 == 0;
    journal += stringFormat("%s,%s,K%02d,%d,%d.50,1\n",
                            dates[static_cast<size_t>(line * MAX_SESSIONS / 10000)].c_str(),
                            buy ? "kupno" : "sprzedaz", c, buy ? 10 : 5, 10 + c);
  }
  dir.write("transakcje.csv", journal);

  for (const std::string command :
       {"history", "history --format csv", "chart --portfolio --svg p.svg", "report"}) {
    SCOPED_TRACE(command);
    std::string errors;
    const long kilobytes = moxdbPeakKilobytes(dir, command, errors);
    ASSERT_GT(kilobytes, 0) << errors;
    EXPECT_LT(kilobytes, 20 * 1024) << command;
  }
}

}  // namespace
