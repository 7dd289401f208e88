// The journal's commands run as a user runs them, in a folder with MOX.DAT and transakcje.csv:
// gains, journal (and the portfolio file it writes, valued by the program itself), returns, the
// report's journal section, the beancount export checked by the real bean-check and bean-query,
// and the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// ALFA falls by half at 2026-02-02 as a 2:1 split recorded in the journal leaves it when the
// prices were never adjusted; BETA is not quoted at the newest session.
const char* const DATABASE_TEXT = R"(
company 101 code ALFA name Alfa
company 102 code BETA name Beta
session 1 label "2025-12-30" wig 1000
quote ALFA 30 - 0 1
quote BETA 10 - 0 1
session 2 label "2026-01-30" wig 1010
quote ALFA 33 - 0 1
quote BETA 11 - 0 1
session 3 label "2026-02-02" wig 1030
quote ALFA 16.5 - 0 1
quote BETA 12 - 0 1
session 4 label "2026-03-02" wig 1050
quote ALFA 20 - 0 1
quote BETA 0 - 0 0
)";

// The form a Polish spreadsheet saves: semicolons, decimal commas, CP1250 (sprzeda\xBF,
// podzia\xB3), CR LF. ALFA: 3 x 33 + 1 = 100.00 in 2025, 5 x 33.50 + 2 = 169.50 in 2026; the
// split makes 6 and 10; 7 sold take the first lot (100.00) and 1/10 of the second (16.95).
const char* const JOURNAL =
    "Data;Rodzaj;Kod;Liczba;Cena;Prowizja;Kwota;Uwagi\r\n"
    "2025-11-05;kupno;ALFA;3;33;1,00;;\r\n"
    "2025-12-01;kupno;BETA;100;9,5;3,50;;\r\n"
    "2025-12-15;sprzeda\xBF;BETA;40;11;2;;pierwsza\r\n"
    "05.01.2026;kupno;ALFA;5;33,5;2;;\r\n"
    "2026-02-02;podzia\xB3;ALFA;2;;;;\r\n"
    "2026-03-02;sprzeda\xBF;ALFA;7;20;1;;\r\n"
    "2026-03-02;dywidenda;BETA;;;;12,40;\r\n";

RunOptions apart() {
  RunOptions options;
  options.errors = ErrorOutput::apart;
  return options;
}

class JournalCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    buildDatabase(dir_, DATABASE_TEXT);
    dir_.write("transakcje.csv", JOURNAL);
  }
  RunResult moxdb(const std::vector<std::string>& arguments) {
    return runMoxdb(dir_, arguments, apart());
  }
  // The line that starts with `label`, its words after it.
  static std::vector<std::string> after(const std::string& text, const std::string& label) {
    for (const std::string& line : lines(text))
      if (line.rfind(label, 0) == 0) return fields(line.substr(label.size()));
    return {};
  }
  TempDir dir_;
};

