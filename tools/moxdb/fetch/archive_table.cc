/*
 * Reads the quotes out of an archive page through the Gumbo HTML parser. readArchiveTable parses
 * the page, takes the first table in document order whose heading row has the name column, and
 * hands its rows to readTable, which finds the columns and passes each wide enough row to takeRow.
 * Cell text is copied into strings, so the rows do not depend on the parser's nodes, which die
 * with ParsedPage. A page without such a table still returns true, marked as empty or described in
 * table.what; false means a missing library, a missing column or an unreadable figure.
 */
#include "tools/moxdb/fetch/archive_table.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/gumbo_library.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/shown_text.h"

namespace {

// The columns as the archive's page heads them, and the shorter heads of its spreadsheet form,
// which a mirror may give instead.
struct Column {
  const char* shown;  // in a refusal
  // In lower case already, since columnOf compares them with a lowered heading; one match is
  // enough.
  std::vector<std::string_view> heads;
};
const Column NAME_COLUMN{"Nazwa", {"nazwa"}};
const Column ISIN_COLUMN{"Kod ISIN", {"kod isin", "isin"}};
// The literal is split because a c right after \x99 would be read as another hexadecimal digit of
// the escape.
const Column CLOSE_COLUMN{"Kurs zamkniecia",
                          {"kurs zamkni\xC4\x99"
                           "cia"}};
const Column VOLUME_COLUMN{"Wolumen obrotu (w szt.)", {"wolumen obrotu (w szt.)", "wolumen"}};

// The archive's own answer for a date without a session.
constexpr std::string_view NO_DATA = "Brak danych dla wybranych kryteri";

using Row = std::vector<std::string>;

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return lower;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// The text under a node, its runs of blanks (NBSP too) made one space, trimmed.
void gatherText(const GumboNode* node, std::string& text) {
  if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
      node->type == GUMBO_NODE_CDATA) {
    text += node->v.text.text;
    text += ' ';
    return;
  }
  if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return;
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i)
    gatherText(static_cast<const GumboNode*>(children.data[i]), text);
}

std::string cellText(const GumboNode* cell) {
  std::string raw;
  gatherText(cell, raw);
  std::string text;
  for (size_t at = 0; at < raw.size(); ++at) {
    // NBSP is two bytes in UTF-8, so a match steps over the second one below; otherwise half a
    // character would land in the text.
    const bool nbsp = raw.compare(at, 2, "\xC2\xA0") == 0;
    const bool blank = nbsp || raw[at] == ' ' || raw[at] == '\t' || raw[at] == '\n' ||
                       raw[at] == '\r' || raw[at] == '\f';
    if (nbsp) ++at;
    if (!blank)
      text += raw[at];
    else if (!text.empty() && text.back() != ' ')
      text += ' ';
  }
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool isElement(const GumboNode* node, GumboTag tag) {
  return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag;
}

// The rows of one table, its own only (not those of a table inside a cell), each with whether
// it is a heading row (th cells).
struct TableRows {
  std::vector<Row> heads;
  std::vector<Row> data;
};

// Descends only through the sections of a table, not into cells, so a nested table keeps its rows
// to itself and findTables offers it separately.
void gatherRows(const GumboNode* node, TableRows& rows) {
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type != GUMBO_NODE_ELEMENT) continue;
    const GumboTag tag = child->v.element.tag;
    if (tag == GUMBO_TAG_THEAD || tag == GUMBO_TAG_TBODY || tag == GUMBO_TAG_TFOOT) {
      gatherRows(child, rows);
      continue;
    }
    if (tag != GUMBO_TAG_TR) continue;
    Row row;
    bool heading = false;
    const GumboVector& cells = child->v.element.children;
    for (unsigned c = 0; c < cells.length; ++c) {
      const auto* cell = static_cast<const GumboNode*>(cells.data[c]);
      if (!isElement(cell, GUMBO_TAG_TD) && !isElement(cell, GUMBO_TAG_TH)) continue;
      heading = heading || isElement(cell, GUMBO_TAG_TH);
      row.push_back(cellText(cell));
    }
    if (!row.empty()) (heading ? rows.heads : rows.data).push_back(std::move(row));
  }
}

// Goes on inside a table it has found, so nested ones are listed too, the outer before the inner.
void findTables(const GumboNode* node, std::vector<const GumboNode*>& tables) {
  if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return;
  if (node->v.element.tag == GUMBO_TAG_TABLE) tables.push_back(node);
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i)
    findTables(static_cast<const GumboNode*>(children.data[i]), tables);
}

