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
#include "tools/moxdb/commands.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/common/view.h"
#include "tools/moxdb/history.h"
#include "tools/moxdb/journal/journal_report.h"
#include "tools/moxdb/pictures/chart_picture.h"
#include "tools/moxdb/pictures/markup.h"
#include "tools/moxdb/pictures/report_page.h"
#include "tools/moxdb/pictures/text_table.h"
#include "tools/moxdb/portfolio/money.h"
#include "tools/moxdb/portfolio/portfolio.h"
#include "tools/moxdb/portfolio/portfolio_history.h"
#include "tools/moxdb/show.h"
#include "tools/moxdb/value.h"

namespace {

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

// The views' headings (the first row and the first column) are ASCII for any terminal; the
// page spells them in Polish.
TextTable withPolishHeadings(TextTable table) {
  static const std::pair<const char*, const char*> POLISH[] = {
      {"Spolka", "Spółka"},       {"Wartosc", "Wartość"},
      {"Udzial %", "Udział %"},   {"Roznica", "Różnica"},
      {"cale okno", "całe okno"}, {"Najwiekszy spadek od szczytu", "Największy spadek od szczytu"}};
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

// "1 spółka", "3 spółki", "12 spółek".
std::string counted(int n, const char* one, const char* few, const char* many) {
  const bool isFew = n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14);
  return std::to_string(n) + " " + (n == 1 ? one : isFew ? few : many);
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

// Today's holdings over the window beside WIG: history's series as a chart, and its figure
// tables. False when the amounts do not fit.
bool portfolioSection(const QuoteDatabase& db, const std::vector<Holding>& holdings,
                      const std::string& portfolio, std::string& html) {
  const PortfolioHistory history = portfolioHistory(holdings, db);
  if (!history.fits) return false;
  html = htmlParagraph(
      "Akcje posiadane dziś (plik portfela nie zna wcześniejszych zmian), wycenione kursem "
      "zamknięcia każdej sesji; spółka bez kursu na sesji wyceniona ostatnim wcześniejszym "
      "kursem, przed pierwszym („brak kursu”) pominięta w sumie.");
  if (holdings.empty()) {
    html += htmlParagraph("Portfel nie ma akcji spółek z bazy.", "note");
    return true;
  }
  if (history.start < 0) {
    html += htmlParagraph(
        "Nie ma sesji z kursem każdej spółki portfela: brak wykresu i stóp zwrotu.", "note");
    return true;
  }
  const auto start = static_cast<size_t>(history.start);
  html += htmlParagraph("Zmiany i stopy zwrotu liczą się od sesji " +
                        sessionMark(db, history.start) + ", pierwszej z kursem każdej spółki.");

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

  const Returns window = returnsOver(values, wigs, history.start, 0);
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

  SvgChartOptions options;
  // Drawn in a phone's width too, where it shrinks to some 370 pixels: type of 17 keeps 10.
  options.width = 600;
  options.height = 360;
  options.fontSize = 17;
  options.title = "Portfel " + portfolio + " na tle WIG";
  options.embedded = true;
  options.idPrefix = "portfolio-";
  options.alternative = alternative + ".";
  html += "<figure>\n" + svgChart(chart, options) + "</figure>\n";
  html += htmlTable(withPolishHeadings(returnsTable(db, history, values, wigs)),
                    "Stopy zwrotu portfela i WIG");
  html += htmlTable(withPolishHeadings(movesTable(db, history, values, wigs)),
                    "Największy spadek od szczytu, najlepsza i najgorsza sesja");
  return true;
}

// The portfolio as value reads and values it, and against WIG; its complaints went where
// value's go, and go onto the page too. Without the default file the page simply has no
// portfolio. False when the amounts do not fit.
bool portfolioSections(const View& view, bool programPrices, std::vector<PageSection>& sections) {
  const QuoteDatabase& db = view.db;
  const std::string& portfolio = view.holdingsPath;
  if (!view.hasHoldings) {
    sections.push_back(
        {"portfel", "Portfel", htmlParagraph("Brak pliku portfela " + portfolio + ".", "note")});
    return true;
  }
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
  std::string against;
  if (!portfolioSection(db, view.holdings, portfolio, against)) return false;
  sections.push_back({"na-tle-wig", "Portfel na tle WIG", against});
  return true;
}

// With a journal: its returns against WIG, the year's gains and dividends, and the open lots.
bool journalSections(const Arguments& arguments, const QuoteDatabase& db,
                     std::vector<PageSection>& sections, std::string& problem) {
  std::optional<JournalReport> journal;
  if (!journalReport(arguments, db, journal, problem)) return false;
  if (!journal) return true;
  std::string content = htmlParagraph("Z dziennika " + journal->path + ".");
  if (!journal->returns.rows.empty())
    content += htmlTable(journal->returns, "Stopy zwrotu (TWR, IRR rocznie) i zmiana WIG");
  content += htmlTable(journal->gains, "Zyski zrealizowane i dywidendy roku " +
                                           std::to_string(journal->year) +
                                           " (FIFO, z prowizjami; rozstrzyga zestawienie maklera)");
  content += htmlTable(journal->lots, "Otwarte partie akcji");
  sections.push_back({"dziennik", "Dziennik transakcji", content});
  return true;
}

}  // namespace

int runReport(const Arguments& arguments) {
  View view;
  const ViewNeeds needs{
      .holdings = HoldingsSource::portfolio, .holdingsMayBeMissing = true, .sessions = true};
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
  if (!portfolioSections(view, programPrices, sections)) return holdingsTooLarge(view);
  std::string problem;
  if (!journalSections(arguments, db, sections, problem)) return fail(problem);
  sections.push_back({"spolki", "Spółki w oknie sesji", companiesSection(db)});

  const std::string output = arguments.text("--output");
  if (!writeOutput(output, htmlPage(title, lead, sections), view.read, problem))
    return fail(problem);
  std::printf("Zapisano %s\n", output.c_str());
  return view.status;
}
