/*
 * Lays out rows of cells as plain text in columns, and holds the small rules that go with it:
 * quoting a CSV field, turning a change into a tone and a tone into a page colour, and deciding
 * whether to colour at all. Only the sign of a tone is ever tested.
 */
#include "tools/moxdb/pictures/text_table.h"

#include <cstring>
#include <string_view>

namespace {
const char* const GREEN = "\x1b[32m";
const char* const RED = "\x1b[31m";
const char* const RESET = "\x1b[0m";
}  // namespace

std::string TextTable::render(bool colour) const {
  // Columns are those of rightAligned: cells beyond them are dropped, and a shorter row simply
  // ends early.
  std::vector<size_t> widths(rightAligned.size(), 0);
  for (const auto& row : rows)
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
      if (row[i].text.size() > widths[i]) widths[i] = row[i].text.size();
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      if (i > 0) line += "  ";
      const Cell& cell = row[i];
      const std::string padding(widths[i] - cell.text.size(), ' ');
      if (rightAligned[i]) line += padding;
      // Widths count the text alone and padding stays outside the colour codes, so colouring does
      // not shift a column.
      if (colour && cell.tone != 0) {
        line += cell.tone > 0 ? GREEN : RED;
        line += cell.text;
        line += RESET;
      } else {
        line += cell.text;
      }
      if (!rightAligned[i]) line += padding;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
  return out;
}

std::string csvField(const std::string& text) {
  // A spreadsheet reads a text that starts so as a formula, quoted or not; a leading ' makes
  // it text again.
  const bool formula =
      !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
  // So -5 becomes "'-5" and a"b becomes "a""b".
  if (!formula && text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = formula ? "\"'" : "\"";
  for (char ch : text) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  return quoted + "\"";
}

int toneOf(double change) {
  // A NaN fails both comparisons and gets 0.
  return change > 0 ? 1 : change < 0 ? -1 : 0;
}

int toneOf(int64_t change) {
  return change > 0 ? 1 : (change < 0 ? -1 : 0);
}

const char* toneColour(int tone) {
  return tone > 0 ? "#1b7a34" : tone < 0 ? "#b71c1c" : "#1f4e79";
}

bool colourWanted(ColourMode mode, bool outputIsTerminal, const char* noColor, const char* term) {
  if (mode != ColourMode::automatic) return mode == ColourMode::always;
  if (!outputIsTerminal) return false;
  if (noColor != nullptr && noColor[0] != '\0') return false;
  // An unset TERM does not prevent colour.
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}
