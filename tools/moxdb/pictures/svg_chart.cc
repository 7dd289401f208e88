// The SVG chart: axes, grid, dates, price labels, a legend and the trades' marks.
#include <algorithm>
#include <charconv>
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

// No red and no green: a series' colour says which line it is, never a rise or a fall. The
// first is the neutral colour of a line without a tone.
const char* const SVG_COLOURS[] = {toneColour(0), "#ff7f0e", "#9467bd",
                                   "#8c564b",     "#17becf", "#7f7f7f"};
static_assert(sizeof SVG_COLOURS / sizeof *SVG_COLOURS == PALETTE);

std::string xmlText(const std::string& text, bool utf8) {
  std::string shown = text;
  makeShowable(shown.data(), shown.size(), utf8 ? ShownBytes::utf8 : ShownBytes::ascii);
  return markupText(shown);
}

// The bytes of printf's "%.1f" at a fraction of its cost: a report draws thousands of points,
// and printf took a third of its time. Room for the longest double.
std::string svgNumber(double value) {
  char text[320];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  return std::string(text, written.ptr);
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
