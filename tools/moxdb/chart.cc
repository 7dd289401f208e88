// moxdb chart: closes of one or more companies, or the value of today's holdings, and the WIG
// beside them, as a line chart on the terminal or in an SVG file. The picture comes from
// chart_picture; here are the database, the terminal's width, its character set and colours, and
// the writing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "database/quote_database.h"
#include "platform/output_kind.h"
#include "tools/moxdb/common/codes_and_labels.h"
#include "tools/moxdb/common/moxdb.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/pictures/chart_picture.h"
#include "tools/moxdb/pictures/text_table.h"
#include "tools/moxdb/portfolio/portfolio.h"
#include "tools/moxdb/portfolio/portfolio_history.h"

namespace {

QuoteDatabase chartDatabase;  // some 190 KB, too much for a stack

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

// A session's date; a label that is no date is shown as it stands, an empty one as the
// session's number.
std::string dateBelow(const QuoteDatabase& db, int row) {
  std::string text = sessionText(db, row);
  if (text.empty()) return "#" + std::to_string(db.droppedCount + row + 1);
  return text;
}

// A stored figure, or no value where it is no price (0 outside the company's window too).
double chartValue(float stored) {
  return isPrice(stored) ? stored : NO_VALUE;
}

int terminalWidth() {
  int columns = terminalColumns(stdout);
  if (columns > 0) return columns;
  const char* variable = std::getenv("COLUMNS");
  if (variable != nullptr && wholeNumber(variable, 1, 10000, columns)) return columns;
  return 80;
}

}  // namespace

int runChart(const Arguments& arguments) {
  const auto colourMode = static_cast<ColourMode>(arguments.choice("--color"));
  const bool svg = arguments.has("--svg");
  const int sessions = arguments.number("--sessions");
  const int width = arguments.has("--width") ? arguments.number("--width") : 0;
  const int height = arguments.has("--height") ? arguments.number("--height") : 0;
  const std::string path = arguments.text("--db");
  std::string problem;
  const bool portfolio = arguments.has("--portfolio");
  if (!loadQuotes(path, chartDatabase, problem)) return fail(problem);
  const QuoteDatabase& db = chartDatabase;
  if (db.sessionCount <= 0) return fail(stringFormat("%s: brak sesji", path.c_str()));

  int firstRow = std::max(0, db.sessionCount - sessions);

  std::vector<ChartSeries> codes;
  int status = STATUS_OK;
  std::string title;
  if (portfolio) {
    const std::string file = arguments.operand(0);
    std::vector<Holding> holdings;
    std::vector<PortfolioProblem> problems;
    if (!readPortfolio(file, db, holdings, problems, problem)) return fail(problem);
    status = printProblems(problems);
    if (holdings.empty()) return fail(stringFormat("%s: brak akcji w portfelu", file.c_str()));
    const PortfolioHistory history = portfolioHistory(holdings, db);
    if (!history.fits)
      return fail(
          stringFormat("%s: kwoty portfela nie mieszcza sie w zakresie liczb moxdb", file.c_str()));
    // The line starts where every holding has a close; sessions before would draw a part.
    firstRow = std::max(firstRow, history.start < 0 ? db.sessionCount : history.start);
    codes.push_back(portfolioLine(history, static_cast<size_t>(firstRow), "Portfel"));
    bool any = false;  // a value to draw: above 0, as a price must be
    for (double value : codes[0].values) any = any || value > 0;
    if (!any)
      return fail(
          stringFormat("%s: portfel nie ma wartosci w pokazanych sesjach (brak sesji z "
                       "kursem kazdej spolki)",
                       file.c_str()));
    title = "Portfel " + file;
  }
  for (const std::string& typed : portfolio ? std::vector<std::string>{} : arguments.positional) {
    int company = -1;
    for (int c = 0; c < db.companyCount && company < 0; ++c)
      if (codeMatches(db, c, typed)) company = c;
    if (company < 0) return fail(stringFormat("nieznany kod spolki %s", typed.c_str()));
    ChartSeries series;
    series.label = shownCode(db, company);
    bool any = false;
    for (int row = firstRow; row < db.sessionCount; ++row) {
      series.values.push_back(chartValue(closeAt(db, company, row)));
      any = any || !std::isnan(series.values.back());
    }
    if (!any)
      return fail(stringFormat("%s: brak kursow w pokazanych sesjach", series.label.c_str()));
    codes.push_back(series);
  }
  ChartData chart;
  for (int row = firstRow; row < db.sessionCount; ++row) chart.dates.push_back(dateBelow(db, row));
  ChartSeries wig;
  wig.label = "WIG";
  for (int row = firstRow; row < db.sessionCount; ++row)
    wig.values.push_back(chartValue(wigAt(db, row)));
  chart.series = chartLines(codes, wig);

  if (svg) {
    SvgChartOptions options;
    if (width > 0) options.width = width;
    if (height > 0) options.height = height;
    options.title = title;
    for (const ChartSeries& series : portfolio ? std::vector<ChartSeries>{} : codes)
      options.title += (options.title.empty() ? "" : ", ") + series.label;
    const std::string file = arguments.text("--svg");
    if (databaseFileNamed(file, path))
      return fail(stringFormat("%s to baza, nie plik na wykres", file.c_str()));
    if (!writeOutput(file, svgChart(chart, options), problem)) return fail(problem);
    return status;
  }

  TextChartOptions options;
  options.width = width > 0 ? width : terminalWidth();
  if (height > 0) options.rows = height;
  options.braille = !arguments.has("--ascii") && textIsUtf8();
  options.colour = colourWanted(colourMode, terminalShowsColour(stdout), std::getenv("NO_COLOR"),
                                std::getenv("TERM"));
  if (!writeOutput("", textChart(chart, options), problem)) return fail(problem);
  return status;
}
