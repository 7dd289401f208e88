// What the terminal chart and the SVG both take from a chart's series: which values are drawn,
// the scale's ends, the points and the dated ones. For the pictures' own files only; defined in
// chart_picture.cc, beside the lines they are drawn from.
#pragma once

#include <cstddef>
#include <vector>

struct ChartData;
struct ChartSeries;

// Colours and marks a series cycles through: the terminal's and the SVG's.
constexpr size_t PALETTE = 6;

// A value that is not finite, or not above zero, is no value: the line has a gap there.
bool hasValue(double value);

struct Scale {
  double low = 0, high = 1;
};

// The lowest and highest value drawn, so the scale's ends are the extremes themselves.
Scale scaleOf(const ChartData& chart);

size_t pointCount(const ChartData& chart);
// The series' value at point `i`, none (NaN) past its end.
double valueAt(const ChartSeries& series, size_t i);

// The first, middle and last point: the ones that get a date below the plot.
std::vector<size_t> datedPoints(size_t count);
