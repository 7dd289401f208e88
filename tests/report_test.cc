// moxdb report: the page holds what show and value say and a chart of every company whose text
// alternative names its figures; it is written as export writes its output; and a browser
// draws it in a wide and a phone-width window and prints it on A4 with nothing cut or outside.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"
#include "mox_builder.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/pictures/markup.h"

namespace {

// ALFA rises every session; BETA starts at the third session, misses the fifth and ends lower;
// GAMMA is quoted only at the last two. WIG rises, and so does the portfolio of ALFA and BETA
// from BETA's first close on.
const char* FIXTURE =
    "company 101 code ALFA name \"Alfa\"\n"
    "company 102 code BETA name \"Beta SA\" first 3\n"
    "company 103 code GAMMA name \"Gamma\" first 5\n"
    "session 1 label \"2026-01-02\" wig 1000\n"
    "quote ALFA 10 - 0 100\n"
    "session 2 label \"2026-01-05\" wig 1010\n"
    "quote ALFA 11 - 0 100\n"
    "session 3 label \"2026-01-06\" wig 1020\n"
    "quote ALFA 12 - 0 100\n"
    "quote BETA 50 - 0 1\n"
    "session 4 label \"2026-01-07\" wig 1030\n"
    "quote ALFA 13 - 0 100\n"
    "quote BETA 49 - 0 1\n"
    "session 5 label \"2026-01-08\" wig 1040\n"
    "quote ALFA 14 - 0 100\n"
    "quote BETA 0 - 0 1\n"
    "quote GAMMA 7.125 - 0 1\n"
    "session 6 label \"2026-01-09\" wig 1050\n"
    "quote ALFA 15.5 - 0 100\n"
    "quote BETA 45 - 0 1\n"
    "quote GAMMA 7.25 - 0 1\n";

const char* PORTFOLIO =
    "ALFA 100\n"
    "BETA 30 48.00\n";

TEST(Markup, TextIsEscapedAndAnythingButWellFormedUtf8BecomesAQuestionMark) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"A&B <c> \"d\" 'e'", "A&amp;B &lt;c&gt; &quot;d&quot; &#39;e&#39;"},
      {"Spółka, zł, \xf0\x9f\x93\x88", "Spółka, zł, \xf0\x9f\x93\x88"},
      {"\x1b[31m\x7f\t", "?[31m??"},
      {"\xc5", "?"},                             // cut short
      {"\xc5\x82\xc5", "ł?"},                    // the same at the end
      {"\xc0\xaf", "??"},                        // an overlong '/'
      {"\xed\xa0\x80", "???"},                   // a surrogate
      {"\xc2\x85", "??"},                        // a C1 control
      {"\xef\xbf\xbf|\xef\xb7\x90", "???|???"},  // noncharacters
      {"\xf4\x90\x80\x80", "????"},              // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(markupText(c.text), c.expected) << c.text;
}

class ReportTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("MOX.txt", FIXTURE);
    dir_.write("MERKASTO.PFL", PORTFOLIO);
    RunResult built = runMoxdb(dir_, {"build", "MOX.txt", "MOX.DAT"});
    ASSERT_EQ(built.status, 0) << built.output;
  }
  TempDir dir_;
};

// A view's table as rows of cells: its columns are two or more blanks apart.
std::vector<std::vector<std::string>> viewRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : lines(text)) {
    std::vector<std::string> cells;
    static const std::regex SEPARATOR("  +");
    for (std::sregex_token_iterator cell(line.begin(), line.end(), SEPARATOR, -1), end; cell != end;
         ++cell)
      if (!cell->str().empty()) cells.push_back(cell->str());
    if (!cells.empty()) rows.push_back(cells);
  }
  return rows;
}

