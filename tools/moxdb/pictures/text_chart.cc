// The terminal chart: braille or ASCII cells, the price scale on the left, dates and a legend.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/shown_bytes.h"
#include "tools/moxdb/pictures/chart_picture.h"
#include "tools/moxdb/pictures/chart_points.h"
#include "tools/moxdb/pictures/markup.h"
#include "tools/moxdb/pictures/text_table.h"

namespace {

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

const char* const ANSI_COLOURS[] = {"31", "34", "32", "35", "33", "36"};
const char ASCII_MARKS[] = {'*', '+', 'o', 'x', '#', '@'};
static_assert(sizeof ANSI_COLOURS / sizeof *ANSI_COLOURS == PALETTE &&
              sizeof ASCII_MARKS == PALETTE);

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
