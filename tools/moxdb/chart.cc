// moxdb chart: closes of one or more companies, and the WIG beside them, as a line chart on the
// terminal or in an SVG file. The picture comes from chart_picture; here are the database, the
// terminal's width, its character set and colours, and the writing.
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "database/format.h"
#include "database/quote_database.h"
#include "platform/stream_kind.h"
#include "tools/moxdb/chart_picture.h"
#include "tools/moxdb/moxdb.h"
#include "tools/moxdb/session_date.h"
#include "tools/moxdb/text_table.h"

namespace {

QuoteDatabase chartDatabase;  // some 190 KB, too much for a stack

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

bool wholeNumber(const std::string& text, int low, int high, int& value) {
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && value >= low && value <= high;
}

// A code as typed matches a company's code ignoring case and the blanks that pad it.
bool sameCode(const std::string& typed, const CompanyCode& stored) {
  std::string code(stored.data());
  code.erase(code.find_last_not_of(' ') + 1);
  if (code.size() != typed.size()) return false;
  for (size_t i = 0; i < code.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(code[i])) !=
        std::toupper(static_cast<unsigned char>(typed[i])))
      return false;
  return true;
}

std::string trimmedCode(const CompanyCode& stored) {
  std::string code(stored.data());
  code.erase(code.find_last_not_of(' ') + 1);
  return code;
}

// A session's date; a label that is no date is shown as it stands, an empty one as the
// session's number.
std::string sessionText(const QuoteDatabase& db, int row) {
  const LabelField& label = db.sessionLabels[static_cast<size_t>(row)];
  if (auto date = labelDate(label)) return isoText(*date);
  size_t length = std::min<size_t>(label.bytes[0], CODE_LENGTH);
  std::string text(reinterpret_cast<const char*>(label.bytes.data() + 1), length);
  text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
  text.erase(0, text.find_first_not_of(' '));
  if (text.empty()) return "#" + std::to_string(db.droppedCount + row + 1);
  return text;
}

// A stored close, or no value outside the company's stored run and where the price is 0.
double close(const QuoteDatabase& db, int company, int row) {
  const CompanyRecord& record = db.companies[static_cast<size_t>(company)];
  int first = record.firstSession - 1;
  if (row < first || row >= first + record.sessionSpan) return NO_VALUE;
  double value = db.priceTable[static_cast<size_t>(company)][static_cast<size_t>(row)];
  return std::isfinite(value) && value > 0 ? value : NO_VALUE;
}

int terminalWidth() {
  int columns = terminalColumns(stdout);
  if (columns > 0) return columns;
  const char* variable = std::getenv("COLUMNS");
  if (variable != nullptr && wholeNumber(variable, 1, 10000, columns)) return columns;
  return 80;
}

bool utf8Locale() {
  std::setlocale(LC_CTYPE, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

bool writeFile(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0) written = false;
  if (!written) std::remove(path.c_str());
  return written;
}

}  // namespace

int runChart(const std::vector<std::string>& words) {
  Arguments arguments;
  std::string problem;
  if (!parseArguments(words, {"--ascii"},
                      {"--db", "--sessions", "--svg", "--width", "--height", "--color"}, arguments,
                      problem))
    return usageError("chart", problem);
  if (arguments.positional.empty()) return usageError("chart", "brak kodu spolki");
  ColourMode colourMode;
  if (!parseColourMode(arguments.value("--color", "auto"), colourMode))
    return usageError("chart", "--color: auto, always albo never");
  const bool svg = arguments.values.count("--svg") > 0;
  int sessions = MAX_SESSIONS, width = 0, height = 0;
  if (arguments.values.count("--sessions") &&
      !wholeNumber(arguments.value("--sessions", ""), 1, MAX_SESSIONS, sessions))
    return usageError("chart", stringFormat("--sessions: liczba od 1 do %d", MAX_SESSIONS));
  const int widest = svg ? 10000 : 1000, lowest = svg ? 200 : 20;
  if (arguments.values.count("--width") &&
      !wholeNumber(arguments.value("--width", ""), lowest, widest, width))
    return usageError("chart", stringFormat("--width: liczba od %d do %d", lowest, widest));
  const int highest = svg ? 10000 : 200, shortest = svg ? 150 : 2;
  if (arguments.values.count("--height") &&
      !wholeNumber(arguments.value("--height", ""), shortest, highest, height))
    return usageError("chart", stringFormat("--height: liczba od %d do %d", shortest, highest));

  const std::string path = arguments.value("--db", "MOX.DAT");
  DatabaseCheck check;
  LoadStatus status = readDatabase(path.c_str(), chartDatabase, check);
  if (status == LoadStatus::cannotOpen)
    return fail(stringFormat("nie moge otworzyc pliku %s", path.c_str()));
  if (status != LoadStatus::ok)
    return fail(stringFormat("plik %s jest uszkodzony (szczegoly: moxdb check %s)", path.c_str(),
                             path.c_str()));
  const QuoteDatabase& db = chartDatabase;
  if (db.sessionCount <= 0) return fail(stringFormat("%s: brak sesji", path.c_str()));

  const int firstRow = std::max(0, db.sessionCount - sessions);
  ChartData chart;
  for (int row = firstRow; row < db.sessionCount; ++row)
    chart.dates.push_back(sessionText(db, row));

  std::vector<ChartSeries> codes;
  for (const std::string& typed : arguments.positional) {
    int company = -1;
    for (int c = 0; c < db.companyCount && company < 0; ++c)
      if (sameCode(typed, db.companyCodes[static_cast<size_t>(c)])) company = c;
    if (company < 0) return fail(stringFormat("nieznany kod spolki %s", typed.c_str()));
    ChartSeries series;
    series.label = trimmedCode(db.companyCodes[static_cast<size_t>(company)]);
    bool any = false;
    for (int row = firstRow; row < db.sessionCount; ++row) {
      series.values.push_back(close(db, company, row));
      any = any || !std::isnan(series.values.back());
    }
    if (!any)
      return fail(stringFormat("%s: brak kursow w pokazanych sesjach", series.label.c_str()));
    codes.push_back(series);
  }
  ChartSeries wig;
  wig.label = "WIG";
  for (int row = firstRow; row < db.sessionCount; ++row) {
    double value = db.wigTable[static_cast<size_t>(row)];
    wig.values.push_back(std::isfinite(value) && value > 0 ? value : NO_VALUE);
  }
  chart.series = chartLines(codes, wig);

  if (svg) {
    SvgChartOptions options;
    if (width > 0) options.width = width;
    if (height > 0) options.height = height;
    for (const ChartSeries& series : codes)
      options.title += (options.title.empty() ? "" : ", ") + series.label;
    const std::string file = arguments.value("--svg", "");
    std::error_code error;
    if (std::filesystem::equivalent(file, path, error))
      return fail(stringFormat("%s to baza, nie plik na wykres", file.c_str()));
    if (!writeFile(file, svgChart(chart, options)))
      return fail(stringFormat("blad zapisu pliku %s", file.c_str()));
    return STATUS_OK;
  }

  TextChartOptions options;
  options.width = width > 0 ? width : terminalWidth();
  if (height > 0) options.rows = height;
  options.braille = !arguments.has("--ascii") && utf8Locale();
  options.colour = colourWanted(colourMode, streamIsTerminal(stdout), std::getenv("NO_COLOR"),
                                std::getenv("TERM"));
  std::string text = textChart(chart, options);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    return fail("blad zapisu na standardowe wyjscie");
  return STATUS_OK;
}