// The page's tables as rows of cell texts (the cells' markup and the empty ones dropped), in
// the order of the page.
std::vector<std::vector<std::vector<std::string>>> pageTables(const std::string& html) {
  std::vector<std::vector<std::vector<std::string>>> tables;
  static const std::regex TABLE("<table>([\\s\\S]*?)</table>"), ROW("<tr[^>]*>(.*?)</tr>"),
      CELL("<t[hd][^>]*>(.*?)</t[hd]>");
  for (std::sregex_iterator table(html.begin(), html.end(), TABLE), end; table != end; ++table) {
    const std::string body = (*table)[1];
    std::vector<std::vector<std::string>> rows;
    for (std::sregex_iterator row(body.begin(), body.end(), ROW); row != end; ++row) {
      const std::string cells = (*row)[1];
      std::vector<std::string> texts;
      for (std::sregex_iterator cell(cells.begin(), cells.end(), CELL); cell != end; ++cell)
        if (!(*cell)[1].str().empty()) texts.push_back((*cell)[1]);
      rows.push_back(texts);
    }
    tables.push_back(rows);
  }
  return tables;
}

// The text alternatives of the page's charts.
std::vector<std::string> chartAlternatives(const std::string& html) {
  std::vector<std::string> found;
  static const std::regex CHART("<svg [^>]*role=\"img\" aria-label=\"([^\"]*)\">\n<title>([^<]*)<");
  for (std::sregex_iterator chart(html.begin(), html.end(), CHART), end; chart != end; ++chart) {
    EXPECT_EQ((*chart)[1], (*chart)[2]) << "the label and the title differ";
    found.push_back((*chart)[1]);
  }
  return found;
}

TEST_F(ReportTool, ThePageShowsTheTablesOfShowAndValueAndTheFiguresOfEveryChart) {
  RunResult report = runMoxdb(dir_, {"report"});
  ASSERT_EQ(report.status, 0) << report.output;
  EXPECT_EQ(report.output, "Zapisano merkasto.html\n");
  const std::string html = dir_.read("merkasto.html");
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"pl\">\n<head>\n<meta charset=\"utf-8\">", 0),
            0u);
  for (const char* heading :
       {"<h2>Notowania</h2>", "<h2>Portfel</h2>", "<h2>Spółki w oknie sesji</h2>",
        "Baza MOX.DAT: 3 spółki, 6 sesji, od 2026-01-02 do 2026-01-09."})
    EXPECT_NE(html.find(heading), std::string::npos) << heading;

  auto tables = pageTables(html);
  ASSERT_GE(tables.size(), 1u);
  ASSERT_EQ(tables.size(), 4u);
  RunResult show = runMoxdb(dir_, {"show"});
  ASSERT_EQ(show.status, 0) << show.output;
  EXPECT_EQ(tables[0], viewRows(show.output)) << show.output;
  // value's table below its heading line, the column headings spelt in Polish.
  RunResult value = runMoxdb(dir_, {"value"});
  ASSERT_EQ(value.status, 0) << value.output;
  std::vector<std::vector<std::string>> valueRows = viewRows(value.output);
  ASSERT_GE(valueRows.size(), 2u) << value.output;
  valueRows.erase(valueRows.begin());
  EXPECT_EQ(tables[1].front(),
            (std::vector<std::string>{"Spółka", "L. akcji", "Kurs", "Wartość", "Zmiana", "Zm. %",
                                      "Udział %", "Cena zak.", "Koszt", "Zysk", "Zysk %"}));
  EXPECT_EQ(std::vector(tables[1].begin() + 1, tables[1].end()),
            std::vector(valueRows.begin() + 1, valueRows.end()))
      << value.output;

  // history's figure tables, the first column in Polish too.
  RunResult history = runMoxdb(dir_, {"history"});
  ASSERT_EQ(history.status, 0) << history.output;
  std::vector<std::vector<std::string>> figures = viewRows(history.output);
  auto returnsAt = std::find_if(figures.begin(), figures.end(),
                                [](const auto& row) { return row[0] == "Stopa zwrotu %"; });
  ASSERT_LE(returnsAt + 10, figures.end()) << history.output;
  for (auto& row : figures)
    for (auto& [ascii, polish] : std::vector<std::pair<std::string, std::string>>{
             {"Roznica", "Różnica"},
             {"cale okno", "całe okno"},
             {"Najwiekszy spadek od szczytu", "Największy spadek od szczytu"}})
      std::replace(row.begin(), row.end(), ascii, polish);
  EXPECT_EQ(tables[2], std::vector(returnsAt, returnsAt + 6)) << history.output;
  EXPECT_EQ(tables[3], std::vector(returnsAt + 6, returnsAt + 10)) << history.output;

  // Each chart says what it shows: the first and last close, the lowest and highest, the
  // change; BETA's gap is no low, and GAMMA's window is its own two sessions.
  EXPECT_EQ(chartAlternatives(html),
            (std::vector<std::string>{
                "Wykres wartości portfela MERKASTO.PFL i WIG w skali portfela, 4 sesje: portfel "
                "od 2700.00 zł (2026-01-06) do 2900.00 zł (2026-01-09), najniższa 2700.00 zł "
                "(2026-01-06), najwyższa 2900.00 zł (2026-01-09), zmiana +200.00 zł (+7.41%); "
                "WIG od 1020.00 (2026-01-06) do 1050.00 (2026-01-09), najniższy 1020.00 "
                "(2026-01-06), najwyższy 1050.00 (2026-01-09), zmiana +2.94%.",
                "Wykres kursu zamknięcia ALFA (Alfa) w oknie sesji: od 10.00 (2026-01-02) do "
                "15.50 (2026-01-09), najniższy 10.00 (2026-01-02), najwyższy 15.50 (2026-01-09), "
                "zmiana +5.50 zł (+55.00%).",
                "Wykres kursu zamknięcia BETA (Beta SA) w oknie sesji: od 50.00 (2026-01-06) do "
                "45.00 (2026-01-09), najniższy 45.00 (2026-01-09), najwyższy 50.00 (2026-01-06), "
                "zmiana -5.00 zł (-10.00%).",
                "Wykres kursu zamknięcia GAMMA (Gamma) w oknie sesji: od 7.125 (2026-01-08) do "
                "7.25 (2026-01-09), najniższy 7.125 (2026-01-08), najwyższy 7.25 (2026-01-09), "
                "zmiana +0.125 zł (+1.75%).",
            }));

  // A company's line takes the colour its change has in the tables: ALFA and GAMMA rise, BETA
  // falls.
  const std::regex UP(R"(\.up \{ color: (#[0-9a-f]{6}); \})"),
      DOWN(R"(\.down \{ color: (#[0-9a-f]{6}); \})");
  std::smatch up, down;
  ASSERT_TRUE(std::regex_search(html, up, UP));
  ASSERT_TRUE(std::regex_search(html, down, DOWN));
  for (const auto& [prefix, colour] : std::vector<std::pair<std::string, std::string>>{
           {"c1-", up[1]}, {"c2-", down[1]}, {"c3-", up[1]}}) {
    const size_t chart = html.find("id=\"" + prefix + "plot\"");
    ASSERT_NE(chart, std::string::npos) << prefix;
    EXPECT_EQ(html.substr(html.find("<polyline", chart), 200).find("stroke=\"" + colour + "\""),
              std::string("<polyline fill=\"none\" ").size())
        << prefix;
  }
}

