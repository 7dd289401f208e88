// moxdb report: the database on one HTML page: its newest session, the tables of show and
// value, the portfolio against WIG, and a small chart of every company. The figures come from
// the commands that show them elsewhere; here they are only laid out.
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/commands/handlers.h"
#include "tools/moxdb/commands/history.h"
#include "tools/moxdb/commands/show.h"
#include "tools/moxdb/commands/value.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/holdings_table.h"
#include "tools/moxdb/journal/holdings_value.h"
#include "tools/moxdb/journal/journal_history.h"
#include "tools/moxdb/journal/journal_report.h"
#include "tools/moxdb/journal/journal_source.h"
#include "tools/moxdb/journal/returns.h"
#include "tools/moxdb/journal/split_jumps.h"
#include "tools/moxdb/pictures/chart_picture.h"
#include "tools/moxdb/pictures/markup.h"
#include "tools/moxdb/pictures/report_page.h"
#include "tools/moxdb/pictures/text_table.h"
#include "tools/moxdb/portfolio/money.h"
#include "tools/moxdb/portfolio/portfolio.h"
#include "tools/moxdb/portfolio/portfolio_history.h"
#include "tools/moxdb/view/view.h"

namespace {

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

// The views' headings (the first row and the first column) are ASCII for any terminal; the
// page spells them in Polish.
TextTable withPolishHeadings(TextTable table) {
  static const std::pair<const char*, const char*> POLISH[] = {
      {"Spolka", "Spółka"},       {"Wartosc", "Wartość"},
      {"Udzial %", "Udział %"},   {"Roznica", "Różnica"},
      {"cale okno", "całe okno"}, {"Najwiekszy spadek od szczytu", "Największy spadek od szczytu"},
      {"Sr. koszt", "Śr. koszt"}, {"Przychod", "Przychód"},
      {"Dochod", "Dochód"},       {"zl", "zł"}};
  for (size_t r = 0; r < table.rows.size(); ++r)
    for (size_t column = 0; column < table.rows[r].size() && (r == 0 || column == 0); ++column)
      for (const auto& [ascii, polish] : POLISH)
        if (table.rows[r][column].text == ascii) table.rows[r][column].text = polish;
  return table;
}

// Where a series is first, last, lowest and highest; -1 when it has no value.
struct SeriesPoints {
  int first = -1, last = -1, lowest = -1, highest = -1;
};

SeriesPoints pointsOf(const std::vector<double>& values) {
  SeriesPoints points;
  for (int i = 0; i < static_cast<int>(values.size()); ++i) {
    const double value = values[static_cast<size_t>(i)];
    if (std::isnan(value)) continue;
    if (points.first < 0) points = {i, i, i, i};
    points.last = i;
    if (value < values[static_cast<size_t>(points.lowest)]) points.lowest = i;
    if (value > values[static_cast<size_t>(points.highest)]) points.highest = i;
  }
  return points;
}

// "od FIRST (date) do LAST (date), LOWEST X (date), HIGHEST Y (date)", the values as `shown`
// writes the one at a point.
std::string extremesText(const SeriesPoints& at, const std::vector<std::string>& dates,
                         const std::function<std::string(int)>& shown, const char* lowest,
                         const char* highest) {
  const auto point = [&](int i) { return shown(i) + " (" + dates[static_cast<size_t>(i)] + ")"; };
  return "od " + point(at.first) + " do " + point(at.last) + ", " + lowest + " " +
         point(at.lowest) + ", " + highest + " " + point(at.highest);
}

std::vector<std::string> windowDates(const QuoteDatabase& db) {
  std::vector<std::string> dates;
  for (int row = 0; row < db.sessionCount; ++row) dates.push_back(sessionMark(db, row));
  return dates;
}

// The company's closes over the window; no value where it has no price.
std::vector<double> closesOf(const QuoteDatabase& db, int c) {
  std::vector<double> values;
  for (int row = 0; row < db.sessionCount; ++row) {
    const float close = closeAt(db, c, row);
    values.push_back(isPrice(close) ? close : NO_VALUE);
  }
  return values;
}

// One small chart per company: its closes over the window, what they did in the caption, and
// the same figures as the picture's text alternative.
std::string companyFigure(const QuoteDatabase& db, int c, const std::vector<std::string>& dates) {
  const std::string code = shownCode(db, c);
  const std::string name = shownName(db, c);
  const std::vector<double> closes = closesOf(db, c);
  const SeriesPoints at = pointsOf(closes);
  const std::string title = name.empty() || name == code ? code : code + " (" + name + ")";
  if (at.first < 0)
    return "<figure>\n" + htmlParagraph(title + ": brak kursów w oknie sesji.", "note") +
           "</figure>\n";

  const auto price = [&](int row) {
    return priceText(static_cast<float>(closes[static_cast<size_t>(row)]));
  };
  const double first = closes[static_cast<size_t>(at.first)];
  const double last = closes[static_cast<size_t>(at.last)];
  // As show computes its changes: exact on the prices as shown.
  const auto from = shownDecimal(static_cast<float>(first));
  const auto to = shownDecimal(static_cast<float>(last));
  const auto difference = from && to ? decimalDifference(*to, *from) : std::nullopt;
  const std::string change =
      difference ? decimalText(*difference, true) + " zł (" + percentText(*difference, *from) + "%)"
                 : std::string("-");
  const std::string figures =
      extremesText(at, dates, price, "najniższy", "najwyższy") + ", zmiana " + change;

  SvgChartOptions options;
  options.width = 360;
  options.height = 210;
  options.title = title;
  options.embedded = true;
  options.idPrefix = "c" + std::to_string(c + 1) + "-";
  options.fontSize = 13;  // 10 pixels or more where four charts share a wide window
  options.alternative = "Wykres kursu zamknięcia " + title + " w oknie sesji: " + figures + ".";
  // The line in the colour of its change, as the tables colour theirs.
  const int tone = difference ? toneOf(difference->significand) : 0;
  ChartData chart{dates, {{code, closes, toneColour(tone)}}};

  const char* kind = tone > 0 ? " class=\"up\"" : tone < 0 ? " class=\"down\"" : "";
  return "<figure>\n" + svgChart(chart, options) + "<figcaption>" + markupText(code) + ": <span" +
         kind + ">" + markupText(change) + "</span> w oknie sesji</figcaption>\n" + "</figure>\n";
}

std::string companiesSection(const QuoteDatabase& db) {
  const std::vector<std::string> dates = windowDates(db);
  std::string html = "<div class=\"charts\">\n";
  for (int c = 0; c < db.companyCount; ++c) html += companyFigure(db, c, dates);
  return html + "</div>\n";
}

// A note the views print as a line, without its line end.
std::string lineText(const char* line) {
  std::string text = line;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A chart of the portfolio's section: drawn in a phone's width too, where it shrinks to some
// 370 pixels, so type of 17 keeps 10.
SvgChartOptions portfolioChart(const std::string& title, const std::string& idPrefix,
                               const std::string& alternative) {
  SvgChartOptions options;
  options.width = 600;
  options.height = 360;
  options.fontSize = 17;
  options.title = title;
  options.embedded = true;
  options.idPrefix = idPrefix;
  options.alternative = alternative;
  return options;
}

// history's tables of the returns and of the moves, under the portfolio's chart.
std::string figureTables(const QuoteDatabase& db, const PortfolioHistory& history,
                         const Amounts& wigs) {
  return htmlTable(withPolishHeadings(returnsTable(db, history, wigs)),
                   "Stopy zwrotu portfela i WIG") +
         htmlTable(withPolishHeadings(movesTable(db, history, returnAmounts(history), wigs)),
                   "Największy spadek od szczytu, najlepsza i najgorsza sesja");
}

// The chart of a portfolio file's holdings from point `start` against WIG in its scale, and
// the figure tables; `portfolio` is the file.
void againstWig(const QuoteDatabase& db, const PortfolioHistory& history, size_t start,
                const std::string& portfolio, std::string& html) {
  const Amounts values = portfolioAmounts(history);
  const Amounts wigs = wigAmounts(history);
  ChartData chart;
  ChartSeries wig{"WIG", {}};
  std::vector<double> amounts, indices;  // from the start on, for their extremes
  for (size_t i = start; i < history.points.size(); ++i) {
    const HistoryPoint& point = history.points[i];
    chart.dates.push_back(sessionMark(db, point.row));
    const float index = wigAt(db, point.row);
    wig.values.push_back(isPrice(index) ? index : NO_VALUE);
    amounts.push_back(values[i] ? static_cast<double>(*values[i]) : NO_VALUE);
    indices.push_back(wigs[i] ? static_cast<double>(*wigs[i]) : NO_VALUE);
  }
  chart.series = chartLines({portfolioLine(history, start, "Portfel")}, wig);

  // Over the sessions drawn: the window, or with a journal from its first holdings on.
  const size_t last = history.points.size() - 1;
  const bool whole = start == static_cast<size_t>(history.start) || start == last;
  const Returns window = returnsOver(history, wigs, whole ? 0 : static_cast<int>(last - start));
  const auto percent = [](const std::optional<Hundredths>& p) {
    return p ? hundredthsText(*p) + "%" : std::string("-");
  };
  const SeriesPoints at = pointsOf(amounts);
  const auto money = [&](int i) {
    return moneyText(*values[start + static_cast<size_t>(i)]) + " zł";
  };
  std::string alternative =
      "Wykres wartości portfela " + portfolio + " i WIG w skali portfela, " +
      counted(static_cast<int>(amounts.size()), "sesja", "sesje", "sesji") + ": portfel " +
      extremesText(at, chart.dates, money, "najniższa", "najwyższa") + ", zmiana " +
      signedMoneyText(*values[start + static_cast<size_t>(at.last)] -
                      *values[start + static_cast<size_t>(at.first)]) +
      " zł (" + percent(window.portfolio) + ")";
  const SeriesPoints indexAt = pointsOf(indices);
  if (indexAt.first >= 0) {
    const auto index = [&](int i) {
      return decimalText(*history.points[start + static_cast<size_t>(i)].wig, false);
    };
    alternative += "; WIG " + extremesText(indexAt, chart.dates, index, "najniższy", "najwyższy") +
                   ", zmiana " + percent(window.wig);
  }

  // The picture's own text is ASCII.
  const SvgChartOptions options =
      portfolioChart("Portfel " + portfolio + " na tle WIG", "portfolio-", alternative + ".");
  html += "<figure>\n" + svgChart(chart, options) + "</figure>\n" + figureTables(db, history, wigs);
}

// A point of the growth of 100, as its chart's scale writes it.
std::string twoDecimalsText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// "D1, D2, ..." of the points `at` of the dates.
std::string datesText(const std::vector<size_t>& at, const std::vector<std::string>& dates) {
  std::string text;
  for (size_t point : at) text += (text.empty() ? "" : ", ") + dates[point];
  return text;
}

// With a journal: the growth of 100 by the time-weighted return beside WIG's from the same
// session (the returns of the table under it), then the value in zl with the sessions of the
// buys and sales marked, then the figure tables.
void journalAgainstWig(const View& view, const PortfolioHistory& history, size_t drawn,
                       std::string& html) {
  const QuoteDatabase& db = view.db;
  const std::string& portfolio = view.holdingsPath;
  const size_t start = static_cast<size_t>(history.start);
  const Amounts wigs = wigAmounts(history);
  const Returns window = returnsOver(history, wigs, 0);
  const auto percent = [](const std::optional<Hundredths>& p) {
    return p ? hundredthsText(*p) + "%" : std::string("-");
  };

  ChartData growth;
  for (size_t i = start; i < history.points.size(); ++i)
    growth.dates.push_back(sessionMark(db, history.points[i].row));
  for (ChartSeries line : growthLines(history, "Portfel (TWR, od 100)", "WIG (od 100)")) {
    line.values.erase(line.values.begin(), line.values.begin() + static_cast<long>(start));
    growth.series.push_back(line);
  }
  const auto index = [&](size_t k) {
    return
        [&, k](int i) { return twoDecimalsText(growth.series[k].values[static_cast<size_t>(i)]); };
  };
  std::string alternative =
      "Wykres wzrostu 100 zł według stopy czasowej (TWR) portfela z dziennika " + portfolio +
      " i WIG od tej samej sesji, " +
      counted(static_cast<int>(growth.dates.size()), "sesja", "sesje", "sesji") + ": portfel " +
      extremesText(pointsOf(growth.series[0].values), growth.dates, index(0), "najniższy",
                   "najwyższy") +
      ", zmiana " + percent(window.portfolio);
  if (const SeriesPoints at = pointsOf(growth.series[1].values); at.first >= 0)
    alternative += "; WIG " + extremesText(at, growth.dates, index(1), "najniższy", "najwyższy") +
                   ", zmiana " + percent(window.wig);
  SvgChartOptions options = portfolioChart("Portfel według dziennika " + portfolio + " na tle WIG",
                                           "portfolio-", alternative + ".");
  options.utf8 = true;
  html +=
      "<figure>\n" + svgChart(growth, options) + "</figure>\n" + figureTables(db, history, wigs);

  // The value, trades included, from the first session it is worth something.
  ChartData value;
  value.series.push_back(portfolioLine(history, drawn, "Wartość portfela"));
  for (size_t i = drawn; i < history.points.size(); ++i)
    value.dates.push_back(sessionMark(db, history.points[i].row));
  const TradePoints trades = tradePoints(db, view.journal->entries, history, drawn);
  const Amounts values = portfolioAmounts(history);
  const SeriesPoints at = pointsOf(value.series[0].values);
  const auto money = [&](int i) {
    return moneyText(*values[drawn + static_cast<size_t>(i)]) + " zł";
  };
  std::string described =
      "Wykres wartości portfela według dziennika " + portfolio + " w zł, z kupnem i sprzedażą, " +
      counted(static_cast<int>(value.dates.size()), "sesja", "sesje", "sesji") + ": " +
      extremesText(at, value.dates, money, "najniższa", "najwyższa") + ", zmiana " +
      signedMoneyText(*values[drawn + static_cast<size_t>(at.last)] -
                      *values[drawn + static_cast<size_t>(at.first)]) +
      " zł";
  if (!trades.buys.empty())
    described += "; kupno na sesjach " + datesText(trades.buys, value.dates);
  if (!trades.sales.empty())
    described += "; sprzedaż na sesjach " + datesText(trades.sales, value.dates);
  SvgChartOptions valueOptions = portfolioChart(
      "Wartość portfela według dziennika " + portfolio + " (zł)", "value-", described + ".");
  valueOptions.utf8 = true;
  valueOptions.buys = trades.buys;
  valueOptions.sales = trades.sales;
  valueOptions.buysLabel = "kupno";
  valueOptions.salesLabel = "sprzedaż";
  html += "<figure>\n" + svgChart(value, valueOptions) + "</figure>\n";
}

// The holdings over the window beside WIG (today's, or with a journal each session's own):
// history's series as a chart, and its figure tables. False when the amounts do not fit. The
// codes the journal's returns left out go to `leftOut`, the journal's walk to `walked`.
bool portfolioSection(const View& view, std::string& html, std::vector<LeftOut>& leftOut,
                      std::optional<WalkedSessions>& walked) {
  const QuoteDatabase& db = view.db;
  const std::string& portfolio = view.holdingsPath;
  if (view.fromJournal) walked.emplace();
  const PortfolioHistory history =
      view.fromJournal ? journalHistory(db, view.journal->entries, &leftOut, &*walked)
                       : portfolioHistory(view.holdings, db);
  if (!history.fits) return false;
  if (view.fromJournal) {
    html = htmlParagraph(
        "Akcje posiadane na każdej sesji według dziennika " + portfolio +
        " (wiersze do dnia sesji włącznie), wycenione kursem zamknięcia sesji; spółka bez kursu "
        "na sesji wyceniona ostatnim wcześniejszym kursem, przed pierwszym pominięta w sumie.");
    const int drawn = firstDrawn(history, -1);
    if (drawn < 0) {
      html +=
          htmlParagraph("Akcje z dziennika nie mają wartości w oknie sesji: brak wykresu.", "note");
      return true;
    }
    html += htmlParagraph(
        "Stopy zwrotu portfela są czasowe (TWR, jak w moxdb returns), od sesji " +
        sessionMark(db, history.start) +
        ": pierwszy wykres to wzrost 100 zł według nich obok wzrostu 100 zł w WIG od tej samej "
        "sesji; drugi to wartość akcji w zł od sesji " +
        sessionMark(db, drawn) + ", pierwszej z wartością, z kupnem i sprzedażą.");
    if (const std::string left = leftOutText(leftOut, true); !left.empty())
      html += htmlParagraph(left + ".", "note");
    journalAgainstWig(view, history, static_cast<size_t>(drawn), html);
    return true;
  }
  html = htmlParagraph(
      "Akcje posiadane dziś (plik portfela nie zna wcześniejszych zmian), wycenione kursem "
      "zamknięcia każdej sesji; spółka bez kursu na sesji wyceniona ostatnim wcześniejszym "
      "kursem, przed pierwszym („brak kursu”) pominięta w sumie.");
  if (view.holdings.empty()) {
    html += htmlParagraph("Portfel nie ma akcji spółek z bazy.", "note");
    return true;
  }
  if (history.start < 0) {
    html += htmlParagraph(
        "Nie ma sesji z kursem każdej spółki portfela: brak wykresu i stóp zwrotu.", "note");
    return true;
  }
  html += htmlParagraph("Zmiany i stopy zwrotu liczą się od sesji " +
                        sessionMark(db, history.start) + ", pierwszej z kursem każdej spółki.");
  againstWig(db, history, static_cast<size_t>(history.start), portfolio, html);
  return true;
}

// The journal's holdings at the newest session, as moxdb journal shows them.
bool journalHoldingsSection(const View& view, std::vector<PageSection>& sections) {
  const QuoteDatabase& db = view.db;
  const Journal& journal = *view.journal;
  // At the newest session, as moxdb journal: the lines after it wait for its quotes.
  const Ledger& ledger = ledgerAtNewest(journal);
  const int year = reportedYear(db, journal);
  const std::optional<TextTable> table = journalHoldingsTable(db, journal.entries, ledger, year);
  if (!table) return false;
  std::string html = htmlTable(
      withPolishHeadings(*table),
      "Portfel według dziennika " + journal.path + " wyceniony kursami sesji " +
          sessionMark(db, db.sessionCount - 1) + ", zyski i dywidendy roku " + std::to_string(year),
      true);
  // What standard error says of the journal, here too: the companies the database lacks, the
  // lines after the newest session and the splits the prices do not show.
  for (const PortfolioProblem& p : view.problems) html += htmlParagraph(p.text, "note");
  for (const std::string& note : journalNotes(db, journal, {}, true))
    html += htmlParagraph(note, "note");
  sections.push_back({"portfel", "Portfel", html});
  return true;
}

// The portfolio file as value reads and values it; its complaints went where value's go, and
// go onto the page too. False when the amounts do not fit.
bool valuedSection(const View& view, bool programPrices, std::vector<PageSection>& sections) {
  const QuoteDatabase& db = view.db;
  const std::string& portfolio = view.holdingsPath;
  const int newest = db.sessionCount - 1;
  const Valuation valuation = valueHoldings(view.holdings, db, newest);
  if (!valuation.fits) return false;
  std::string valued = htmlTable(
      withPolishHeadings(valueTable(db, view.holdings, valuation)),
      "Portfel " + portfolio + " wyceniony kursami sesji " + sessionMark(db, newest), true);
  if (programPrices) valued += htmlParagraph(lineText(PROGRAM_VALUES_NOTE), "note");
  // Value's complaints go where value's go, and onto the page under the table.
  const std::vector<PortfolioProblem> unpriced =
      unpricedProblems(portfolio, db, view.holdings, valuation);
  printProblems(unpriced);
  for (const PortfolioProblem& p : view.problems) valued += htmlParagraph(p.text, "note");
  for (const PortfolioProblem& p : unpriced) valued += htmlParagraph(p.text, "note");
  sections.push_back({"portfel", "Portfel", valued});
  return true;
}

// The holdings (the journal's, else the portfolio file's) at the newest session and against
// WIG. Without the default file the page simply has no portfolio. False when the amounts do
// not fit. The journal's walk over the sessions, when the holdings are its, goes to `walked`.
bool portfolioSections(const View& view, bool programPrices, std::vector<PageSection>& sections,
                       std::optional<WalkedSessions>& walked) {
  const std::string& portfolio = view.holdingsPath;
  if (!view.hasHoldings) {
    sections.push_back(
        {"portfel", "Portfel", htmlParagraph("Brak pliku portfela " + portfolio + ".", "note")});
    return true;
  }
  if (view.fromJournal) {
    if (!journalHoldingsSection(view, sections)) return false;
  } else if (!valuedSection(view, programPrices, sections)) {
    return false;
  }
  std::string against;
  std::vector<LeftOut> leftOut;
  if (!portfolioSection(view, against, leftOut, walked)) return false;
  if (view.fromJournal) printJournalNotes(view.db, *view.journal, leftOut);
  sections.push_back({"na-tle-wig", "Portfel na tle WIG", against});
  return true;
}

// With a journal: its returns against WIG, the year's gains and dividends, and the open lots.
// `walked`: the holdings' walk over the journal, which the returns share.
bool journalSections(const View& view, const std::optional<WalkedSessions>& walked,
                     std::vector<PageSection>& sections, std::string& problem) {
  if (!view.journalProblem.empty()) {
    problem = view.journalProblem;
    return false;
  }
  if (!view.journal) return true;
  const std::optional<JournalReport> journal = journalReport(
      view.db, *view.journal, reportedYear(view.db, *view.journal), walked ? &*walked : nullptr);
  if (!journal) {
    problem = amountsTooLarge(*view.journal);
    return false;
  }
  std::string content = htmlParagraph("Z dziennika " + journal->path + ".");
  if (!journal->returns.rows.empty())
    content += htmlTable(journal->returns, "Stopy zwrotu (TWR, IRR rocznie) i zmiana WIG");
  content += htmlTable(withPolishHeadings(journal->gains),
                       "Zyski zrealizowane i dywidendy roku " + std::to_string(journal->year) +
                           " (FIFO, z prowizjami; rozstrzyga zestawienie maklera)");
  content += htmlTable(journal->lots, "Otwarte partie akcji");
  sections.push_back({"dziennik", "Dziennik transakcji", content});
  return true;
}

}  // namespace

int runReport(const Arguments& arguments) {
  View view;
  const ViewNeeds needs{.journal = JournalUse::whenFound,
                        .holdings = HoldingsSource::sessions,
                        .holdingsMayBeMissing = true,
                        .sessions = true,
                        .command = "report",
                        .journalApart = true};
  if (!openView(arguments, needs, view)) return view.status;
  const QuoteDatabase& db = view.db;
  const std::string& path = view.databasePath;

  const int newest = db.sessionCount - 1;
  const bool programPrices = programImportLabel(db.sessionLabels[newest]);
  const std::string title = "Raport bazy " + path + ", sesja " + sessionMark(db, newest);
  const float wig = wigAt(db, newest);
  const std::string lead =
      "Baza " + path + ": " + counted(db.companyCount, "spółka", "spółki", "spółek") + ", " +
      counted(db.sessionCount, "sesja", "sesje", "sesji") + ", od " + sessionMark(db, 0) + " do " +
      sessionMark(db, newest) + ". Najnowsza sesja: " + sessionMark(db, newest) + ", WIG " +
      (isPrice(wig) ? priceText(wig) : std::string("bez notowania")) + ".";

  std::vector<PageSection> sections;
  std::string quotes =
      htmlTable(withPolishHeadings(showTable(db, DEFAULT_SESSIONS)), "Ostatni kurs każdej spółki");
  if (programPrices) quotes += htmlParagraph(lineText(PROGRAM_PRICES_NOTE), "note");
  sections.push_back({"notowania", "Notowania", quotes});
  std::optional<WalkedSessions> walked;
  if (!portfolioSections(view, programPrices, sections, walked)) return holdingsTooLarge(view);
  std::string problem;
  if (!journalSections(view, walked, sections, problem)) return fail(problem);
  sections.push_back({"spolki", "Spółki w oknie sesji", companiesSection(db)});

  const std::string output = arguments.text("--output");
  if (!writeOutput(output, htmlPage(title, lead, sections), view.read, problem))
    return fail(problem);
  std::printf("Zapisano %s\n", output.c_str());
  return view.status;
}
