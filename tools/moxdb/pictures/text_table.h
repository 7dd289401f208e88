// Columns aligned for a terminal or a pipe, with rises and falls optionally coloured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Cell {
  std::string text;
  int tone = 0;  // > 0 a rise (green), < 0 a fall (red), 0 plain
};

struct TextTable {
  std::vector<bool> rightAligned;       // one per column
  std::vector<std::vector<Cell>> rows;  // the first is the heading

  // Cells padded to each column's widest, two blanks apart, trailing blanks dropped.
  std::string render(bool colour) const;
};

// A text field of a CSV row, quoted (its quotes doubled) only when it holds ',', '"' or a line
// end; one that starts with '=', '+', '-', '@', a tab or a CR, which a spreadsheet would take for
// a formula, is quoted with a ' put before it. Numbers are written as they are, not through this.
std::string csvField(const std::string& text);

// The tone of a change: its sign, or 0 for none.
int toneOf(double change);
int toneOf(int64_t change);  // of an exact amount (grosze, a decimal's digits)
// The colour of a tone on a page and in its pictures, "#RRGGBB": green, red, or the neutral
// colour of a line (svgColour's first).
const char* toneColour(int tone);

// The words of --color, in their order: auto, always, never.
enum class ColourMode { automatic, always, never };
// Whether a view colours its output: always, never, or (auto) only on a terminal and unless
// NO_COLOR is set (to anything but an empty text) or TERM is dumb.
bool colourWanted(ColourMode mode, bool outputIsTerminal, const char* noColor, const char* term);
