// What both charts share: the lines to draw and which of their points have a value.
#include "tools/moxdb/pictures/chart_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/moxdb/pictures/chart_points.h"

// Decides which lines a chart shows and gives the text and SVG drawings one shared reading of
// them. The same test for a usable value governs the scale, the rebasing and the gaps, so a
// skipped value never stretches the axis. Reading past a series' end yields NaN, which that test
// rejects, so a shorter series simply stops early.
bool hasValue(double value) {
  return std::isfinite(value) && value > 0;
}

Scale scaleOf(const ChartData& chart) {
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const ChartSeries& series : chart.series)
    for (double value : series.values)
      if (hasValue(value)) {
        low = std::min(low, value);
        high = std::max(high, value);
      }
  // With no usable value low stays at infinity and high at minus infinity, so the default 0 to 1
  // is returned.
  if (!(low <= high)) return {};
  // A flat chart is widened because the plots divide by high - low: 100 gives 99 to 101.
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

std::vector<size_t> datedPoints(size_t count) {
  std::vector<size_t> points;
  if (count == 0) return points;
  points.push_back(0);
  if (count > 1) points.push_back(count - 1);
  // The middle goes last since callers take position 2 for it: ten points give 0, 9, 4.
  if (count > 2) points.push_back((count - 1) / 2);
  return points;
}

std::vector<ChartSeries> chartLines(const std::vector<ChartSeries>& codes,
                                    const ChartSeries& index) {
  std::vector<ChartSeries> lines;
  if (codes.empty()) return lines;
  const ChartSeries& first = codes[0];
  auto rebased = [&](const ChartSeries& series, ChartSeries& line) {
    size_t count = std::min(series.values.size(), first.values.size());
    for (size_t i = 0; i < count; ++i) {
      if (!hasValue(series.values[i]) || !hasValue(first.values[i])) continue;
      // If the first code is at 50 where this series is at 200, every usable value is multiplied
      // by 0.25.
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
    // A code without values would otherwise pull lowestHigh to 0 and force rebasing.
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
