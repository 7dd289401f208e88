#include "tools/moxdb/pictures/chart_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "platform/shown_bytes.h"
#include "tools/moxdb/pictures/markup.h"
#include "tools/moxdb/pictures/text_table.h"

namespace {

bool hasValue(double value) {
  return std::isfinite(value) && value > 0;
}

// Whatever a picture shows of a label: printable ASCII, so that neither a terminal nor an XML
// reader is handed control bytes or broken UTF-8.
std::string plainText(const std::string& text) {
  std::string plain = text;
  makeShowable(plain.data(), plain.size(), ShownBytes::ascii);
  return plain;
}

std::string twoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

struct Scale {
  double low = 0, high = 1;
};

// The lowest and highest value drawn, so the scale's ends are the extremes themselves.
Scale scaleOf(const ChartData& chart) {
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const ChartSeries& series : chart.series)
    for (double value : series.values)
      if (hasValue(value)) {
        low = std::min(low, value);
        high = std::max(high, value);
      }
  if (!(low <= high)) return {};
  if (low == high) {
    double pad = std::max(high * 0.01, 0.01);
    return {low - pad, high + pad};
  }
  return {low, high};
}

size_t pointCount(const ChartData& chart) {
  size_t count = chart.dates.size();
  for (const ChartSeries& series : chart.series) count = std::max(count, series.values.size());
  return count;
}

double valueAt(const ChartSeries& series, size_t i) {
  return i < series.values.size() ? series.values[i] : std::numeric_limits<double>::quiet_NaN();
}

// The first, middle and last point: the ones that get a date below the plot.
std::vector<size_t> datedPoints(size_t count) {
  std::vector<size_t> points;
  if (count == 0) return points;
  points.push_back(0);
  if (count > 1) points.push_back(count - 1);
  if (count > 2) points.push_back((count - 1) / 2);
  return points;
}

// ---- the terminal chart -------------------------------------------------------------------

const char* const ANSI_COLOURS[] = {"31", "34", "32", "35", "33", "36"};
const char ASCII_MARKS[] = {'*', '+', 'o', 'x', '#', '@'};
constexpr size_t PALETTE = sizeof ASCII_MARKS;

// The bit of dot (dx, dy) in a braille cell.
constexpr uint8_t BRAILLE_BITS[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

std::string brailleCell(uint8_t bits) {
  std::string cell(3, '\0');
  cell[0] = static_cast<char>(0xE2);
  cell[1] = static_cast<char>(0xA0 | (bits >> 6));
  cell[2] = static_cast<char>(0x80 | (bits & 0x3F));
  return cell;
}

// One series' dots. In braille without colour, every series after the first draws only every
// (k+1)th dot of its path, so the lines differ by their dotting.
class DotCanvas {
 public:
  DotCanvas(int columns, int rows, bool braille, int spacing)
      : columns_(columns),
        braille_(braille),
        spacing_(spacing),
        cells_(static_cast<size_t>(columns * rows), 0) {}

  int dotWidth() const { return braille_ ? columns_ * 2 : columns_; }
  uint8_t cell(int column, int row) const { return cells_[index(column, row)]; }

  void dot(int x, int y) {
    if (step_++ % spacing_ != 0) return;
    if (!braille_) {
      cells_[index(x, y)] = 1;
      return;
    }
    cells_[index(x / 2, y / 4)] |= BRAILLE_BITS[x % 2][y % 4];
  }
  // A straight run of dots from one point to the next; the first end is already drawn.
  void line(int x0, int y0, int x1, int y1) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    while (x0 != x1 || y0 != y1) {
      int twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        x0 += sx;
      }
      if (twice <= dx) {
        error += dx;
        y0 += sy;
      }
      dot(x0, y0);
    }
  }

 private:
  size_t index(int column, int row) const {
    return static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
  }
  int columns_;
  bool braille_;
  int spacing_;
  int step_ = 0;
  std::vector<uint8_t> cells_;
};

std::string coloured(const std::string& text, size_t series, bool colour) {
  if (!colour) return text;
  return std::string("\x1b[") + ANSI_COLOURS[series % PALETTE] + "m" + text + "\x1b[0m";
}