// Gives the first heading that equals one of the names whole; a longer heading that merely
// contains one does not count.
std::optional<size_t> columnOf(const Row& head, const Column& column) {
  for (size_t at = 0; at < head.size(); ++at) {
    const std::string lower = lowerAscii(head[at]);
    for (std::string_view name : column.heads)
      if (lower == name) return at;
  }
  return std::nullopt;
}

// The quotes table is the one headed with the name column.
const Row* quotesHead(const TableRows& rows) {
  for (const Row& head : rows.heads)
    if (columnOf(head, NAME_COLUMN)) return &head;
  return nullptr;
}

// What an answer that holds no quotes table is, for the message that stops the run.
std::string whatItIs(std::string_view bytes) {
  const std::string lower = lowerAscii(bytes.substr(0, 1 << 16));
  if (bytes.empty()) return "pusta odpowiedz";
  if (bytes.substr(0, 4) == "\xD0\xCF\x11\xE0") return "arkusz .xls zamiast strony HTML";
  // The order matters: a verification or limit page can be HTML too, so these words are tried
  // before the plain HTML answer.
  for (const char* word : {"captcha", "verify", "weryfikac", "challenge", "robot", "just a moment"})
    if (contains(lower, word)) return "strona weryfikacji (captcha) zamiast tabeli notowan";
  for (const char* word :
       {"quota", "rate limit", "too many requests", "limit zapyta", "przekroczono limit"})
    if (contains(lower, word)) return "komunikat o limicie zapytan zamiast tabeli notowan";
  if (contains(lower, "<html") || contains(lower, "<!doctype") || contains(lower, "<body") ||
      contains(lower, "<table"))
    return "strona HTML bez tabeli notowan";
  // Takes at most 60 bytes, or fewer when the line ends sooner; without a line break find gives
  // npos, and min then picks 60.
  const std::string_view first = bytes.substr(0, std::min(bytes.find('\n'), size_t{60}));
  return stringFormat("tekst \"%s\" zamiast strony z tabela notowan", shownField(first).c_str());
}

// Positions in a heading row, used as cell indices in the data rows. findColumns makes sure all
// four are present for shares, while an index table may lack ISIN and volume.
struct Columns {
  size_t name, close;
  std::optional<size_t> isin, volume;
};

bool findColumns(const std::string& name, const Row& head, TableType type, Columns& columns,
                 std::string& problem) {
  const std::vector<const Column*> needed =
      type == TableType::shares
          ? std::vector<const Column*>{&NAME_COLUMN, &ISIN_COLUMN, &CLOSE_COLUMN, &VOLUME_COLUMN}
          : std::vector<const Column*>{&NAME_COLUMN, &CLOSE_COLUMN};
  std::string missing;
  for (const Column* column : needed)
    if (!columnOf(head, *column))
      missing += std::string(missing.empty() ? "" : ", ") + column->shown;
  if (!missing.empty()) {
    std::string expected;
    for (const Column* column : needed)
      expected += std::string(expected.empty() ? "" : ", ") + column->shown;
    problem = stringFormat("%s: tabela bez kolumn %s (oczekiwano kolumn: %s)", name.c_str(),
                           shownText(missing.data(), missing.size()).c_str(),
                           shownText(expected.data(), expected.size()).c_str());
    return false;
  }
  columns = {*columnOf(head, NAME_COLUMN), *columnOf(head, CLOSE_COLUMN),
             columnOf(head, ISIN_COLUMN), columnOf(head, VOLUME_COLUMN)};
  return true;
}

// An untraded share's cells are a dash or empty: it gives no quote that day.
bool noFigure(const std::string& cell) {
  return cell.empty() || cell == "-" || cell == "--";
}