TEST_F(JournalCommands, GainsOfEachYearForTheTaxReturn) {
  // 2026 is the newest session's year. 140.00 - 1.00 - 116.95 = 22.05: base 22, tax 4.18 -> 4.
  RunResult run = moxdb({"gains"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(
      after(run.output, "2026-03-02"),
      (std::vector<std::string>{"2026-03-04", "ALFA", "7", "140.00", "116.95", "1.00", "+22.05"}));
  const std::map<std::string, std::string> amounts = {{"Przychod", "140.00"},
                                                      {"Koszty uzyskania przychodu", "117.95"},
                                                      {"Dochod", "22.05"},
                                                      {"Podstawa opodatkowania", "22.00"},
                                                      {"Podatek 19%", "4.00"}};
  for (const auto& [label, amount] : amounts)
    EXPECT_EQ(after(run.output, label), std::vector<std::string>{amount}) << run.output;
  EXPECT_NE(run.output.find("roczne zestawienie od maklera"), std::string::npos);

  // 2025: 40 of 100 BETA take 40% of 953.50 = 381.40; 440 - 2 - 381.40 = 56.60.
  RunResult csv = moxdb({"gains", "--year", "2025", "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.errors;
  EXPECT_EQ(csv.output,
            "date,code,count,proceeds,cost,fees,gain,settled\n"
            "2025-12-15,BETA,40,440.00,381.40,2.00,56.60,2025-12-17\n");

  // A loss year says Strata, and no tax.
  dir_.write("strata.csv",
             "Data,Rodzaj,Kod,Liczba,Cena,Prowizja\n2026-01-05,kupno,ALFA,10,20,1\n"
             "2026-02-01,sprzedaz,ALFA,10,15,1\n");
  RunResult loss = moxdb({"gains", "--journal", "strata.csv"});
  ASSERT_EQ(loss.status, 0) << loss.errors;
  EXPECT_EQ(after(loss.output, "Strata"), std::vector<std::string>{"52.00"}) << loss.output;
  EXPECT_TRUE(after(loss.output, "Dochod").empty());
  EXPECT_TRUE(after(loss.output, "Podatek").empty());
}

TEST_F(JournalCommands, HoldingsWithTheYearsGainsAndDividendsAndTheSplitLeftUnadjusted) {
  RunResult run = moxdb({"journal"});
  ASSERT_EQ(run.status, 0) << run.errors;
  // ALFA: 9 left of the second lot, 169.50 - 16.95 = 152.55, 16.95 a share; at 20.00: 180.00.
  // BETA: 60 shares keep 953.50 - 381.40 = 572.10 (9.54 a share); without a close at the
  // newest session it is valued at 12.00 from 2026-02-02: 720.00.
  EXPECT_EQ(after(run.output, "ALFA"), (std::vector<std::string>{"9", "16.95", "152.55", "180.00",
                                                                 "+27.45", "+22.05", "0.00"}));
  EXPECT_EQ(after(run.output, "BETA"),
            (std::vector<std::string>{"60", "9.54", "572.10", "720.00", "+147.90", "+0.00", "12.40",
                                      "kurs", "z", "2026-02-02"}));
  EXPECT_EQ(after(run.output, "Razem"),
            (std::vector<std::string>{"724.65", "900.00", "+175.35", "+22.05", "12.40"}));
  // 33.00 to 16.50 across the split's day is the split itself, not yet in the prices: every
  // view of the journal's figures says so once, the report on its page too.
  const std::string warning =
      "transakcje.csv:6: kursy ALFA nie sa przeliczone o podzial 2/1 z 2026-02-02 (33.00 na "
      "sesji 2026-01-30, 16.50 na 2026-02-02); przeliczy je moxdb split ALFA 2026-01-30 2/1";
  const std::vector<std::vector<std::string>> views = {
      {"journal"}, {"history"}, {"returns"}, {"chart", "--portfolio", "--ascii"}, {"report"}};
  for (const auto& arguments : views) {
    SCOPED_TRACE(arguments[0]);
    const std::string errors = moxdb(arguments).errors;
    const size_t at = errors.find("moxdb: uwaga: " + warning + "\n");
    EXPECT_NE(at, std::string::npos) << errors;
    EXPECT_EQ(errors.find("kursy ALFA", at + warning.size()), std::string::npos) << errors;
  }
  const std::string page = dir_.read("merkasto.html");
  EXPECT_NE(page.find(warning), std::string::npos);
  EXPECT_EQ(page.find(warning), page.rfind(warning));
  RunResult check = moxdb({"check", "--jumps"});
  EXPECT_EQ(check.status, 0);
  EXPECT_NE(check.output.find("podzial: transakcje.csv:6: kursy ALFA nie sa przeliczone"),
            std::string::npos)
      << check.output;

  // Once the prices are adjusted, none warns.
  ASSERT_EQ(moxdb({"split", "ALFA", "2026-01-30", "2"}).status, 0);
  for (const auto& arguments : views) EXPECT_EQ(moxdb(arguments).errors, "") << arguments[0];
  EXPECT_NE(moxdb({"check", "--jumps"})
                .output.find("podzialy z dziennika transakcje.csv: kursy "
                             "przeliczone"),
            std::string::npos);
}

TEST_F(JournalCommands, ThePortfolioFileItWritesIsValuedByTheProgramAsTheJournalHoldsIt) {
  dir_.write("MERKASTO.PFL", "ALFA 1\r\n");
  RunResult written = moxdb({"journal", "--write-pfl"});
  ASSERT_EQ(written.status, 0) << written.errors;
  EXPECT_EQ(dir_.read("MERKASTO.PFL"), "ALFA 9 16.95\r\nBETA 60 9.54\r\n");
  EXPECT_EQ(dir_.read("MERKASTO.PFL.OLD"), "ALFA 1\r\n");

  // The program values the newest session: ALFA 9 x 20.0; BETA, without a close there, as
  // the program reads a missing one.
  RunResult program = runIn(dir_, "5");
  EXPECT_NE(program.output.find("\r\n ALFA       \t    9 \t      20.0 \t      180.0"),
            std::string::npos)
      << program.output;
  EXPECT_NE(program.output.find("\r\n BETA       \t   60 \t"), std::string::npos);
  RunResult value = moxdb({"value"});
  EXPECT_EQ(after(value.output, "ALFA")[0], "9") << value.output;

  // A count the program would wrap is refused, and nothing is written.
  dir_.write("duzo.csv", "Data,Rodzaj,Kod,Liczba,Cena\n2026-01-05,kupno,ALFA,40000,1\n");
  RunResult refused = moxdb({"journal", "--journal", "duzo.csv", "--write-pfl"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.errors.find("MERKASTO.PFL: 40000 akcji spolki ALFA program nie odczyta"),
            std::string::npos)
      << refused.errors;
  // So is a company the database lacks, at which the program would stop.
  dir_.write("obca.csv", "Data,Rodzaj,Kod,Liczba,Cena\n2026-01-05,kupno,OMEGA,10,1\n");
  refused = moxdb({"journal", "--journal", "obca.csv", "--write-pfl"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.errors.find("MERKASTO.PFL: spolki OMEGA nie ma w bazie"), std::string::npos)
      << refused.errors;
  EXPECT_EQ(dir_.read("MERKASTO.PFL"), "ALFA 9 16.95\r\nBETA 60 9.54\r\n");
}

// A ticker that starts with a digit is held in the journal as the database holds it, but the
// program's portfolio file ends at such a line, so it is not written there.
TEST(JournalCodes, ACodeStartingWithADigitIsHeldButNotWrittenToThePortfolio) {
  TempDir dir;
  buildDatabase(dir,
                "company 101 code 11B name Jedenascie\n"
                "session 1 label 2026-01-05 wig 1000\nquote 11B 120 - 0 5\n");
  dir.write("transakcje.csv", "Data;Rodzaj;Kod;Liczba;Cena\n2026-01-05;kupno;11B;3;118,5\n");
  const RunResult shown = runMoxdb(dir, {"journal"}, apart());
  ASSERT_EQ(shown.status, 0) << shown.errors;
  EXPECT_NE(shown.output.find("\n11B "), std::string::npos) << shown.output;
  const RunResult refused = runMoxdb(dir, {"journal", "--write-pfl"}, apart());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.errors.find("MERKASTO.PFL: kodu 11B nie zapisze plik portfela programu"),
            std::string::npos)
      << refused.errors;
  EXPECT_FALSE(dir.exists("MERKASTO.PFL"));
}

TEST_F(JournalCommands, ReturnsAsCsv) {
  // Window from 2025-12-30, the journal's period from none (it starts before the window),
  // the year from 2025-12-30 too. Checked here for the form; the figures are worked out in
  // journal_test.
  RunResult run = moxdb({"returns", "--format", "csv"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::vector<std::string> rows = lines(run.output);
  ASSERT_EQ(rows.size(), 3u) << run.output;
  EXPECT_EQ(rows[0], "period,start,end,twr_percent,irr_percent,wig_percent");
  EXPECT_EQ(rows[1].rfind("window,2025-12-30,2026-03-02,", 0), 0u) << rows[1];
  EXPECT_TRUE(endsWith(rows[1], ",5.00")) << rows[1];
  EXPECT_EQ(rows[2].rfind("year,2025-12-30,2026-03-02,", 0), 0u) << rows[2];
}

TEST_F(JournalCommands, BeancountAcceptsTheExportAndItsGainsAreMoxdbsToTheGrosz) {
  if (!haveCommand("bean-check") || !haveCommand("bean-query"))
    GTEST_SKIP() << "bean-check and bean-query are not installed";
  ASSERT_EQ(moxdb({"export", "--format", "beancount", "--output", "all.beancount"}).status, 0);
  int status = -1;
  const std::string checked =
      commandOutput("cd '" + dir_.path() + "' && bean-check all.beancount 2>&1", &status);
  EXPECT_EQ(status, 0) << checked;
  const std::string query =
      commandOutput("cd '" + dir_.path() +
                    "' && bean-query -q -f csv all.beancount \"SELECT year, sum(number) WHERE "
                    "account ~ 'Gains$' GROUP BY year ORDER BY year\"");
  EXPECT_EQ(query, "year,sum_number\r\n2025,-56.60\r\n2026,-22.05\r\n") << query;
  // Those are the gains moxdb gains gives for 2025 and 2026 (GainsOfEachYearForTheTaxReturn);
  // the fees of every line appear in the Expenses account.
  const std::string fees =
      commandOutput("cd '" + dir_.path() +
                    "' && bean-query -q -f csv all.beancount \"SELECT sum(number) WHERE account ~ "
                    "'^Expenses:'\"");
  EXPECT_EQ(fees, "sum_number\r\n9.50\r\n") << fees;
}

// The page's text between the section's opening and its end, tags dropped, blanks folded.
std::string sectionText(const std::string& page, const std::string& id) {
  const size_t start = page.find("<section id=\"" + id + "\"");
  if (start == std::string::npos) return "";
  std::string text;
  bool inTag = false;
  for (size_t i = start; i < page.find("</section>", start); ++i) {
    if (page[i] == '<' || page[i] == '>') {
      inTag = page[i] == '<';
      if (!text.empty() && text.back() != ' ') text += ' ';
    } else if (!inTag && !(page[i] == ' ' || page[i] == '\n')) {
      text += page[i];
    } else if (!inTag && !text.empty() && text.back() != ' ') {
      text += ' ';
    }
  }
  return text;
}

TEST_F(JournalCommands, TheReportGainsTheJournalsReturnsGainsAndOpenLots) {
  ASSERT_EQ(moxdb({"report"}).status, 0);
  const std::string journal = sectionText(dir_.read("merkasto.html"), "dziennik");
  for (const char* piece :
       {"Z dziennika transakcje.csv.", "okno 2025-12-30 2026-03-02", "Rok 2026 zł Przychód",
        "Dochód 22.05", "Podatek 19% 4.00", "Dywidendy 12.40", "BETA 2025-12-01 60 572.10 9.54",
        "ALFA 2026-01-05 9 152.55 16.95"})
    EXPECT_NE(journal.find(piece), std::string::npos) << piece << "\n" << journal;
  dir_.write("transakcje.csv", "");
  EXPECT_EQ(moxdb({"report"}).status, 1);
  std::remove((dir_.path() + "/transakcje.csv").c_str());
  ASSERT_EQ(moxdb({"report"}).status, 0);
  EXPECT_EQ(sectionText(dir_.read("merkasto.html"), "dziennik"), "");
}

// Every command that shows the journal opens the database and the journal once each, as the
// system sees it (strace), the report too, whether its holdings are the journal's or a typed
// portfolio's; gains with its year typed does not need the database at all.
TEST_F(JournalCommands, EachCommandOpensTheDatabaseAndTheJournalOnce) {
  if (!haveCommand("strace")) GTEST_SKIP() << "no strace";
  dir_.write("MERKASTO.PFL", "ALFA 10\r\n");
  const std::string strace = lines(commandOutput("command -v strace")).at(0);
  struct Case {
    std::vector<std::string> arguments;
    int database, journal;  // opens of each
  };
  const Case cases[] = {
      {{"report"}, 1, 1},  {{"report", "MERKASTO.PFL"}, 1, 1},
      {{"journal"}, 1, 1}, {{"returns"}, 1, 1},
      {{"gains"}, 1, 1},   {{"gains", "--year", "2025"}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + std::to_string(c.arguments.size()));
    RunOptions options = apart();
    // The leak check stops the world with ptrace, which a traced process cannot.
    options.environment = {"ASAN_OPTIONS=detect_leaks=0"};
    options.arguments = {"-f", "-qq", "-e", "trace=open,openat", "-o", "opens.txt", MOXDB_BINARY};
    options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
    const RunResult run = runIn(dir_, "", options, strace.c_str());
    ASSERT_EQ(run.status, 0) << run.errors;
    int database = 0, journal = 0;
    for (const std::string& line : lines(dir_.read("opens.txt"))) {
      database += line.find("\"MOX.DAT\",") != std::string::npos;
      journal += line.find("\"transakcje.csv\",") != std::string::npos;
    }
    EXPECT_EQ(database, c.database);
    EXPECT_EQ(journal, c.journal);
  }
}

// A code the database lacks (a typo, say) is named as value names a portfolio's, with the file
// and line and status 1, once however many lines carry it; the figures are still shown.
TEST_F(JournalCommands, ACodeTheDatabaseLacksIsNamedByEveryCommandThatValuesTheJournal) {
  // OMEGA, gone from the database, was sold out before the window: no figure shown holds it.
  // Its lines come first, so that the file still runs oldest first.
  const std::string journal = JOURNAL;
  const size_t body = journal.find("\r\n") + 2;
  dir_.write("transakcje.csv", journal.substr(0, body) +
                                   "2025-06-02;kupno;OMEGA;5;10;;;\r\n"
                                   "2025-06-20;sprzedaz;OMEGA;5;11;;;\r\n" +
                                   journal.substr(body) +
                                   "2026-03-02;kupno;ALAF;5;20;;;\r\n"
                                   "2026-03-02;kupno;ALAF;1;20;;;\r\n");
  const std::vector<std::vector<std::string>> runs = {
      {"journal"}, {"returns"},
      {"history"}, {"chart", "--portfolio"},
      {"report"},  {"export", "--format", "beancount"}};
  for (const auto& arguments : runs) {
    SCOPED_TRACE(arguments[0]);
    RunResult run = moxdb(arguments);
    EXPECT_EQ(run.status, 1);
    const std::string named = "moxdb: transakcje.csv:11: spolka ALAF nie znajduje sie w bazie\n";
    const size_t at = run.errors.find(named);
    EXPECT_NE(at, std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("ALAF", at + named.size()), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("OMEGA"), std::string::npos) << run.errors;
    if (arguments[0] == "report")
      EXPECT_NE(dir_.read("merkasto.html").find(named.substr(7, named.size() - 8)),
                std::string::npos);
    else
      EXPECT_NE(run.output, "");
  }
  EXPECT_EQ(after(moxdb({"journal"}).output, "ALFA")[0], "9");
  // The heading counts the journal's lines as Polish counts them.
  dir_.write("dwa.csv",
             "Data,Rodzaj,Kod,Liczba,Cena\n2026-01-05,kupno,ALFA,1,30\n"
             "2026-01-06,kupno,ALFA,1,30\n");
  EXPECT_EQ(
      moxdb({"journal", "--journal", "dwa.csv"}).output.rfind("Dziennik dwa.csv: 2 wiersze;", 0),
      0u);
}

// Two codes that beancount would write as one commodity would book one company's shares as the
// other's: the export refuses them, among the journal's codes and against the database's.
TEST_F(JournalCommands, TheBeancountExportRefusesTwoCodesOfOneCommodity) {
  const struct {
    const char* lines;
    const char* refusal;  // empty: exported
  } cases[] = {
      {"2026-03-02;kupno;GAMMA;1;20;;;\r\n2026-03-02;kupno;GAMMA-;1;20;;;\r\n",
       "transakcje.csv:10: kody GAMMA i GAMMA- mialyby ten sam kod GAMMA"},
      {"2026-03-02;kupno;ALFA-;1;20;;;\r\n",
       "transakcje.csv:9: kody ALFA i ALFA- mialyby ten sam kod ALFA"},
      {"2026-03-02;kupno;beta--;1;20;;;\r\n",
       "transakcje.csv:9: kody BETA i beta-- mialyby ten sam kod BETA"},
      {"2026-03-02;kupno;alfa;1;20;;;\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    dir_.write("transakcje.csv", std::string(JOURNAL) + c.lines);
    RunResult run = moxdb({"export", "--format", "beancount"});
    if (*c.refusal == '\0') {
      EXPECT_EQ(run.status, 0) << run.errors;
      EXPECT_NE(run.output.find("kupno 1 ALFA po 20"), std::string::npos) << run.output;
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find(std::string("moxdb: ") + c.refusal + "\n"), std::string::npos)
        << run.errors;
  }
}

TEST_F(JournalCommands, ABadLineStopsEveryCommandBeforeAnyOutput) {
  dir_.write("transakcje.csv", std::string(JOURNAL) + "2026-03-03;sprzedaz;BETA;61;12;;;\r\n");
  dir_.write("MERKASTO.PFL", "ALFA 1\r\n");
  const FileMap before = dir_.files();
  const std::vector<std::vector<std::string>> runs = {{"gains"},
                                                      {"journal"},
                                                      {"journal", "--write-pfl"},
                                                      {"returns"},
                                                      {"export", "--format", "beancount"},
                                                      {"history"},
                                                      {"chart", "--portfolio"},
                                                      {"report"}};
  for (const auto& arguments : runs) {
    SCOPED_TRACE(arguments[0]);
    RunResult run = moxdb(arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors,
              "moxdb: transakcje.csv:9:26: sprzedaz 61 akcji BETA, a w dniu 2026-03-03 jest ich "
              "60\n");
  }
  EXPECT_EQ(dir_.files(), before);
  // Without a journal the beancount export is the prices alone, as before.
  dir_.write("transakcje.csv", "");
  EXPECT_EQ(moxdb({"gains"}).errors,
            "moxdb: transakcje.csv: brak naglowka "
            "(Data;Rodzaj;Kod;Liczba;Cena;Prowizja;Kwota;Uwagi)\n");
}

}  // namespace

namespace {

TEST(JournalAmounts, HoldingsWorthMoreThanMoxdbCountsAreRefusedNotWrapped) {
  // Each holding alone is worth 5 x 10^18 grosze, which fits; both together do not.
  TempDir dir;
  buildDatabase(dir,
                "company 101 code ALFA\ncompany 102 code BETA\n"
                "session 1 label \"2026-01-05\" wig 1000\n"
                "quote ALFA 50000000 - 0 1\nquote BETA 50000000 - 0 1\n"
                "session 2 label \"2026-01-06\" wig 1000\n"
                "quote ALFA 50000000 - 0 1\nquote BETA 50000000 - 0 1\n");
  dir.write("transakcje.csv",
            "Data,Rodzaj,Kod,Liczba,Cena\n2026-01-05,kupno,ALFA,1000000000,1\n"
            "2026-01-05,kupno,BETA,1000000000,1\n");
  for (const char* command : {"journal", "returns"}) {
    SCOPED_TRACE(command);
    RunOptions options;
    options.errors = ErrorOutput::apart;
    RunResult run = runMoxdb(dir, {command}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "moxdb: transakcje.csv: kwoty nie mieszcza sie w zakresie liczb moxdb\n");
  }
}

}  // namespace