TEST_F(ReportTool, APortfolioOfValuesFaultsIsOnThePageWithThemAndWithoutOneThePageSaysSo) {
  dir_.write("BAD.PFL", "ALFA 10\nDELTA 5\n");
  RunOptions apart;
  apart.errors = ErrorOutput::apart;
  RunResult bad = runMoxdb(dir_, {"report", "BAD.PFL"}, apart);
  EXPECT_EQ(bad.status, 1) << bad.errors;
  EXPECT_EQ(bad.errors, "moxdb: BAD.PFL:2: spolka DELTA nie znajduje sie w bazie\n");
  const std::string page = dir_.read("merkasto.html");
  EXPECT_NE(page.find("<p class=\"note\">BAD.PFL:2: spolka DELTA nie znajduje sie w bazie</p>"),
            std::string::npos);
  EXPECT_NE(page.find("<td>Razem</td><td class=\"n\"></td><td class=\"n\"></td><td "
                      "class=\"n\">155.00</td>"),
            std::string::npos);

  std::filesystem::remove(dir_.path() + "/MERKASTO.PFL");
  RunResult none = runMoxdb(dir_, {"report"});
  EXPECT_EQ(none.status, 0) << none.output;
  EXPECT_NE(
      dir_.read("merkasto.html").find("<p class=\"note\">Brak pliku portfela MERKASTO.PFL.</p>"),
      std::string::npos);

  // One that is named must be there.
  std::filesystem::remove(dir_.path() + "/merkasto.html");
  RunResult missing = runMoxdb(dir_, {"report", "MERKASTO.PFL"});
  EXPECT_EQ(missing.status, 1) << missing.output;
  EXPECT_NE(missing.output.find("MERKASTO.PFL"), std::string::npos) << missing.output;
  EXPECT_FALSE(dir_.exists("merkasto.html"));
}

