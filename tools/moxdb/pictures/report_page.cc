#include "tools/moxdb/pictures/report_page.h"

#include "tools/moxdb/pictures/markup.h"

namespace {

// Narrow screens: the page never grows wider than the window; a wide table scrolls in its own
// box and a picture shrinks with its box. Paper: A4, no row and no picture cut by a page break,
// and tables set small enough to fit the page's width without scrolling.
const char* const STYLE = R"(
:root { color-scheme: light; }
body { margin: 0 auto; max-width: 76rem; padding: 0.5rem 1rem 2rem; font-family: sans-serif;
  line-height: 1.4; color: #222; background: #fff; }
h1 { font-size: 1.6rem; margin: 0.6rem 0; }
h2 { font-size: 1.25rem; margin: 2rem 0 0.6rem; border-bottom: 1px solid #ccc; }
p { margin: 0.4rem 0; }
.note { color: #555; font-size: 0.9rem; }
.table { overflow-x: auto; max-width: 100%; margin: 0.4rem 0; }
table { border-collapse: collapse; font-variant-numeric: tabular-nums; }
caption { text-align: left; font-size: 0.9rem; color: #555; padding: 0.2rem 0;
  max-width: calc(100vw - 2rem); }
th, td { padding: 0.2rem 0.6rem; border-bottom: 1px solid #e2e2e2; text-align: left;
  white-space: nowrap; }
th { border-bottom: 2px solid #999; }
.n { text-align: right; }
tr.total td { font-weight: bold; border-top: 2px solid #999; }
svg { display: block; max-width: 100%; height: auto; }
figure { margin: 0.6rem 0; }
figcaption { font-size: 0.9rem; }
.charts { display: grid; grid-template-columns: repeat(auto-fill, minmax(17rem, 1fr));
  gap: 1rem; }
.charts figure { margin: 0; min-width: 0; }
@media print {
  @page { size: A4; margin: 14mm; }
  body { max-width: none; padding: 0; font-size: 9pt; }
  h2 { break-after: avoid; page-break-after: avoid; }
  .table { overflow: visible; }
  table { font-size: 7.5pt; }
  th, td { padding: 0.1rem 0.3rem; }
  th { white-space: normal; }
  thead { display: table-header-group; }
  caption { break-inside: avoid; page-break-inside: avoid; }
  caption, thead, thead tr { break-after: avoid; page-break-after: avoid; }
  tbody tr:nth-child(-n + 2) { break-before: avoid; page-break-before: avoid; }
  tr, figure, svg { break-inside: avoid; page-break-inside: avoid; }
  .charts { grid-template-columns: repeat(3, 1fr); gap: 0.5rem; }
}
)";

// A rise and a fall in the colours their lines have in the pictures.
std::string toneStyle() {
  return std::string(".up { color: ") + toneColour(1) + "; }\n.down { color: " + toneColour(-1) +
         "; }\n";
}

// Tone 0 gives nullptr, which lets classes() leave the tone out.
const char* toneClass(int tone) {
  return tone > 0 ? "up" : tone < 0 ? "down" : nullptr;
}

// ` class="..."` for the classes that apply, or nothing.
std::string classes(bool number, int tone) {
  // The result begins with a blank so that it can follow the tag name directly: a right-aligned
  // cell with a rise gets the class list "n up", a left-aligned plain cell gets no attribute.
  std::string list = number ? "n" : "";
  if (const char* kind = toneClass(tone)) list += (list.empty() ? "" : " ") + std::string(kind);
  return list.empty() ? "" : " class=\"" + list + "\"";
}

}  // namespace

std::string htmlTable(const TextTable& table, const std::string& caption, bool lastIsTotal) {
  std::string html = "<div class=\"table\">\n<table>\n";
  if (!caption.empty()) html += "<caption>" + markupText(caption) + "</caption>\n";
  const auto aligned = [&](size_t column) {
    return column < table.rightAligned.size() && table.rightAligned[column];
  };
  for (size_t r = 0; r < table.rows.size(); ++r) {
    const bool heading = r == 0;
    if (heading) html += "<thead>\n";
    if (r == 1) html += "<tbody>\n";
    const bool total = lastIsTotal && r + 1 == table.rows.size() && r > 0;
    html += total ? "<tr class=\"total\">" : "<tr>";
    // A row shorter than the heading (a total has no remark) is filled with empty cells, so
    // that its rule runs under every column.
    std::vector<Cell> row = table.rows[r];
    if (row.size() < table.rows[0].size()) row.resize(table.rows[0].size());
    for (size_t column = 0; column < row.size(); ++column) {
      const char* tag = heading ? "th" : "td";
      html += std::string("<") + tag + classes(aligned(column), row[column].tone) +
              (heading ? " scope=\"col\"" : "") + ">" + markupText(row[column].text) + "</" + tag +
              ">";
    }
    html += "</tr>\n";
    if (heading) html += "</thead>\n";
  }
  if (table.rows.size() > 1) html += "</tbody>\n";
  html += "</table>\n</div>\n";
  return html;
}

// The text is escaped but `kind` is not: it has to be a plain class name, such as note in STYLE.
std::string htmlParagraph(const std::string& text, const char* kind) {
  std::string open = kind == nullptr ? "<p>" : "<p class=\"" + std::string(kind) + "\">";
  return open + markupText(text) + "</p>\n";
}

std::string htmlPage(const std::string& title, const std::string& lead,
                     const std::vector<PageSection>& sections) {
  std::string html =
      "<!DOCTYPE html>\n"
      "<html lang=\"pl\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      markupText(title) + "</title>\n<style>" + STYLE + toneStyle() +
      "</style>\n</head>\n<body>\n<header>\n<h1>" + markupText(title) + "</h1>\n" +
      htmlParagraph(lead) + "</header>\n";
  for (const PageSection& section : sections)
    html += "<section id=\"" + section.id + "\">\n<h2>" + markupText(section.heading) + "</h2>\n" +
            section.content + "</section>\n";
  html += "</body>\n</html>\n";
  return html;
}