// What the legend shows before a series' label: a short flat piece of its line.
std::string legendMark(size_t series, const TextChartOptions& options) {
  if (!options.braille) return std::string(3, ASCII_MARKS[series % PALETTE]);
  int spacing = options.colour ? 1 : static_cast<int>(series) + 1;
  DotCanvas sample(3, 1, true, spacing);
  sample.dot(0, 1);
  sample.line(0, 1, 5, 1);
  std::string mark;
  for (int column = 0; column < 3; ++column) mark += brailleCell(sample.cell(column, 0));
  return mark;
}

}  // namespace

std::vector<ChartSeries> chartLines(const std::vector<ChartSeries>& codes,
                                    const ChartSeries& index) {
  std::vector<ChartSeries> lines;
  if (codes.empty()) return lines;
  const ChartSeries& first = codes[0];
  auto rebased = [&](const ChartSeries& series, ChartSeries& line) {
    size_t count = std::min(series.values.size(), first.values.size());
    for (size_t i = 0; i < count; ++i) {
      if (!hasValue(series.values[i]) || !hasValue(first.values[i])) continue;
      double factor = first.values[i] / series.values[i];
      line.label = series.label + " (w skali " + first.label + ")";
      line.values = series.values;
      for (double& value : line.values)
        if (hasValue(value)) value *= factor;
      return true;
    }
    return false;
  };

  double lowestHigh = std::numeric_limits<double>::infinity(), highestHigh = 0;
  for (const ChartSeries& code : codes) {
    double high = 0;
    for (double value : code.values)
      if (hasValue(value)) high = std::max(high, value);
    if (high == 0) continue;
    lowestHigh = std::min(lowestHigh, high);
    highestHigh = std::max(highestHigh, high);
  }
  bool rebaseCodes = highestHigh > lowestHigh * REBASE_SPREAD;

  lines.push_back(first);
  ChartSeries line;
  if (rebased(index, line)) lines.push_back(line);
  for (size_t i = 1; i < codes.size(); ++i) {
    if (rebaseCodes && rebased(codes[i], line))
      lines.push_back(line);
    else
      lines.push_back(codes[i]);
  }
  return lines;
}

namespace {

// Where the terminal chart puts things: the plot in cells and in dots, and the price labels on
// its left.
struct TextPlot {
  int rows = 0;     // cells down
  int columns = 0;  // cells across
  int dotsPerRow = 1;
  int dotHeight = 0;
  int dotWidth = 0;
  int cellWidth = 1;  // dots across a cell
  Scale scale;
  size_t count = 0;                    // points of the longest series
  std::vector<std::string> rowLabels;  // per row; empty where a row has none
  size_t labelWidth = 0;
  int margin = 0;  // the labels, a blank and the axis