// True does not mean that a row was added: one without a name or a close is skipped. False stops
// the whole table.
bool takeRow(const std::string& name, const Row& cells, const Columns& columns, size_t number,
             std::vector<ArchiveRow>& rows, std::string& problem) {
  ArchiveRow row;
  row.name = cells[columns.name];
  if (row.name.empty() || noFigure(cells[columns.close])) return true;
  if (!archiveNumber(cells[columns.close], row.close)) {
    problem = stringFormat("%s: wiersz %zu (%s): kurs zamkniecia \"%s\" nie jest liczba",
                           name.c_str(), number, shownField(row.name).c_str(),
                           shownField(cells[columns.close]).c_str());
    return false;
  }
  if (columns.isin) row.isin = cells[*columns.isin];
  // A missing volume is flagged, not refused, and differs from a stated 0, which is accepted as a
  // figure.
  if (!columns.volume || noFigure(cells[*columns.volume])) {
    row.noVolume = true;
  } else if (!archiveNumber(cells[*columns.volume], row.volume) || row.volume < 0) {
    problem =
        stringFormat("%s: wiersz %zu (%s): wolumen \"%s\" nie jest liczba", name.c_str(), number,
                     shownField(row.name).c_str(), shownField(cells[*columns.volume]).c_str());
    return false;
  }
  rows.push_back(std::move(row));
  return true;
}

bool readTable(const std::string& name, const Row& head, const TableRows& rows, TableType type,
               ArchiveTable& table, std::string& problem) {
  Columns columns{};
  if (!findColumns(name, head, type, columns, problem)) return false;
  // The furthest column used decides the width: with name 0, ISIN 1, close 5 and volume 7 a row
  // needs at least 8 cells.
  const size_t widest =
      std::max({columns.name, columns.close, columns.isin.value_or(0), columns.volume.value_or(0)});
  size_t number = 0;
  for (const Row& cells : rows.data) {
    // A shorter row belongs to the page around the table (a note, a total), not to the quotes.
    if (cells.size() <= widest) continue;
    // The number counts the rows wide enough to be read, including those takeRow skips, so it is
    // the row number for messages and not an index into table.rows.
    if (!takeRow(name, cells, columns, ++number, table.rows, problem)) return false;
  }
  // A table whose rows all lack a close is still of the quotes kind, with no rows in it; empty
  // means that no row was wide enough.
  table.kind = number == 0 ? TableKind::empty : TableKind::quotes;
  return true;
}

// Owns the parser's output and frees it on leaving scope; copying is barred, since two owners
// would free it twice. The gumbo member must stay declared before output, whose initialiser uses
// it.
struct ParsedPage {
  const GumboLibrary& gumbo;
  GumboOutput* output;
  ParsedPage(const GumboLibrary& library, std::string_view bytes)
      : gumbo(library), output(gumbo.parse(gumbo.defaultOptions, bytes.data(), bytes.size())) {}
  ~ParsedPage() { gumbo.destroy(gumbo.defaultOptions, output); }
  ParsedPage(const ParsedPage&) = delete;
  ParsedPage& operator=(const ParsedPage&) = delete;
};

}  // namespace

// Drops spaces and NBSPs, turns commas into points and needs the rest to be one whole number: "1
// 234,50" gives 1234.5, while "1.234,50" fails because two points remain.
bool archiveNumber(std::string_view text, double& value) {
  std::string digits;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == ' ') continue;
    if (text.compare(at, 2, "\xC2\xA0") == 0) {
      ++at;
      continue;
    }
    digits += text[at] == ',' ? '.' : text[at];
  }
  // Without this check from_chars would also take inf, nan and exponents such as 1e5.
  if (digits.empty() || digits.find_first_not_of("-0123456789.") != std::string::npos) return false;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  return error == std::errc() && stop == end;
}

bool readArchiveTable(const std::string& name, std::string_view bytes, TableType type,
                      ArchiveTable& table, std::string& problem) {
  table = ArchiveTable{};
  const GumboLibrary* gumbo = gumboLibrary();
  if (gumbo == nullptr) {
    problem = stringFormat("%s: do czytania stron archiwum potrzebna jest biblioteka %s",
                           name.c_str(), gumboLibraryName());
    return false;
  }
  const ParsedPage page(*gumbo, bytes);
  std::vector<const GumboNode*> tables;
  findTables(page.output->root, tables);
  for (const GumboNode* node : tables) {
    TableRows rows;
    gatherRows(node, rows);
    // The head points into rows, so readTable has to finish before this turn of the loop ends.
    if (const Row* head = quotesHead(rows))
      return readTable(name, *head, rows, type, table, problem);
  }
  // Looked for only after the tables, so a page with a quotes table is not taken for a day without
  // a session.
  if (contains(bytes, NO_DATA)) {
    table.kind = TableKind::empty;
    return true;
  }
  table.what = whatItIs(bytes);
  return true;
}
