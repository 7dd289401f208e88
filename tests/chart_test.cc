// moxdb chart: the pictures drawn from known series (braille cells, scale, rebasing, gaps), the
// SVG as an XML reader and a browser see it, and the chart on a real terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "harness.h"
#include "tmux.h"
#include "tools/moxdb/pictures/chart_picture.h"

namespace {

// Stands for a missing value in a series. NaN compares unequal even to itself, so expectations on
// gaps have to go through std::isnan.
const double GAP = std::nan("");

// The dots of a braille chart's plot, as (x, y) pairs, from its rows of text.
std::vector<std::pair<int, int>> brailleDots(const std::string& chart, int rows) {
  // Each cell holds 2 by 4 dots, so a dot's place is the cell's column times 2 and row times 4,
  // plus its place inside the cell. The chart must have at least the given number of rows, each
  // with an axis.
  std::vector<std::pair<int, int>> dots;
  // Indexed by bit number: bits 0 to 2 run down the left half of a cell, 3 to 5 down the right
  // half, and 6 and 7 are the left and right dots of the bottom row. Bit 7 is therefore (1, 3).
  const int bitX[8] = {0, 0, 0, 1, 1, 1, 0, 1}, bitY[8] = {0, 1, 2, 0, 1, 2, 3, 3};
  std::vector<std::string> rowTexts = lines(chart);
  for (int row = 0; row < rows; ++row) {
    const std::string& text = rowTexts[static_cast<size_t>(row)];
    // The plot starts after the axis, a three-byte character.
    size_t axis = text.find("\xe2\x94");
    // Counts cells, not bytes: a blank takes one byte and a braille character three, and the loop
    // header advances the column for both, also on continue.
    int column = 0;
    for (size_t at = axis + 3; at < text.size(); ++column) {
      if (text[at] == ' ') {
        ++at;
        continue;
      }
      // UTF-8 spreads the cell's eight bits over two bytes: the low two bits of the second and the
      // low six of the third. U+2880 is E2 A2 80, which gives 2 << 6 | 0 = 0x80, bit 7 alone.
      unsigned bits = ((static_cast<unsigned char>(text[at + 1]) & 0x03u) << 6) |
                      (static_cast<unsigned char>(text[at + 2]) & 0x3Fu);
      for (int bit = 0; bit < 8; ++bit)
        if (bits & (1u << bit)) dots.emplace_back(column * 2 + bitX[bit], row * 4 + bitY[bit]);
      at += 3;
    }
  }
  return dots;
}

TEST(ChartPicture, BrailleCellsSitWhereTheValuesAreAndGapsStayEmpty) {
  // Two values with gaps between them: two lone dots, at the plot's top left and bottom right.
  ChartData chart{{"a", "b", "c", "d"}, {{"A", {4, GAP, 1, 0}}}};
  TextChartOptions options;
  options.width = 16;  // the scale takes 6 columns, the plot 10, that is 20 dots across
  options.rows = 2;    // 8 dots down
  // The 0 counts as a gap like the NaN: the scale ends at 1.00, not at 0, and the fourth point has
  // no dot. Four points over 20 dots lie 19 / 3 apart, so the third is at 2 * 19 / 3 = 12.67,
  // rounded to 13, in cell 6.
  EXPECT_EQ(textChart(chart, options),
            "4.00 \u2524\u2801\n"        // dot (0, 0)
            "1.00 \u2524      \u2880\n"  // dot (13, 7): the third of four points
            "     \u2514\u252c\u2500\u2500\u252c\u2500\u2500\u2500\u2500\u2500\u252c\n"
            "      a  b     d\n"
            "      \u2812\u2812\u2812 A\n");

  // In ASCII a cell is one character with no dots inside it, so the points are spread over 10
  // columns: the third is at 2 * 9 / 3 = 6, the same column as the braille cell above.
  options.braille = false;
  EXPECT_EQ(textChart(chart, options),
            "4.00 +*\n"
            "1.00 +      *\n"
            "     ++--+-----+\n"
            "      a  b     d\n"
            "      *** A\n");
}

TEST(ChartPicture, ALineIsUnbrokenFromItsFirstValueToItsLast) {
  ChartData chart{{"1", "2", "3"}, {{"A", {1, 2, 4}}}};
  TextChartOptions options;
  options.width = 26;  // 20 columns, 40 dots across
  options.rows = 5;    // 20 dots down
  std::string text = textChart(chart, options);
  // The decoder understands braille only, so this relies on braille being the default of the
  // options.
  auto dots = brailleDots(text, options.rows);
  ASSERT_FALSE(dots.empty()) << text;
  // One dot in every dot column, falling on the screen as the values rise.
  std::vector<int> rowOf(40, -1);
  for (auto [x, y] : dots) {
    // The line climbs 19 dots over 39 columns and never steeper than one dot per column, so a
    // second dot in a column would mean a line drawn twice or with steps.
    EXPECT_EQ(rowOf[static_cast<size_t>(x)], -1) << "two dots in column " << x << "\n" << text;
    rowOf[static_cast<size_t>(x)] = y;
  }
  // Dot rows count downwards: the lowest value, 1, lies on row 19 and the highest, 4, on row 0.
  EXPECT_EQ(rowOf.front(), 19) << text;
  EXPECT_EQ(rowOf.back(), 0) << text;
  for (size_t x = 1; x < rowOf.size(); ++x) {
    ASSERT_NE(rowOf[x], -1) << "column " << x << " empty\n" << text;
    // Equal rows are allowed, since there are more columns than rows and the line must stay level
    // over some of them.
    EXPECT_LE(rowOf[x], rowOf[x - 1]) << text;
  }
}

TEST(ChartPicture, TheScaleRunsFromTheLowestValueToTheHighest) {
  ChartData chart{{"a", "b", "c", "d", "e"},
                  {{"A", {12.5, 17.25, 9.75, 11, GAP}}, {"B", {GAP, 10, 12, 13, 14}}}};
  TextChartOptions options;
  options.rows = 12;
  for (bool braille : {true, false}) {
    options.braille = braille;
    std::vector<std::string> rows = lines(textChart(chart, options));
    // Both ends come from A here, but the scale covers the values of both series and skips their
    // gaps. Labels are right-aligned, hence the blank before 9.75 on the last of the 12 plot rows.
    EXPECT_EQ(rows.front().substr(0, 6), "17.25 ");
    EXPECT_EQ(rows[11].substr(0, 6), " 9.75 ");
  }
}

// The SVG's axis has round values inside the range, never its raw extremes.
TEST(ChartPicture, SvgTicksAreRoundValuesInsideTheRange) {
  struct Case {
    double low, high;
    std::vector<std::string> labels;
  };
  // Ticks are the multiples of a round step that lie within the range. For 25349.34 to 26992.15
  // the step is 250: the first multiple inside is 102 * 250 = 25500, the last 107 * 250 = 26750.
  // An end that is itself a multiple is included, as 0.990 and 1.010 show, and a range of no width
  // has no ticks.
  const Case cases[] = {
      {9.75, 17.25, {"10", "12", "14", "16"}},
      {25349.34, 26992.15, {"25500", "25750", "26000", "26250", "26500", "26750"}},
      {0.137, 0.151, {"0.1375", "0.1400", "0.1425", "0.1450", "0.1475", "0.1500"}},
      {39.2, 50.1, {"40", "42", "44", "46", "48", "50"}},
      {230904.0, 284401.03, {"240000", "250000", "260000", "270000", "280000"}},
      {7.125, 7.25, {"7.14", "7.16", "7.18", "7.20", "7.22", "7.24"}},
      {0.99, 1.01, {"0.990", "0.995", "1.000", "1.005", "1.010"}},
      {100, 100, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> labels;
    for (const AxisTick& tick : axisTicks(c.low, c.high, 6)) {
      // The tolerance is relative to the size of the values, so that a tick exactly on an end,
      // such as 0.99, does not fail through floating-point rounding.
      EXPECT_GE(tick.value, c.low - 1e-9 * c.high) << tick.text;
      EXPECT_LE(tick.value, c.high + 1e-9 * c.high) << tick.text;
      // The label must read back as the tick's value, so it needs enough decimals for the step:
      // with a step of 0.0025, three decimals would turn 0.1375 into 0.138.
      EXPECT_NEAR(tick.value, std::stod(tick.text), 1e-9 * c.high) << tick.text;
      labels.push_back(tick.text);
    }
    EXPECT_EQ(labels, c.labels) << c.low << ".." << c.high;
  }

  // The drawn axis: a label and a grid line at each tick, where the tick's value lies.
  ChartData chart{{"a", "b", "c"}, {{"A", {25349.34, 26992.15, 26000}}}};
  SvgChartOptions options;
  options.height = 400;
  const std::string svg = svgChart(chart, options);
  // The angle brackets tie the match to a whole text element, so the same digits inside a
  // coordinate would not count.
  EXPECT_EQ(svg.find(">26992.15<"), std::string::npos) << svg;
  EXPECT_EQ(svg.find(">25349.34<"), std::string::npos) << svg;
  std::smatch found;
  std::vector<double> ys;
  for (const char* label : {"25500", "26000", "26500"}) {
    // Captures the y attribute that stands last in the tag, right before the label's text.
    const std::regex text(std::string("y=\"([\\d.]+)\">") + label + "</text>");
    // Has to be fatal: without a match there is no captured group to convert to a number in the
    // next step.
    ASSERT_TRUE(std::regex_search(svg, found, text)) << label << "\n" << svg;
    ys.push_back(std::stod(found[1]));
  }
  // Evenly spaced, and 26000 as far from 25500 as a value of 26000 is drawn from one of 25500:
  // the first line's third point (26000) sits on its label's grid line.
  EXPECT_NEAR(ys[0] - ys[1], ys[1] - ys[2], 0.15);
  // Takes the last point of the first polyline: from the end of its tag back to the last space,
  // which separates the points. The string keeps the rest of the SVG behind it, but std::stod
  // stops at the quote after the number.
  const std::string third = svg.substr(svg.rfind(' ', svg.find("\"/>", svg.find("<polyline"))) + 1);
  // A label's y is its text baseline, which lies 4 units below the grid line, and y grows
  // downwards in SVG, so 4 is taken off before comparing.
  EXPECT_NEAR(std::stod(third.substr(third.find(',') + 1)), ys[1] - 4, 0.15) << third;
}

TEST(ChartPicture, ColoursOnlyWhenAskedAndTheFirstSeriesOnTop) {
  // Both series pass through the same cell at the start; it takes the first one's colour.
  ChartData chart{{"a", "b"}, {{"A", {1, 2}}, {"B", {1, 1.5}}}};
  TextChartOptions options;
  options.width = 30;
  options.rows = 4;
  std::string plain = textChart(chart, options);
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  options.colour = true;
  std::string coloured = textChart(chart, options);
  // Both series start at 1, the lowest value, so the shared cell is in the last of the four plot
  // rows.
  std::string bottomRow = lines(coloured)[3];
  // The escape must follow the axis directly, which makes the very first cell red, the colour of
  // A. The blue looked for next is B's, visible once the lines part.
  EXPECT_NE(bottomRow.find("\u2524\x1b[31m"), std::string::npos) << bottomRow;
  EXPECT_NE(coloured.find("\x1b[34m"), std::string::npos);
  // No line leaves a colour on.
  for (const std::string& line : lines(coloured))
    if (line.find('\x1b') != std::string::npos) {
      // The last escape of a line has to be the reset; otherwise the colour would run on into the
      // following line or the user's prompt.
      EXPECT_EQ(line.compare(line.rfind('\x1b'), 4, "\x1b[0m"), 0) << line;
    }
}

TEST(ChartPicture, WithoutColourTheSecondBrailleLineIsDotted) {
  ChartData chart{{"a", "b"}, {{"A", {2, 2}}, {"B", {1, 1}}}};
  TextChartOptions options;
  // The scale takes 6 columns again, which leaves 20 cells of three bytes each: the tail of 3 * 20
  // bytes compared below is exactly the plot.
  options.width = 26;
  options.rows = 2;
  std::vector<std::string> rows = lines(textChart(chart, options));
  // A flat line on the top dot row, solid; the other on the bottom one, every other dot.
  EXPECT_EQ(rows[0].substr(rows[0].size() - 3 * 20), [] {
    std::string all;
    // U+2809 has bits 0 and 3 set, both dots of the cell's top row.
    for (int i = 0; i < 20; ++i) all += "\u2809";
    return all;
  }());
  EXPECT_EQ(rows[1].substr(rows[1].size() - 3 * 20), [] {
    std::string all;
    // U+2840 has only bit 6 set, the left dot of the bottom row, so every second dot column stays
    // empty.
    for (int i = 0; i < 20; ++i) all += "\u2840";
    return all;
  }());
  // The legend shows the same patterns as the lines: U+2812 sets both dots of a row, U+2802 only
  // the left one.
  EXPECT_NE(rows.back().find("\u2812\u2812\u2812 A   \u2802\u2802\u2802 B"), std::string::npos)
      << rows.back();
}

TEST(ChartLines, TheIndexAndDistantCodesAreRebasedToTheFirstCode) {
  struct Case {
    const char* name;
    std::vector<ChartSeries> codes;
    ChartSeries index;
    std::vector<ChartSeries> expected;
  };
  // A series is rebased by the ratio at the first point where both it and the first code have a
  // value. In the second case that is 10 / 500, so 400 becomes 8 and 550 becomes 11. In the last
  // case B's high of 31 is more than three times A's 10, and then C is rebased too, although its
  // own high is only twice A's. The index comes right after the first code, and is left out when
  // it has no values.
  std::vector<Case> cases = {
      {"the index meets the first code's first close",
       {{"A", {10, 12, 11}}},
       {"WIG", {1000, 1500, 2000}},
       {{"A", {10, 12, 11}}, {"WIG (w skali A)", {10, 15, 20}}}},
      {"the first common point when the code starts later",
       {{"A", {GAP, 10, 12}}},
       {"WIG", {400, 500, 550}},
       {{"A", {GAP, 10, 12}}, {"WIG (w skali A)", {8, 10, 11}}}},
      {"highs within three times: the codes keep their prices",
       {{"A", {10, 10}}, {"B", {29, 30}}},
       {"WIG", {GAP, GAP}},
       {{"A", {10, 10}}, {"B", {29, 30}}}},
      {"highs more than three times apart: every further code rebased",
       {{"A", {10, 10}}, {"B", {29, 31}}, {"C", {GAP, 20}}},
       {"WIG", {GAP, 100}},
       {{"A", {10, 10}},
        {"WIG (w skali A)", {GAP, 10}},
        {"B (w skali A)", {10, 310.0 / 29}},
        {"C (w skali A)", {GAP, 10}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ChartSeries> got = chartLines(c.codes, c.index);
    // Fatal, as are the length checks below, because the loops index both vectors by the size of
    // the result.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t s = 0; s < got.size(); ++s) {
      EXPECT_EQ(got[s].label, c.expected[s].label);
      ASSERT_EQ(got[s].values.size(), c.expected[s].values.size());
      for (size_t i = 0; i < got[s].values.size(); ++i) {
        double want = c.expected[s].values[i];
        // A gap needs its own check: a comparison within a tolerance fails for NaN even when both
        // sides are NaN.
        if (std::isnan(want))
          EXPECT_TRUE(std::isnan(got[s].values[i])) << got[s].label << " " << i;
        else
          EXPECT_NEAR(got[s].values[i], want, 1e-9) << got[s].label << " " << i;
      }
    }
  }
}

TEST(ChartPicture, SvgSplitsALineAtItsGapsAndEscapesItsTexts) {
  // The series label ends in an escape character, which XML 1.0 does not allow in any form, not
  // even as a character reference, so a question mark is expected in its place.
  ChartData chart{{"2026-01-02", "x<y", "c", "d", "e", "f"},
                  {{"A&B \"1\"\x1b", {1, 2, GAP, 3, 0, 4}}}};
  std::string svg = svgChart(chart, {});
  // The runs are 1 and 2, then 3, then 4: the 0 breaks the line just as the NaN does. Counting
  // works only as long as the grid and axis are drawn with other elements.
  EXPECT_EQ(occurrences(svg, "<polyline"), 3) << svg;  // two points, one, and a lone one
  EXPECT_NE(svg.find(">A&amp;B &quot;1&quot;?</text>"), std::string::npos);
  EXPECT_EQ(svg.find("x<y"), std::string::npos);
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_EQ(svg.find("href"), std::string::npos);
}

// ---- the real tool --------------------------------------------------------------------------

const char* FIXTURE =
    "company 101 code ALFA name \"Alfa\"\n"
    "company 102 code BETA name \"Beta\" first 3 span 4\n"
    "company 103 code GAMMA name \"Gamma\" first 7 span 0\n"
    "session 1 label \"02-01-2026\" wig 1000\n"
    "quote ALFA 10 - 0 100\n"
    "session 2 label \"05.01.26\" wig 1010\n"
    "quote ALFA 11 - 0 100\n"
    "session 3 label \"sesja 3\" wig 1020\n"
    "quote ALFA 12 - 0 100\n"
    "quote BETA 50 - 0 1\n"
    "session 4 label \"07-01-2026\" wig 1030\n"
    "quote ALFA 13 - 0 100\n"
    "quote BETA 0 - 0 1\n"
    "session 5 label \"2026-01-08\" wig 1040\n"
    "quote ALFA 14 - 0 100\n"
    "quote BETA 52 - 0 1\n"
    "session 6 label \"09-01-2026\" wig 1050\n"
    "quote ALFA 15 - 0 100\n"
    "quote BETA 53 - 0 1\n";

// A folder with the fixture built into MOX.DAT.
class ChartTool : public ::testing::Test {
 protected:
  // Builds the database with the tool itself. ALFA is quoted in all six sessions, BETA from the
  // third with a 0 price in the fourth, and GAMMA never. A failed assertion here keeps the test
  // body from running.
  void SetUp() override {
    dir_.write("MOX.txt", FIXTURE);
    RunResult built = runMoxdb(dir_, {"build", "MOX.txt", "MOX.DAT"});
    ASSERT_EQ(built.status, 0) << built.output;
  }
  // GoogleTest makes a new fixture object for each test, so the files one test writes are not seen
  // by another.
  TempDir dir_;
};

TEST_F(ChartTool, WrongCallsAndUnknownCodesAreRefused) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  };
  // Status 2 stands for a call that is wrong in itself, 1 for a proper call that cannot be carried
  // out. The last two rows must succeed: a chart of a single session, and a code typed in lower
  // case.
  std::vector<Case> cases = {
      {{"chart"}, 2, "brak kodu spolki"},
      {{"chart", "--sessions", "0", "ALFA"}, 2, "--sessions"},
      {{"chart", "--width", "5", "ALFA"}, 2, "--width"},
      {{"chart", "DELTA"}, 1, "nieznany kod spolki DELTA"},
      {{"chart", "ALFA", "GAMMA"}, 1, "GAMMA: brak kursow w pokazanych sesjach"},
      {{"chart", "--db", "NONE.DAT", "ALFA"}, 1, "nie moge otworzyc pliku NONE.DAT"},
      {{"chart", "--db", "MOX.txt", "ALFA"}, 1, "uszkodzony"},
      {{"chart", "--svg", "./MOX.DAT", "ALFA"}, 1, "nie zapisze wyniku na plik bazy MOX.DAT"},
      // The backup is the undo of the last change, and the new file the next one's first step.
      {{"chart", "--svg", "MOX.OLD", "ALFA"}, 1, "nie zapisze wyniku na plik bazy MOX.OLD"},
      {{"chart", "--svg", "MOX.NEW", "ALFA"}, 1, "nie zapisze wyniku na plik bazy MOX.NEW"},
      {{"chart", "--sessions", "1", "--svg", "x.svg", "ALFA", "BETA"}, 0, ""},
      {{"chart", "--sessions", "3", "--svg", "x.svg", "alfa", "BETA"}, 0, ""},
  };
  // Read before the first call and compared after the last, so that a refused call which still
  // touched the database is noticed.
  const std::string database = dir_.read("MOX.DAT");
  for (const Case& c : cases) {
    RunResult result = runMoxdb(dir_, c.arguments);
    SCOPED_TRACE(c.arguments.back());
    EXPECT_EQ(result.status, c.status) << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  }
  EXPECT_EQ(dir_.read("MOX.DAT"), database) << "the database is kept";
}

TEST_F(ChartTool, APictureThatCannotBeWrittenFailsAndADeviceNamedForItIsKept) {
  // /dev/full is a Linux device on which every write fails for lack of space; where it is missing
  // or not writable there is nothing to try.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full";
  RunResult result = runMoxdb(dir_, {"chart", "--svg", "/dev/full", "ALFA"});
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("/dev/full nie jest zwyklym plikiem"), std::string::npos)
      << result.output;
  // Putting a finished file in place by renaming it would replace the device with a regular file,
  // so its type is checked after the call.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST_F(ChartTool, DatesOfEveryLabelFormAndGapsBeforeTheFirstSessionAndAtZeroPrices) {
  RunResult result = runMoxdb(dir_, {"chart", "--svg", "beta.svg", "BETA"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, "");
  std::string svg = dir_.read("beta.svg");
  // BETA's runs: session 3 alone (before it nothing, after it a 0 price), then 5 and 6.
  EXPECT_EQ(
      occurrences(svg, std::string("<polyline fill=\"none\" stroke=\"") + svgColour(0) + "\""), 2)
      << svg;
  EXPECT_NE(svg.find(">2026-01-02</text>"), std::string::npos);
  EXPECT_NE(svg.find(">sesja 3</text>"), std::string::npos);  // no date: shown as it stands
  EXPECT_NE(svg.find(">2026-01-09</text>"), std::string::npos);
  EXPECT_NE(svg.find("WIG (w skali BETA)"), std::string::npos);

  // The C locale makes the chart plain ASCII, so the byte length of each line checked below is
  // also its width in columns.
  RunResult text = runMoxdb(dir_, {"chart", "--width", "60", "ALFA"}, {"LC_ALL=C"});
  ASSERT_EQ(text.status, 0) << text.output;
  EXPECT_NE(text.output.find("2026-01-02"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("sesja 3"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("2026-01-09"), std::string::npos) << text.output;
  EXPECT_EQ(text.output.find('\x1b'), std::string::npos) << "colour on a pipe";
  for (const std::string& line : lines(text.output)) EXPECT_LE(line.size(), 60u) << line;
  RunResult forced = runMoxdb(dir_, {"chart", "--color=always", "--width", "60", "ALFA"});
  EXPECT_NE(forced.output.find("\x1b[31m"), std::string::npos) << "--color=always on a pipe";
  // An unknown colour mode is a wrong call, hence status 2 as for a bad width.
  EXPECT_EQ(runMoxdb(dir_, {"chart", "--color=sometimes", "ALFA"}).status, 2);
}

TEST_F(ChartTool, TheSvgIsWellFormedAndABrowserDrawsTheRisingLineInThePlot) {
  if (!haveCommand("xmllint")) GTEST_SKIP() << "no xmllint";
  if (!haveCommand("chromium")) GTEST_SKIP() << "no chromium";
  RunResult result =
      runMoxdb(dir_, {"chart", "--svg", "alfa.svg", "--width", "640", "--height", "400", "ALFA"});
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string svg = dir_.path() + "/alfa.svg";
  // xmllint ends with a status other than 0 when the file does not parse; --noout only keeps it
  // from printing the document.
  EXPECT_EQ(std::system(("xmllint --noout " + svg).c_str()), 0);

  const std::string png = dir_.path() + "/alfa.png";
  // The profile lies in the test's own folder, apart from any the user has. The window has the
  // size asked of the SVG, so that pixels in the screenshot match the picture's coordinates.
  std::string browser = browserCommand(dir_.path() + "/profile") + " --screenshot=" + png +
                        " --window-size=640,400 file://" + svg + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(browser.c_str()), 0);
  ASSERT_TRUE(dir_.exists("alfa.png"));

  // The first series' colour, checked by Debian's Python with its imaging library.
  std::string check = std::string("/usr/bin/python3 ") + TEST_DATA_DIR + "/../chart_pixels.py " +
                      svg + " " + png + " '" + svgColour(0) + "' 2>&1";
  // Starts as a failure, so a command that never reports a status cannot pass for a success.
  int status = -1;
  const std::string output = commandOutput(check, &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("good"), std::string::npos) << output;
}

// ---- on a terminal --------------------------------------------------------------------------

// The chart drawn in a tmux pane 72 columns wide; the screen once the tool has ended.
struct PaneCapture {
  std::string text, withColours;
  // Stays false when the pane could not be started or the tool did not end; the texts count only
  // when it is true.
  bool ok = false;
};
PaneCapture chartInPane(const TempDir& dir, const std::string& environment) {
  // COLUMNS and NO_COLOR are removed first, so that the width comes from the pane and the colours
  // do not depend on whoever runs the tests. The assignments in the environment argument are
  // applied after that, so a caller can still set NO_COLOR.
  TmuxPane pane(
      72, 30, dir.path(),
      "env -u COLUMNS -u NO_COLOR " + environment + " " + MOXDB_BINARY + " chart --height 8 ALFA");
  PaneCapture capture;
  if (!pane.started()) return capture;
  // Asked before the screen is read, so that the capture holds the finished chart.
  capture.ok = pane.ended();
  capture.text = pane.screen();
  capture.withColours = pane.screenWithEscapes();
  return capture;
}

// Columns of a screen line that hold something other than a blank (every character one column).
std::pair<int, int> filledColumns(const std::string& line) {
  // A line with nothing but blanks gives -1 for both ends, which callers have to expect.
  int first = -1, last = -1, column = 0;
  for (size_t at = 0; at < line.size(); ++column) {
    unsigned char byte = static_cast<unsigned char>(line[at]);
    // The first byte of a UTF-8 character tells its length: below 0x80 one byte, below 0xE0 two,
    // below 0xF0 three, otherwise four. Stepping by it keeps the position on first bytes, so each
    // character counts once.
    size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    if (byte != ' ') {
      if (first < 0) first = column;
      last = column;
    }
    at += length;
  }
  return {first, last};
}

TEST_F(ChartTool, OnATerminalTheChartFillsTheWidthWithItsScaleOnTheLeft) {
  if (!haveCommand("tmux")) GTEST_SKIP() << "no tmux";
  PaneCapture pane = chartInPane(dir_, "LC_ALL=C.UTF-8");
  ASSERT_TRUE(pane.ok) << pane.text;
  std::vector<std::string> rows = lines(pane.text);
  // Eight plot rows, the axis, the session labels and the legend make 11; the check also guards
  // the indexing below.
  ASSERT_GE(rows.size(), 11u) << pane.text;
  // Six bytes of scale and three of the axis character. The rebased index runs only from 10 to
  // 10.5, so ALFA's 10 and 15 set both ends.
  EXPECT_EQ(rows[0].substr(0, 9), "15.00 \u2524") << pane.text;
  EXPECT_EQ(rows[7].substr(0, 9), "10.00 \u2524") << pane.text;
  // The rising line starts in the plot's first column (after the scale's 7) and ends in the
  // pane's last, all of it braille.
  int first = 72, last = -1;
  for (int row = 0; row < 8; ++row) {
    std::string plot = rows[static_cast<size_t>(row)].substr(7 + 2);  // the axis is 3 bytes
    for (size_t at = 0; at < plot.size(); at += plot[at] == ' ' ? 1 : 3) {
      // U+2800..U+28FF: E2 A0..A3 xx
      bool braille = plot[at] == '\xe2' && at + 2 < plot.size() &&
                     (static_cast<unsigned char>(plot[at + 1]) & 0xFC) == 0xA0;
      EXPECT_TRUE(plot[at] == ' ' || braille) << plot;
    }
    // The text cut off holds 9 bytes but 7 columns, so 7 is added to turn plot columns into pane
    // columns.
    auto [from, to] = filledColumns(rows[static_cast<size_t>(row)].substr(9));
    // A blank row's -1 would become column 6 and spoil the minimum, so it is skipped here; in the
    // maximum below it does no harm.
    if (from >= 0) first = std::min(first, from + 7);
    last = std::max(last, to + 7);
  }
  EXPECT_EQ(first, 7) << pane.text;
  EXPECT_EQ(last, 71) << pane.text;
  EXPECT_NE(pane.text.find("2026-01-02"), std::string::npos) << pane.text;
  EXPECT_NE(pane.text.find("2026-01-09"), std::string::npos) << pane.text;
  EXPECT_NE(pane.withColours.find("\x1b[31m"), std::string::npos) << pane.withColours;

  // Either setting must be enough to turn colours off, even though the output is a terminal.
  for (const char* plain : {"LC_ALL=C.UTF-8 NO_COLOR=1", "LC_ALL=C.UTF-8 TERM=dumb"}) {
    PaneCapture uncoloured = chartInPane(dir_, plain);
    ASSERT_TRUE(uncoloured.ok) << plain;
    EXPECT_NE(uncoloured.text.find("15.00"), std::string::npos) << plain << uncoloured.text;
    // The prefix covers all the foreground codes from 30 to 37, not just the two colours used
    // here.
    EXPECT_EQ(uncoloured.withColours.find("\x1b[3"), std::string::npos) << plain;
  }
}

TEST_F(ChartTool, InTheCLocaleTheChartIsAscii) {
  if (!haveCommand("tmux")) GTEST_SKIP() << "no tmux";
  PaneCapture pane = chartInPane(dir_, "LC_ALL=C");
  ASSERT_TRUE(pane.ok) << pane.text;
  // The loop variable is unsigned because a plain char may be signed, and bytes from 0x80 up would
  // then be negative and pass.
  for (unsigned char byte : pane.text) ASSERT_LT(byte, 0x80) << pane.text;
  std::vector<std::string> rows = lines(pane.text);
  ASSERT_GE(rows.size(), 11u) << pane.text;
  EXPECT_EQ(rows[0].substr(0, 7), "15.00 +") << pane.text;
  EXPECT_EQ(rows[7].substr(0, 7), "10.00 +") << pane.text;
  int last = -1;
  // The scale is not cut off here, so the columns found are the pane's own and need no offset.
  for (int row = 0; row < 8; ++row)
    last = std::max(last, filledColumns(rows[static_cast<size_t>(row)]).second);
  EXPECT_EQ(last, 71) << pane.text;
  // Without dots the lines are told apart by their characters: a star for the first series, a plus
  // for the second.
  EXPECT_NE(pane.text.find("*** ALFA"), std::string::npos) << pane.text;
  EXPECT_NE(pane.text.find("+++ WIG (w skali ALFA)"), std::string::npos) << pane.text;
}

}  // namespace