  int xOf(size_t i) const {
    if (count < 2) return (dotWidth - 1) / 2;
    return static_cast<int>(
        std::lround(static_cast<double>(i) * (dotWidth - 1) / static_cast<double>(count - 1)));
  }
  int yOf(double value) const {
    double y = (scale.high - value) / (scale.high - scale.low) * (dotHeight - 1);
    return std::clamp(static_cast<int>(std::lround(y)), 0, dotHeight - 1);
  }
};

// Labels on the top and bottom rows (the extremes), the middle one and, when there is room,
// the quarters.
std::vector<std::string> rowLabelsOf(const TextPlot& plot) {
  const int rows = plot.rows;
  std::vector<std::string> labels(static_cast<size_t>(rows));
  std::vector<int> labelled = {0, rows - 1};
  if (rows >= 5) labelled.push_back((rows - 1) / 2);
  if (rows >= 9) {
    labelled.push_back((rows - 1) / 4);
    labelled.push_back(3 * (rows - 1) / 4);
  }
  const Scale& scale = plot.scale;
  for (int row : labelled) {
    double centre = row * plot.dotsPerRow + (plot.dotsPerRow - 1) / 2.0;
    double value = row == 0 ? scale.high
                   : row == rows - 1
                       ? scale.low
                       : scale.high - (scale.high - scale.low) * centre / (plot.dotHeight - 1);
    labels[static_cast<size_t>(row)] = twoDecimals(value);
  }
  return labels;
}

TextPlot textPlotOf(const ChartData& chart, const TextChartOptions& options) {
  TextPlot plot;
  plot.rows = std::max(options.rows, 2);
  plot.scale = scaleOf(chart);
  plot.dotsPerRow = options.braille ? 4 : 1;
  plot.dotHeight = plot.rows * plot.dotsPerRow;
  plot.rowLabels = rowLabelsOf(plot);
  for (const std::string& label : plot.rowLabels)
    plot.labelWidth = std::max(plot.labelWidth, label.size());
  plot.margin = static_cast<int>(plot.labelWidth) + 2;
  plot.columns = std::max(options.width - plot.margin, 10);
  plot.cellWidth = options.braille ? 2 : 1;
  // Without a series there are no dots: the dates are placed as if each cell were one.
  plot.dotWidth = chart.series.empty() ? plot.columns : plot.columns * plot.cellWidth;
  plot.count = pointCount(chart);
  return plot;
}

// Each series' line on a canvas of its own, gaps left where it has no value.
std::vector<DotCanvas> drawnSeries(const ChartData& chart, const TextChartOptions& options,
                                   const TextPlot& plot) {
  std::vector<DotCanvas> canvases;
  for (size_t k = 0; k < chart.series.size(); ++k) {
    int spacing = options.braille && !options.colour ? static_cast<int>(k) + 1 : 1;
    DotCanvas& canvas = canvases.emplace_back(plot.columns, plot.rows, options.braille, spacing);
    bool previous = false;
    int px = 0, py = 0;
    for (size_t i = 0; i < plot.count; ++i) {
      double value = valueAt(chart.series[k], i);
      if (!hasValue(value)) {
        previous = false;
        continue;
      }
      int x = plot.xOf(i), y = plot.yOf(value);
      if (previous)
        canvas.line(px, py, x, y);
      else
        canvas.dot(x, y);
      previous = true;
      px = x;
      py = y;
    }
  }
  return canvases;
}

// One row of cells, the first series drawn over the others, blanks after the last drawn cell
// left out.
std::string rowCells(const std::vector<DotCanvas>& canvases, const TextChartOptions& options,
                     int columns, int row) {
  std::string cells;
  size_t kept = 0;  // bytes of `cells` up to its last drawn cell
  int current = -1;
  for (int column = 0; column < columns; ++column) {
    int owner = -1;
    uint8_t bits = 0;
    for (size_t k = canvases.size(); k-- > 0;) {
      uint8_t cell = canvases[k].cell(column, row);
      if (cell == 0) continue;
      bits = options.braille ? static_cast<uint8_t>(bits | cell) : cell;
      owner = static_cast<int>(k);
    }
    if (owner < 0) {
      cells += ' ';
      continue;
    }
    if (options.colour && owner != current) {
      cells += std::string("\x1b[") + ANSI_COLOURS[static_cast<size_t>(owner) % PALETTE] + "m";
      current = owner;
    }
    cells += options.braille ? brailleCell(bits)
                             : std::string(1, ASCII_MARKS[static_cast<size_t>(owner) % PALETTE]);
    kept = cells.size();
  }
  cells.resize(kept);
  if (current >= 0) cells += "\x1b[0m";
  return cells;
}

// The plot's rows, each after its price label and the axis.
std::string plotRows(const std::vector<DotCanvas>& canvases, const TextChartOptions& options,
                     const TextPlot& plot) {
  std::string text;
  const char* tick = options.braille ? "\u2524" : "+";
  const char* bar = options.braille ? "\u2502" : "|";
  for (int row = 0; row < plot.rows; ++row) {
    const std::string& label = plot.rowLabels[static_cast<size_t>(row)];
    text += std::string(plot.labelWidth - label.size(), ' ') + label + " ";
    text += label.empty() ? bar : tick;
    text += rowCells(canvases, options, plot.columns, row) + "\n";
  }
  return text;
}

// The line of dates below the axis, marking in `ticks` the columns of the points they belong to.
std::string dateLineOf(const ChartData& chart, const TextPlot& plot, std::vector<bool>& ticks) {
  const int margin = plot.margin;
  std::string dateLine(static_cast<size_t>(margin + plot.columns), ' ');
  std::vector<size_t> points = datedPoints(plot.count);
  for (size_t n = 0; n < points.size(); ++n) {
    if (points[n] >= chart.dates.size()) continue;
    std::string date = plainText(chart.dates[points[n]]);
    int column = plot.xOf(points[n]) / plot.cellWidth;
    int length = static_cast<int>(date.size());
    // The first date starts at its point, the last ends at its, the middle (or a lone one) is
    // centred on its.
    int start = plot.count == 1 || n == 2 ? column - length / 2
                : n == 0                  ? column
                                          : column - length + 1;
    start += margin;
    if (start < 0 || start + length > static_cast<int>(dateLine.size())) continue;
    // A date keeps a blank between itself and those already placed.
    int from = std::max(start - 1, 0);
    int to = std::min(start + length + 1, static_cast<int>(dateLine.size()));
    if (dateLine.find_first_not_of(' ', static_cast<size_t>(from)) < static_cast<size_t>(to))
      continue;
    dateLine.replace(static_cast<size_t>(start), date.size(), date);
    ticks[static_cast<size_t>(column)] = true;
  }
  dateLine.erase(dateLine.find_last_not_of(' ') + 1);
  return dateLine;
}

// The axis with a tick under each dated point, and the dates.
std::string dateAxis(const ChartData& chart, const TextChartOptions& options,
                     const TextPlot& plot) {
  std::vector<bool> ticks(static_cast<size_t>(plot.columns), false);
  const std::string dateLine = dateLineOf(chart, plot, ticks);
  std::string text = std::string(plot.labelWidth + 1, ' ') + (options.braille ? "\u2514" : "+");
  for (int column = 0; column < plot.columns; ++column) {
    bool marked = ticks[static_cast<size_t>(column)];
    text += options.braille ? (marked ? "\u252c" : "\u2500") : (marked ? "+" : "-");
  }
  return text + "\n" + dateLine + "\n";
}

// The legend, wrapped at the chart's width.
std::string legend(const ChartData& chart, const TextChartOptions& options, const TextPlot& plot) {
  const int margin = plot.margin;
  std::string text;
  std::string line(static_cast<size_t>(margin), ' ');
  int used = margin;
  bool empty = true;
  for (size_t k = 0; k < chart.series.size(); ++k) {
    std::string label = plainText(chart.series[k].label);
    int length = 3 + 1 + static_cast<int>(label.size());
    if (!empty && used + 3 + length > margin + plot.columns) {
      text += line + "\n";
      line.assign(static_cast<size_t>(margin), ' ');
      used = margin;
      empty = true;
    }
    if (!empty) {
      line += "   ";
      used += 3;
    }
    line += coloured(legendMark(k, options), k, options.colour) + " " + label;
    used += length;
    empty = false;
  }
  if (!empty) text += line + "\n";
  return text;
}

}  // namespace