// How many cells each row of each of the page's tables has, the heading's first.
std::vector<std::vector<int>> cellCounts(const std::string& html) {
  std::vector<std::vector<int>> counts;
  static const std::regex TABLE("<table>([\\s\\S]*?)</table>"), ROW("<tr[^>]*>(.*?)</tr>"),
      CELL("<t[hd][ >]");
  for (std::sregex_iterator table(html.begin(), html.end(), TABLE), end; table != end; ++table) {
    const std::string body = (*table)[1];
    std::vector<int> rows;
    for (std::sregex_iterator row(body.begin(), body.end(), ROW); row != end; ++row) {
      const std::string cells = (*row)[1];
      rows.push_back(static_cast<int>(
          std::distance(std::sregex_iterator(cells.begin(), cells.end(), CELL), end)));
    }
    counts.push_back(rows);
  }
  return counts;
}

// BETA has no close anywhere in the window, and the program reads ALFA's count as 100: value
// complains of the one and remarks on both in its Uwagi column, which its total row lacks.
TEST_F(ReportTool, ValuesComplaintsStandUnderItsTableAndEveryRowFillsItsTable) {
  std::string fixture = FIXTURE;
  for (const std::string beta : {"quote BETA 50", "quote BETA 49", "quote BETA 45"})
    fixture.replace(fixture.find(beta), beta.size(), "quote BETA 0");
  dir_.write("MOX.txt", fixture);
  RunResult built = runMoxdb(dir_, {"build", "--force", "MOX.txt", "MOX.DAT"});
  ASSERT_EQ(built.status, 0) << built.output;
  dir_.write("MIXED.PFL", "ALFA 65636\nBETA 30 48.00\n");
  RunOptions apart;
  apart.errors = ErrorOutput::apart;
  RunResult value = runMoxdb(dir_, {"value", "MIXED.PFL"}, apart);
  ASSERT_EQ(value.status, 0) << value.errors;
  EXPECT_EQ(
      value.errors,
      "moxdb: MIXED.PFL:2: spolka BETA nie ma kursu do sesji 2026-01-09; pominieta w sumie\n");
  RunResult report = runMoxdb(dir_, {"report", "MIXED.PFL", "--output", "mixed.html"}, apart);
  ASSERT_EQ(report.status, 0) << report.errors;
  EXPECT_EQ(report.output, "Zapisano mixed.html\n");
  EXPECT_EQ(report.errors, value.errors);

  const std::string page = dir_.read("mixed.html");
  const size_t section = page.find("<section id=\"portfel\">");
  const size_t table = page.find("</table>", section);
  const size_t note = page.find(
      "<p class=\"note\">MIXED.PFL:2: spolka BETA nie ma kursu do sesji 2026-01-09; pominieta w "
      "sumie</p>");
  ASSERT_NE(section, std::string::npos);
  EXPECT_LT(table, note) << "under the table";
  EXPECT_LT(note, page.find("</section>", section)) << "in the table's section";
  EXPECT_NE(page.find("<td>brak kursu</td>"), std::string::npos);

  // Every table of a page with the portfolio's chart and returns: BETA priced again.
  dir_.write("MOX.txt", FIXTURE);
  built = runMoxdb(dir_, {"build", "--force", "MOX.txt", "MOX.DAT"});
  ASSERT_EQ(built.status, 0) << built.output;
  report = runMoxdb(dir_, {"report", "MIXED.PFL", "--output", "mixed.html"}, apart);
  ASSERT_EQ(report.status, 0) << report.errors;
  const std::vector<std::vector<int>> counts = cellCounts(dir_.read("mixed.html"));
  ASSERT_EQ(counts.size(), 4u);
  EXPECT_EQ(counts[1].front(), 12) << "Uwagi after the purchase columns";
  for (const std::vector<int>& rows : counts)
    for (int cells : rows) EXPECT_EQ(cells, rows.front()) << "a row shorter than its heading";
}

