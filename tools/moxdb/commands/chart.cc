// moxdb chart: closes of one or more companies, or the value of the holdings, and the WIG
// beside them, as a line chart on the terminal or in an SVG file. The picture comes from
// chart_picture, the terminal's width, character set and colours from the view; here are the
// series.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "database/quote_database.h"
#include "tools/moxdb/commands/handlers.h"
#include "tools/moxdb/commands/value.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/journal_history.h"
#include "tools/moxdb/journal/returns.h"
#include "tools/moxdb/journal/split_jumps.h"
#include "tools/moxdb/pictures/chart_picture.h"
#include "tools/moxdb/portfolio/portfolio_history.h"
#include "tools/moxdb/view/view.h"

namespace {

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

// A stored figure, or no value where it is no price (0 outside the company's window too).
double chartValue(float stored) {
  return isPrice(stored) ? stored : NO_VALUE;
}

// The portfolio's line from where every holding has a close (with a journal, from the first
// session its holdings are worth something); `firstRow` moves there, as sessions before would
// draw a part. With a journal, unless `inZl` asks for its value, the growth of 100 by its
// time-weighted return and WIG's beside it instead, both lines. False with the failure's status
// in `view.status`.
bool portfolioSeries(View& view, bool inZl, int& firstRow, std::vector<ChartSeries>& lines) {
  const QuoteDatabase& db = view.db;
  const std::string& file = view.holdingsPath;
  if (view.holdings.empty() && !view.fromJournal) {
    view.status = fail(stringFormat("%s: brak akcji w portfelu", file.c_str()));
    return false;
  }
  std::vector<LeftOut> leftOut;
  const PortfolioHistory history = view.fromJournal
                                       ? journalHistory(db, view.journal->entries, &leftOut)
                                       : portfolioHistory(view.holdings, db);
  if (!history.fits) {
    view.status = holdingsTooLarge(view);
    return false;
  }
  if (!view.fromJournal) printUnpriced(file, db, view.holdings);
  if (view.fromJournal) printJournalNotes(db, *view.journal, leftOut);
  if (view.fromJournal && !inZl) {
    // The returns, not the trades: both lines grow from 100 at the first session shown.
    if (history.start < 0) {
      view.status = fail(stringFormat("%s: zadna sesja nie ma daty", file.c_str()));
      return false;
    }
    firstRow = std::max(firstRow, history.start);
    bool held = false;
    for (size_t i = static_cast<size_t>(firstRow); i < history.points.size(); ++i)
      held = held || history.points[i].value > 0;
    if (!held) {
      view.status = fail(stringFormat(
          "%s: akcje z dziennika nie maja wartosci w pokazanych sesjach", file.c_str()));
      return false;
    }
    for (ChartSeries line : growthLines(history, "Portfel (TWR)", "WIG")) {
      line.values.erase(line.values.begin(), line.values.begin() + firstRow);
      double base = 0;
      for (double v : line.values)
        if (base == 0 && std::isfinite(v)) base = v;
      for (double& v : line.values) v = base > 0 ? v * 100 / base : NO_VALUE;
      lines.push_back(line);
    }
    return true;
  }
  firstRow = std::max(firstRow, firstDrawn(history, db.sessionCount));
  lines.push_back(portfolioLine(history, static_cast<size_t>(firstRow), "Portfel"));
  bool any = false;  // a value to draw: above 0, as a price must be
  for (double value : lines[0].values) any = any || value > 0;
  if (!any) {
    view.status = fail(stringFormat(
        view.fromJournal ? "%s: akcje z dziennika nie maja wartosci w pokazanych sesjach"
                         : "%s: portfel nie ma wartosci w pokazanych sesjach",
        file.c_str()));
    return false;
  }
  return true;
}

// The closes of the companies the codes name, from `firstRow` on.
bool companySeries(View& view, const std::vector<std::string>& typed, int firstRow,
                   std::vector<ChartSeries>& lines) {
  const QuoteDatabase& db = view.db;
  for (const std::string& code : typed) {
    const int company = lastCompanyNamed(db, code.data(), code.size());
    if (company < 0) {
      view.status = fail(stringFormat("nieznany kod spolki %s", code.c_str()));
      return false;
    }
    ChartSeries series;
    series.label = shownCode(db, company);
    bool any = false;
    for (int row = firstRow; row < db.sessionCount; ++row) {
      series.values.push_back(chartValue(closeAt(db, company, row)));
      any = any || !std::isnan(series.values.back());
    }
    if (!any) {
      view.status =
          fail(stringFormat("%s: brak kursow w pokazanych sesjach", series.label.c_str()));
      return false;
    }
    lines.push_back(series);
  }
  return true;
}

std::string pictureOf(const Arguments& arguments, const View& view, const ChartData& chart,
                      const std::string& title) {
  const int width = arguments.has("--width") ? arguments.number("--width") : 0;
  const int height = arguments.has("--height") ? arguments.number("--height") : 0;
  if (arguments.has("--svg")) {
    SvgChartOptions options;
    if (width > 0) options.width = width;
    if (height > 0) options.height = height;
    options.title = title;
    return svgChart(chart, options);
  }
  TextChartOptions options;
  options.width = width > 0 ? width : view.terminal.width;
  if (height > 0) options.rows = height;
  options.braille = !arguments.has("--ascii") && view.terminal.utf8;
  options.colour = view.terminal.colour;
  return textChart(chart, options);
}

}  // namespace

int runChart(const Arguments& arguments) {
  const bool portfolio = arguments.has("--portfolio");
  View view;
  const ViewNeeds needs{.holdings = portfolio ? HoldingsSource::sessions : HoldingsSource::none,
                        .sessions = true,
                        .terminal = true,
                        .command = "chart"};
  if (!openView(arguments, needs, view)) return view.status;
  const QuoteDatabase& db = view.db;
  int firstRow = std::max(0, db.sessionCount - arguments.number("--sessions"));

  std::vector<ChartSeries> lines;
  std::string title;
  const bool growth = portfolio && view.fromJournal && !arguments.has("--value");
  if (portfolio) {
    if (!portfolioSeries(view, arguments.has("--value"), firstRow, lines)) return view.status;
    title = (view.fromJournal ? "Portfel wedlug dziennika " : "Portfel ") + view.holdingsPath;
    if (growth) title += ", wzrost 100 wg TWR";
  } else {
    if (!companySeries(view, arguments.positional, firstRow, lines)) return view.status;
    for (const ChartSeries& series : lines) title += (title.empty() ? "" : ", ") + series.label;
  }
  ChartData chart;
  ChartSeries wig;
  wig.label = "WIG";
  for (int row = firstRow; row < db.sessionCount; ++row) {
    chart.dates.push_back(sessionMark(db, row));
    wig.values.push_back(chartValue(wigAt(db, row)));
  }
  chart.series = growth ? lines : chartLines(lines, wig);

  std::string problem;
  const std::string output = arguments.has("--svg") ? arguments.text("--svg") : std::string();
  if (!writeOutput(output, pictureOf(arguments, view, chart, title), view.read, problem))
    return fail(problem);
  return view.status;
}