std::string textChart(const ChartData& chart, const TextChartOptions& options) {
  const TextPlot plot = textPlotOf(chart, options);
  const std::vector<DotCanvas> canvases = drawnSeries(chart, options, plot);
  return plotRows(canvases, options, plot) + dateAxis(chart, options, plot) +
         legend(chart, options, plot);
}

// ---- the SVG --------------------------------------------------------------------------------

namespace {

// No red and no green: a series' colour says which line it is, never a rise or a fall. The
// first is the neutral colour of a line without a tone.
const char* const SVG_COLOURS[] = {toneColour(0), "#ff7f0e", "#9467bd",
                                   "#8c564b",     "#17becf", "#7f7f7f"};

std::string xmlText(const std::string& text, bool utf8) {
  std::string shown = text;
  makeShowable(shown.data(), shown.size(), utf8 ? ShownBytes::utf8 : ShownBytes::ascii);
  return markupText(shown);
}

std::string svgNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Where the SVG puts things: the plot's box, the axis' ticks and each point's place. Every
// distance is in the 12-pixel type's measure times `unit`, so bigger type takes more room.
struct SvgPlot {
  double width = 0, height = 0;
  double unit = 1;  // the type's size / 12
  double left = 0, top = 0, plotWidth = 0, plotHeight = 0;
  double inset = 6;  // the lines keep clear of the plot's frame by more than their own width
  Scale scale;
  std::vector<AxisTick> ticks;
  size_t count = 0;
  bool utf8 = false;  // the texts keep their UTF-8 letters