TEST_F(ReportTool, WrongCallsAndTheDatabaseOrPortfolioAsOutputAreRefused) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"report", "--output"}, 2, "--output"},
      {{"report", "--output", ""}, 2, "--output"},
      {{"report", "--colour", "x"}, 2, "--colour"},
      {{"report", "A.PFL", "B.PFL"}, 2, "za duzo argumentow"},
      {{"report", "--db", "NONE.DAT"}, 1, "nie moge otworzyc pliku NONE.DAT"},
      {{"report", "--db", "MOX.txt"}, 1, "uszkodzony"},
      {{"report", "--output", "MOX.DAT"}, 1, "nie zapisze wyniku na plik bazy MOX.DAT"},
      {{"report", "--output", "./MOX.DAT"}, 1, "nie zapisze wyniku na plik bazy MOX.DAT"},
      // The backup is the undo of the last change, and the new file the next one's first step.
      {{"report", "--output", "MOX.OLD"}, 1, "nie zapisze wyniku na plik bazy MOX.OLD"},
      {{"report", "--output", "MOX.NEW"}, 1, "nie zapisze wyniku na plik bazy MOX.NEW"},
      {{"report", "--output", "./MERKASTO.PFL"},
       1,
       "nie zapisze wyniku na plik portfela MERKASTO.PFL"},
  };
  const FileMap before = dir_.files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    RunResult result = runMoxdb(dir_, c.arguments);
    EXPECT_EQ(result.status, c.status) << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    EXPECT_EQ(dir_.files(), before) << "nothing written, nothing changed";
  }
}

