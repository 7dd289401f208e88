// Line charts of price series drawn as text: braille or ASCII for a terminal, SVG for a browser.
// Pure functions: the series and the size come in, the picture comes out; whoever calls them
// decides the terminal's width, the character set and the colours.
#pragma once

#include <string>
#include <vector>

// One line of the chart. A value that is not finite, or not above zero, is no value: the line
// has a gap there.
struct ChartSeries {
  std::string label;  // the legend's text
  std::vector<double> values;
  const char* colour = nullptr;  // "#RRGGBB" in the SVG; the palette's (svgColour) when none
};

// Every series has one value per entry of `dates`, the labels of the horizontal axis.
struct ChartData {
  std::vector<std::string> dates;
  std::vector<ChartSeries> series;
};

// Ranges whose highs differ by more than this factor are drawn in the first code's scale.
constexpr double REBASE_SPREAD = 3.0;

// The lines to draw for `codes` (the first code as it stands) and the index: the index always
// in the first code's scale, every further code too when the highs of the codes' ranges differ
// by more than REBASE_SPREAD. A line is rebased at the first point where both it and the first
// code have a value, and its label says so. The index is left out when it has no common point
// with the first code.
std::vector<ChartSeries> chartLines(const std::vector<ChartSeries>& codes,
                                    const ChartSeries& index);

struct TextChartOptions {
  int width = 80;       // columns of the whole chart, the scale included
  int rows = 16;        // rows of the plot
  bool braille = true;  // U+2800 cells of 2x4 dots, else one ASCII character a cell
  bool colour = false;  // ANSI colours per series; without them braille lines differ by dots
};

// The plot with the price scale on its left, the first, middle and last dates below it and a
// legend, lines ending in "\n".
std::string textChart(const ChartData& chart, const TextChartOptions& options);

struct SvgChartOptions {
  int width = 800;  // pixels
  int height = 450;
  std::string title;
  int fontSize = 12;  // pixels of the labels; the title's is a sixth larger
  // For a picture inside an HTML page: no XML declaration and no namespace attribute, and ids
  // made unique on the page by a prefix.
  bool embedded = false;
  std::string idPrefix;
  // The text a reader hears or reads instead of the picture (role="img", aria-label and
  // <title>), in UTF-8; none when empty.
  std::string alternative;
  // The picture's own texts in UTF-8 (for a page), else in ASCII, any other byte as '?'.
  bool utf8 = false;
  // Points marked: a buy by a triangle up at the plot's foot, a sale by one down at its head,
  // with a key under the legend that names them by these labels.
  std::vector<size_t> buys, sales;
  std::string buysLabel = "kupno", salesLabel = "sprzedaz";
};

// A value on the price axis and its label.
struct AxisTick {
  double value;
  std::string text;
};

// At most `most` ticks at round values inside low..high, their step 1, 2, 2.5 or 5 times a
// power of ten (the finest such step that gives no more), each labelled with the step's
// decimals; none for an empty range.
std::vector<AxisTick> axisTicks(double low, double high, int most);

// A self-contained SVG document: axes, grid, dates, price labels, a legend, and one polyline
// per unbroken run of each series (the plot area is the rect with id "plot", the legend the
// group with id "legend", both after the idPrefix).
std::string svgChart(const ChartData& chart, const SvgChartOptions& options);

// The colour of series `index` in the SVG, "#RRGGBB": no red and no green, which the page
// keeps for falls and rises; the first is the neutral one.
const char* svgColour(size_t index);