  double xOf(size_t i) const {
    if (count < 2) return left + plotWidth / 2;
    return left + inset +
           (plotWidth - 2 * inset) * static_cast<double>(i) / static_cast<double>(count - 1);
  }
  double yOf(double value) const {
    return top + inset + (plotHeight - 2 * inset) * (scale.high - value) / (scale.high - scale.low);
  }
  double bottom() const { return top + plotHeight; }
};

SvgPlot svgPlotOf(const ChartData& chart, const SvgChartOptions& options) {
  SvgPlot plot;
  plot.width = std::max(options.width, 200);
  plot.height = std::max(options.height, 150);
  plot.unit = std::max(options.fontSize, 6) / 12.0;
  plot.utf8 = options.utf8;
  plot.scale = scaleOf(chart);
  plot.count = pointCount(chart);
  plot.ticks = axisTicks(plot.scale.low, plot.scale.high, 6);
  size_t labelWidth = 0;
  for (const AxisTick& tick : plot.ticks) labelWidth = std::max(labelWidth, tick.text.size());
  const double unit = plot.unit;
  // Room for the labels at about 7 pixels a character of 12-pixel type.
  plot.left = (14 + 7.0 * static_cast<double>(labelWidth)) * unit;
  plot.top = (options.title.empty() ? 16 : 36) * unit;
  const bool marked = !options.buys.empty() || !options.sales.empty();
  const double below =
      (40 + 20.0 * static_cast<double>(chart.series.size() + (marked ? 1 : 0))) * unit;
  plot.plotWidth = std::max(plot.width - plot.left - 24, 40.0);
  plot.plotHeight = std::max(plot.height - plot.top - below, 40.0);
  return plot;
}

const char* colourOf(const ChartData& chart, size_t k) {
  const char* own = chart.series[k].colour;
  return own != nullptr ? own : svgColour(k);
}

// The element's opening, its text alternative, the white ground and the title.
std::string svgOpening(const SvgChartOptions& options, const SvgPlot& plot) {
  // Inside an HTML page the parser gives the element its namespace, and a second declaration
  // would be the only outside reference on the page.
  std::string svg = options.embedded ? "<svg"
                                     : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<svg xmlns=\"http://www.w3.org/2000/svg\"";
  svg += " width=\"" + svgNumber(plot.width) + "\" height=\"" + svgNumber(plot.height) +
         "\" viewBox=\"0 0 " + svgNumber(plot.width) + " " + svgNumber(plot.height) +
         "\" font-family=\"sans-serif\" font-size=\"" + svgNumber(12 * plot.unit) + "\"";
  if (!options.alternative.empty()) {
    const std::string label = markupText(options.alternative);
    svg += " role=\"img\" aria-label=\"" + label + "\">\n<title>" + label + "</title>\n";
  } else {
    svg += ">\n";
  }
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  if (!options.title.empty())
    svg += "<text x=\"" + svgNumber(plot.left) + "\" y=\"" + svgNumber(22 * plot.unit) +
           "\" font-size=\"" + svgNumber(14 * plot.unit) + "\" font-weight=\"bold\">" +
           xmlText(options.title, plot.utf8) + "</text>\n";
  return svg;
}

// A grid line at each tick and at each dated point, the plot's frame, and the ticks' labels.
std::string svgGrid(const SvgPlot& plot, const std::vector<size_t>& points,
                    const std::string& idPrefix) {
  std::string svg = "<g stroke=\"#dddddd\" stroke-width=\"1\">\n";
  for (const AxisTick& tick : plot.ticks) {
    const std::string y = svgNumber(plot.yOf(tick.value));
    svg += "<line x1=\"" + svgNumber(plot.left) + "\" y1=\"" + y + "\" x2=\"" +
           svgNumber(plot.left + plot.plotWidth) + "\" y2=\"" + y + "\"/>\n";
  }
  for (size_t point : points)
    svg += "<line x1=\"" + svgNumber(plot.xOf(point)) + "\" y1=\"" + svgNumber(plot.top) +
           "\" x2=\"" + svgNumber(plot.xOf(point)) + "\" y2=\"" + svgNumber(plot.bottom()) +
           "\"/>\n";
  svg += "</g>\n";
  svg += "<rect id=\"" + idPrefix + "plot\" x=\"" + svgNumber(plot.left) + "\" y=\"" +
         svgNumber(plot.top) + "\" width=\"" + svgNumber(plot.plotWidth) + "\" height=\"" +
         svgNumber(plot.plotHeight) + "\" fill=\"none\" stroke=\"#555555\" stroke-width=\"1\"/>\n";
  svg += "<g fill=\"#222222\" text-anchor=\"end\">\n";
  for (const AxisTick& tick : plot.ticks)
    svg += "<text x=\"" + svgNumber(plot.left - 6 * plot.unit) + "\" y=\"" +
           svgNumber(plot.yOf(tick.value) + 4 * plot.unit) + "\">" + tick.text + "</text>\n";
  return svg + "</g>\n";
}

// Dates: the first from the plot's left edge, the last up to its right, the middle centred
// when the plot is wide enough for three.
std::string svgDates(const ChartData& chart, const SvgPlot& plot,
                     const std::vector<size_t>& points) {
  std::string svg = "<g fill=\"#222222\">\n";
  for (size_t n = 0; n < points.size(); ++n) {
    if (points[n] >= chart.dates.size()) continue;
    if (n == 2 && plot.plotWidth < 300 * plot.unit) continue;
    bool centred = plot.count == 1 || n == 2;
    const char* anchor = centred ? "middle" : n == 0 ? "start" : "end";
    double x = centred ? plot.xOf(points[n]) : n == 0 ? plot.left : plot.left + plot.plotWidth;
    svg += "<text x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(plot.bottom() + 18 * plot.unit) +
           "\" text-anchor=\"" + anchor + "\">" + xmlText(chart.dates[points[n]], plot.utf8) +
           "</text>\n";
  }
  return svg + "</g>\n";
}

// One polyline per unbroken run of each series, the first series last so that it lies on top.
std::string svgLines(const ChartData& chart, const SvgPlot& plot) {
  std::string svg;
  for (size_t k = chart.series.size(); k-- > 0;) {
    std::vector<std::string> runs(1);
    for (size_t i = 0; i < plot.count; ++i) {
      double value = valueAt(chart.series[k], i);
      if (!hasValue(value)) {
        if (!runs.back().empty()) runs.emplace_back();
        continue;
      }
      runs.back() += (runs.back().empty() ? "" : " ") + svgNumber(plot.xOf(i)) + "," +
                     svgNumber(plot.yOf(value));
    }
    for (std::string& run : runs) {
      if (run.empty()) continue;
      if (run.find(' ') == std::string::npos) run += " " + run;  // a lone point shows as a dot
      svg += "<polyline fill=\"none\" stroke=\"" + std::string(colourOf(chart, k)) +
             "\" stroke-width=\"2\" stroke-linejoin=\"round\" stroke-linecap=\"round\" points=\"" +
             run + "\"/>\n";
    }
  }
  return svg;
}

std::string svgLegend(const ChartData& chart, const SvgPlot& plot, const std::string& idPrefix) {
  const double unit = plot.unit;
  std::string svg = "<g id=\"" + idPrefix + "legend\" fill=\"#222222\">\n";
  for (size_t k = 0; k < chart.series.size(); ++k) {
    double y = plot.bottom() + (40 + 20.0 * static_cast<double>(k)) * unit;
    svg += "<line x1=\"" + svgNumber(plot.left) + "\" y1=\"" + svgNumber(y - 4 * unit) +
           "\" x2=\"" + svgNumber(plot.left + 24 * unit) + "\" y2=\"" + svgNumber(y - 4 * unit) +
           "\" stroke=\"" + colourOf(chart, k) + "\" stroke-width=\"3\"/>\n";
    svg += "<text x=\"" + svgNumber(plot.left + 32 * unit) + "\" y=\"" + svgNumber(y) + "\">" +
           xmlText(chart.series[k].label, plot.utf8) + "</text>\n";
  }
  return svg + "</g>\n";
}

// A triangle of side about 10 pixels of 12-pixel type centred on x, y: pointing up or down.
std::string svgTriangle(double x, double y, double unit, bool up) {
  const double half = 5 * unit, tip = (up ? -5 : 5) * unit;
  return "<path d=\"M" + svgNumber(x) + " " + svgNumber(y + tip) + " L" + svgNumber(x + half) +
         " " + svgNumber(y - tip) + " L" + svgNumber(x - half) + " " + svgNumber(y - tip) +
         " Z\"/>\n";
}

// The buys at the plot's foot, the sales at its head, and their key under the legend.
std::string svgMarks(const ChartData& chart, const SvgPlot& plot, const SvgChartOptions& options) {
  if (options.buys.empty() && options.sales.empty()) return "";
  const std::string& idPrefix = options.idPrefix;
  const double unit = plot.unit, inside = 7 * unit;
  std::string svg = "<g id=\"" + idPrefix + "marks\" fill=\"#444444\">\n";
  for (size_t point : options.buys)
    if (point < plot.count) svg += svgTriangle(plot.xOf(point), plot.bottom() - inside, unit, true);
  for (size_t point : options.sales)
    if (point < plot.count) svg += svgTriangle(plot.xOf(point), plot.top + inside, unit, false);
  const double y = plot.bottom() + (40 + 20.0 * static_cast<double>(chart.series.size())) * unit;
  double x = plot.left + 12 * unit;
  const auto key = [&](bool up, const std::string& label) {
    svg += svgTriangle(x, y - 4 * unit, unit, up);
    svg += "<text x=\"" + svgNumber(x + 10 * unit) + "\" y=\"" + svgNumber(y) + "\">" +
           xmlText(label, plot.utf8) + "</text>\n";
    x += (24 + 7.0 * static_cast<double>(label.size())) * unit;
  };
  if (!options.buys.empty()) key(true, options.buysLabel);
  if (!options.sales.empty()) key(false, options.salesLabel);
  return svg + "</g>\n";
}

}  // namespace