TEST_F(ReportTool, AReportNotWhollyWrittenFailsAndLeavesNoPartOfItself) {
  SKIP_ON_WINDOWS("no file size limit for a child process");
  RunOptions limited;
  limited.fileSizeLimit = 4000;  // the page takes far more
  RunResult cut = runMoxdb(dir_, {"report", "--output", "cut.html"}, limited);
  EXPECT_EQ(cut.status, 1) << cut.output;
  EXPECT_NE(cut.output.find("blad zapisu pliku cut.html"), std::string::npos) << cut.output;
  EXPECT_FALSE(dir_.exists("cut.html"));

  // A device is no place for a page: refused before anything is written to it.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full";
  RunResult full = runMoxdb(dir_, {"report", "--output", "/dev/full"});
  EXPECT_EQ(full.status, 1) << full.output;
  EXPECT_NE(full.output.find("/dev/full nie jest zwyklym plikiem"), std::string::npos)
      << full.output;
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// The page checked by tests/report_pages.py: the file alone, then Chromium's drawing of it 1280
// and 400 pixels wide and its print on A4.
void checkInBrowser(const TempDir& dir, const std::string& page,
                    const std::vector<std::string>& rising) {
  const std::string work = dir.path() + "/browser";
  std::filesystem::create_directory(work);
  std::string check = std::string("/usr/bin/python3 ") + TEST_DATA_DIR + "/../report_pages.py '" +
                      browserCommand(work + "/profile") + "' " + dir.path() + "/" + page + " " +
                      work;
  for (const std::string& id : rising) check += " " + id;
  int status = -1;
  const std::string output = commandOutput(check + " 2>&1", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("\ngood\n"), std::string::npos) << output;
}

bool haveBrowserTools() {
  return haveCommand("chromium") && haveCommand("pdftoppm") && haveCommand("pdftotext") &&
         std::system("/usr/bin/python3 -c 'import html5lib, PIL' 2>/dev/null") == 0;
}

TEST_F(ReportTool, ABrowserDrawsEveryTableAndChartInsideThePageOnScreenAndOnA4) {
  if (!haveBrowserTools()) GTEST_SKIP() << "no chromium, poppler-utils or python3-html5lib";
  // A count the program reads otherwise gives value's table its Uwagi column.
  dir_.write("MIXED.PFL", "ALFA 65636\nBETA 30 48.00\n");
  RunResult report = runMoxdb(dir_, {"report", "MIXED.PFL", "--output", "page.html"});
  ASSERT_EQ(report.status, 0) << report.output;
  ASSERT_NE(dir_.read("page.html").find("<th scope=\"col\">Uwagi</th>"), std::string::npos);
  checkInBrowser(dir_, "page.html", {"c1-", "portfolio-"});
}

// A journal on the fixture, worked out by hand. ALFA is held from before the window; GAMMA is
// bought on 2026-01-05, before its first close (2026-01-08), and ZETA is no company of the
// database; half of ALFA is sold on 2026-01-07; OMEGA was bought and sold out before the window,
// and BETA is bought after the newest session:
//
//   session     value (ALFA + GAMMA)   flows                r = (V + S) / (V_prev + B)
//   2026-01-02  1000.00
//   2026-01-05  1100.00                GAMMA, ZETA left out  1100 / 1000
//   2026-01-06  1200.00                                     1200 / 1100
//   2026-01-07   650.00                S 50 x 13 - 2 = 648  (650 + 648) / 1200
//   2026-01-08   771.25                GAMMA in at 71.25    771.25 / (650 + 71.25)
//   2026-01-09   847.50                                     847.50 / 771.25
//
// Growth of 100: 100, 110, 120, 129.80, 138.80, 152.52; WIG 100 to 105.
const char* const REPORT_JOURNAL =
    "Data;Rodzaj;Kod;Liczba;Cena;Prowizja;Kwota;Uwagi\r\n"
    "2025-11-03;kupno;OMEGA;10;5;;;\r\n"
    "2025-11-20;sprzedaz;OMEGA;10;6;;;\r\n"
    "2025-12-15;kupno;ALFA;100;9,50;5;;\r\n"
    "2026-01-05;kupno;GAMMA;10;7;;;\r\n"
    "2026-01-06;kupno;ZETA;1;10;;;\r\n"
    "2026-01-07;sprzedaz;ALFA;50;13;2;;\r\n"
    "2026-01-12;kupno;BETA;5;46;;;\r\n";

TEST_F(ReportTool, WithAJournalTheChartShowsTheReturnsAndTheValueHasItsOwnChartWithTheTrades) {
  dir_.write("transakcje.csv", REPORT_JOURNAL);
  RunResult report = runMoxdb(dir_, {"report", "--output", "page.html"});
  EXPECT_EQ(report.status, 1) << report.output;  // ZETA is not in the database
  const std::string page = dir_.read("page.html");
  ASSERT_NE(page, "");
  const double twr = 1.1 * (1200.0 / 1100) * (1298.0 / 1200) * (771.25 / 721.25) * (847.5 / 771.25);
  const std::string twrText = stringFormat("%+.2f", (twr - 1) * 100);
  const std::vector<std::string> charts = chartAlternatives(page);
  ASSERT_GE(charts.size(), 2u);
  EXPECT_EQ(charts[0],
            "Wykres wzrostu 100 zł według stopy czasowej (TWR) portfela z dziennika "
            "transakcje.csv i WIG od tej samej sesji, 6 sesji: portfel od 100.00 (2026-01-02) do " +
                stringFormat("%.2f", twr * 100) +
                " (2026-01-09), najniższy 100.00 (2026-01-02), najwyższy " +
                stringFormat("%.2f", twr * 100) + " (2026-01-09), zmiana " + twrText +
                "%; WIG od 100.00 (2026-01-02) do 105.00 (2026-01-09), najniższy 100.00 "
                "(2026-01-02), najwyższy 105.00 (2026-01-09), zmiana +5.00%.");
  EXPECT_EQ(charts[1],
            "Wykres wartości portfela według dziennika transakcje.csv w zł, z kupnem i sprzedażą, "
            "6 sesji: od 1000.00 zł (2026-01-02) do 847.50 zł (2026-01-09), najniższa 650.00 zł "
            "(2026-01-07), najwyższa 1200.00 zł (2026-01-06), zmiana -152.50 zł; kupno na sesjach "
            "2026-01-05, 2026-01-06; sprzedaż na sesjach 2026-01-07.");
  // The table under the chart says the same per cents.
  bool found = false;
  for (const auto& table : pageTables(page))
    for (const auto& row : table)
      if (!row.empty() && row[0] == "całe okno") {
        found = true;
        EXPECT_EQ(row, (std::vector<std::string>{"całe okno", "2026-01-02", twrText, "+5.00",
                                                 stringFormat("%+.2f", (twr - 1) * 100 - 5)}));
      }
  EXPECT_TRUE(found) << page;
  // Two buys up, one sale down, and the key's two.
  const size_t marks = page.find("<g id=\"value-marks\"");
  ASSERT_NE(marks, std::string::npos);
  const std::string group = page.substr(marks, page.find("</g>", marks) - marks);
  EXPECT_EQ(std::count(group.begin(), group.end(), 'Z'), 5) << group;

  // What standard error says, the page says once: what is left out and why.
  for (const std::string& said :
       {std::string("transakcje.csv:6: spolka ZETA nie znajduje sie w bazie"),
        std::string("Wiersze dziennika po ostatniej sesji bazy (2026-01-09): 1, od 2026-01-12: "
                    "BETA; nie wchodzą do wyceny"),
        std::string("Pominięte w wartości i stopach zwrotu (bez kursu do sesji): GAMMA (3 sesje "
                    "od 2026-01-05 do 2026-01-07)")}) {
    const size_t at = page.find(said);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(page.find(said, at + 1), std::string::npos) << said;
  }
  EXPECT_EQ(page.find("OMEGA"), std::string::npos);
  EXPECT_EQ(report.output.find("OMEGA"), std::string::npos) << report.output;
  EXPECT_NE(report.output.find("moxdb: transakcje.csv:6: spolka ZETA nie znajduje sie w bazie"),
            std::string::npos)
      << report.output;
  // The console's views of the returns name what they left out, once.
  const std::string leftOut =
      "moxdb: uwaga: Pominiete w wartosci i stopach zwrotu (bez kursu do sesji): GAMMA (3 sesje "
      "od 2026-01-05 do 2026-01-07)\n";
  for (const char* view : {"history", "returns", "report"}) {
    const std::string said = runMoxdb(dir_, {view}).output;
    const size_t at = said.find(leftOut);
    EXPECT_NE(at, std::string::npos) << view << "\n" << said;
    EXPECT_EQ(said.find("Pominiete", at + leftOut.size()), std::string::npos) << view;
  }
  if (!haveBrowserTools()) GTEST_SKIP() << "no chromium, poppler-utils or python3-html5lib";
  checkInBrowser(dir_, "page.html", {"c1-", "portfolio-"});
}

TEST(Report, AFullDatabaseFitsThePageAndThePaper) {
  if (!haveBrowserTools()) GTEST_SKIP() << "no chromium, poppler-utils or python3-html5lib";
  TempDir dir;
  // Every close rises from session to session, and so does a portfolio of them.
  dir.write("MOX.DAT", sampleDatabase(25, 300).bytes());
  dir.write("MERKASTO.PFL", "C01 1000 11.50\nC07 250\nC25 40 30.00\n");
  RunResult report = runMoxdb(dir, {"report"});
  ASSERT_EQ(report.status, 0) << report.output;
  checkInBrowser(dir, "merkasto.html", {"c1-", "c25-", "portfolio-"});
}

// The README's picture of the demo data's page comes from a script, so that it can be made
// again when the page changes.
TEST(Report, TheReadmePictureIsMadeAgainByItsScript) {
  if (!haveCommand("chromium")) GTEST_SKIP() << "no chromium";
  TempDir dir;
  const std::string source = std::string(TEST_DATA_DIR) + "/../..";
  int status = -1;
  const std::string output = commandOutput("sh " + source + "/scripts/report_screenshot.sh " +
                                               MOXDB_BINARY + " " + dir.path() + "/report.png 2>&1",
                                           &status);
  EXPECT_EQ(status, 0) << output;
  const auto size = [](const std::string& png) {
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    const auto word = [&](size_t at) {
      uint32_t value = 0;
      for (size_t i = at; i < at + 4 && i < png.size(); ++i)
        value = value << 8 | static_cast<unsigned char>(png[i]);
      return value;
    };
    return std::make_pair(word(16), word(20));
  };
  EXPECT_EQ(size(dir.read("report.png")), std::make_pair(1280u, 1600u));
  EXPECT_EQ(size(readFile(source + "/docs/report.png")), std::make_pair(1280u, 1600u));
}

}  // namespace