std::vector<AxisTick> axisTicks(double low, double high, int most) {
  std::vector<AxisTick> ticks;
  if (!(low < high) || most < 1) return ticks;
  // From a step too fine for `most` ticks up, the first of 1, 2, 2.5 and 5 times a power of
  // ten that gives no more than `most`.
  const double power = std::pow(10.0, std::floor(std::log10((high - low) / most)) - 1);
  for (double scale = power;; scale *= 10)
    for (int tenths : {10, 20, 25, 50}) {
      const double step = scale * tenths / 10;
      const double first = std::ceil(low / step - 1e-9), last = std::floor(high / step + 1e-9);
      if (last - first + 1 > most) continue;
      // As many decimals as the step has: 0.25 two, 2.5 one, 20 none.
      const int exponent = static_cast<int>(std::lround(std::log10(scale)));
      const int decimals = std::max(0, -exponent + (tenths == 25 ? 1 : 0));
      for (double n = first; n <= last; ++n) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, n * step);
        ticks.push_back({n * step, text});
      }
      return ticks;
    }
}

const char* svgColour(size_t index) {
  return SVG_COLOURS[index % PALETTE];
}

std::string svgChart(const ChartData& chart, const SvgChartOptions& options) {
  const SvgPlot plot = svgPlotOf(chart, options);
  const std::vector<size_t> points = datedPoints(plot.count);
  return svgOpening(options, plot) + svgGrid(plot, points, options.idPrefix) +
         svgDates(chart, plot, points) + svgLines(chart, plot) + svgMarks(chart, plot, options) +
         svgLegend(chart, plot, options.idPrefix) + "</svg>\n";
}
