/*
 * Reads xlsx workbooks: zip archives whose XML parts go through expat, with small lambdas picking
 * out the wanted elements. openWorkbook has to succeed first, since it collects the sheet names,
 * resolves each to its part through the relationship ids and loads the shared strings. readSheet
 * then parses one sheet's part, looking cell texts up in those strings. Both reach the archive
 * through readPart, which draws on the budget kept in the workbook, and failures return false with
 * a Polish message in `problem`. The date and column-letter helpers at the end work without an
 * open workbook.
 */
#include "tools/moxdb/readers/workbook.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/expat_library.h"
#include "platform/zip_library.h"
#include "tools/moxdb/common/messages.h"

namespace {

// A part of a workbook holds at most this much: a sheet of a hundred thousand rows is far less.
constexpr size_t PART_LIMIT = 64u << 20;

// The local name of an element or attribute that expat gives as "NAMESPACE|name".
std::string_view localName(const XML_Char* name) {
  std::string_view whole(name);
  // The last bar is the one that counts, because the namespace before it may hold any text:
  // "NS|id" gives "id". A name in no namespace has no bar and comes back whole.
  const size_t bar = whole.rfind('|');
  return bar == std::string_view::npos ? whole : whole.substr(bar + 1);
}

// Expat lists attributes as name, value, name, value and a closing null, hence the step of two.
// Matching by local name finds "id" whatever its namespace, while "sheetId" stays distinct. The
// value returned belongs to expat and lasts only for the callback, so callers copy what they keep.
const char* attribute(const XML_Char** attributes, std::string_view wanted) {
  for (size_t i = 0; attributes[i] != nullptr; i += 2)
    if (localName(attributes[i]) == wanted) return attributes[i + 1];
  return nullptr;
}

// One part parsed with expat, its elements and text handed to the caller's functions.
struct XmlHandlers {
  std::function<void(std::string_view, const XML_Char**)> start;
  std::function<void(std::string_view)> end;
  std::function<void(std::string_view)> text;
  bool entity = false;  // a part declared an entity, which no workbook does
  // Set by parseXml for the length of one parse, so that onEntity can stop the parser from inside
  // a callback.
  XML_Parser parser = nullptr;
  const ExpatLibrary* expat = nullptr;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& handlers = *static_cast<XmlHandlers*>(data);
  if (handlers.start) handlers.start(localName(name), attributes);
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
  auto& handlers = *static_cast<XmlHandlers*>(data);
  if (handlers.end) handlers.end(localName(name));
}

// Expat may deliver one element's text in several pieces, none of them ending in a zero byte;
// handlers therefore append and never assign.
void XMLCALL onText(void* data, const XML_Char* text, int length) {
  auto& handlers = *static_cast<XmlHandlers*>(data);
  if (handlers.text) handlers.text(std::string_view(text, static_cast<size_t>(length)));
}

// Entities are how a small XML file claims a huge text; no workbook declares one.
void XMLCALL onEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                      const XML_Char*, const XML_Char*, const XML_Char*) {
  auto& handlers = *static_cast<XmlHandlers*>(data);
  handlers.entity = true;
  // XML_FALSE makes the stop final, not a pause: the parse call returns an error, and parseXml
  // uses `entity` to tell this case from malformed XML.
  handlers.expat->stop(handlers.parser, XML_FALSE);
}

// Parses the part in a single call, XML_TRUE marking it as the last piece. `size` has to fit an
// int, which anything within PART_LIMIT does. `where` begins every message.
bool parseXml(const std::vector<char>& bytes, size_t size, XmlHandlers& handlers,
              const std::string& where, std::string& problem) {
  const ExpatLibrary* expat = expatLibrary();
  if (expat == nullptr) {
    problem = stringFormat("%s: do czytania arkuszy potrzebna jest biblioteka %s", where.c_str(),
                           expatLibraryName());
    return false;
  }
  XML_Parser parser = expat->createParser(nullptr, '|');
  if (parser == nullptr) {
    problem = stringFormat("%s: brak pamieci na odczyt XML", where.c_str());
    return false;
  }
  expat->setUserData(parser, &handlers);
  expat->setElementHandler(parser, onStart, onEnd);
  expat->setTextHandler(parser, onText);
  handlers.parser = parser;
  handlers.expat = expat;
  expat->setEntityHandler(parser, onEntity);
  const bool parsed =
      expat->parse(parser, bytes.data(), static_cast<int>(size), XML_TRUE) == XML_STATUS_OK;
  // The line number and error code live in the parser, so the message is built before the parser
  // is freed.
  if (!parsed)
    problem =
        handlers.entity
            ? stringFormat("%s: deklaracja encji w XML (to nie jest zwykly arkusz)", where.c_str())
            : stringFormat("%s:%lu: zly XML (%s)", where.c_str(),
                           static_cast<unsigned long>(expat->lineNumber(parser)),
                           expat->errorString(expat->errorCode(parser)));
  expat->freeParser(parser);
  handlers.parser = nullptr;
  return parsed;
}

// The index of the member named `member`, -1 when the archive has none.
long memberIndex(const Archive& archive, std::string_view member) {
  // Names are compared exactly, case included, and the first match wins; members without a name
  // are passed over.
  for (size_t index = 0; index < archive.members; ++index) {
    const char* name = memberFile(archive, index);
    if (name != nullptr && member == name) return static_cast<long>(index);
  }
  return -1;
}

// Reads and parses one part; `optional` parts that are absent leave the handlers unused.
bool readPart(Workbook& book, const std::string& path, std::string_view member, bool optional,
              XmlHandlers& handlers, std::string& problem) {
  const long index = memberIndex(book.archive, member);
  if (index < 0) {
    if (optional) return true;
    problem = stringFormat("%s: to nie jest skoroszyt xlsx (brak %s)", path.c_str(),
                           std::string(member).c_str());
    return false;
  }
  // Only this one member is marked as wanted, and `sizes` is afterwards read at the same member
  // index.
  std::vector<bool> wanted(book.archive.members, false);
  wanted[static_cast<size_t>(index)] = true;
  std::vector<size_t> sizes;
  std::vector<char> bytes;
  // Each step needs the one before it, and the chain ends at the first failure, leaving that
  // step's message in `problem`.
  return measureMembers(book.archive, path, wanted, PART_LIMIT, book.budget, sizes, problem) &&
         readMember(book.archive, path, static_cast<size_t>(index),
                    sizes[static_cast<size_t>(index)], bytes, problem) &&
         parseXml(bytes, sizes[static_cast<size_t>(index)], handlers,
                  path + ":" + std::string(member), problem);
}

// A relationship's target as a member's name: relative to xl/, or absolute from the root.
std::string partName(std::string_view target) {
  // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and "/xl/worksheets/sheet1.xml"
  // gives the same, as member names carry no leading slash.
  if (!target.empty() && target.front() == '/') return std::string(target.substr(1));
  return "xl/" + std::string(target);
}

// "B12" as its column from 0; nullopt for anything else.
std::optional<size_t> referenceColumn(const char* reference) {
  // Letters are digits from 1 to 26 in base 26: "AB7" gives 1 * 26 + 2 = 28, so column 27 from 0.
  // A fourth letter is refused, which keeps the result at or below 18277 ("ZZZ").
  size_t column = 0, letters = 0;
  for (; reference[letters] >= 'A' && reference[letters] <= 'Z'; ++letters) {
    if (letters == 3) return std::nullopt;
    column = column * 26 + static_cast<size_t>(reference[letters] - 'A' + 1);
  }
  if (letters == 0) return std::nullopt;
  return column - 1;
}

}  // namespace

// A yes means only that the bytes are a zip archive; openWorkbook finds out whether it holds a
// workbook.
bool mayBeWorkbook(std::string_view bytes) {
  return isZipArchive(bytes);
}

bool workbookLibrariesLoaded() {
  return zipLibrary() != nullptr && expatLibrary() != nullptr;
}

// `book` should come in without sheets or strings: both are appended here, and sheets are paired
// by index with `ids`, which starts empty.
bool openWorkbook(std::string_view bytes, const std::string& path, Workbook& book,
                  std::string& problem) {
  book.budget = SOURCES_READ_LIMIT;
  if (!openArchiveBytes(bytes, path, book.archive, problem)) return false;

  std::vector<std::string> ids;
  XmlHandlers workbook;
  workbook.start = [&](std::string_view name, const XML_Char** attributes) {
    if (name != "sheet") return;
    const char* sheet = attribute(attributes, "name");
    const char* id = attribute(attributes, "id");
    // Name and id are added together even when an attribute is absent, so ids[i] always belongs to
    // sheets[i].
    book.sheets.emplace_back(sheet != nullptr ? sheet : "");
    ids.emplace_back(id != nullptr ? id : "");
  };
  if (!readPart(book, path, "xl/workbook.xml", false, workbook, problem)) return false;

  // A part left empty marks a sheet that no relationship names; readSheet reports it when that
  // sheet is asked for.
  book.parts.assign(book.sheets.size(), "");
  XmlHandlers relations;
  relations.start = [&](std::string_view name, const XML_Char** attributes) {
    if (name != "Relationship") return;
    const char* id = attribute(attributes, "Id");
    const char* target = attribute(attributes, "Target");
    if (id == nullptr || target == nullptr) return;
    for (size_t i = 0; i < ids.size(); ++i)
      if (ids[i] == id) book.parts[i] = partName(target);
  };
  if (!readPart(book, path, "xl/_rels/workbook.xml.rels", false, relations, problem)) return false;

  // <si> holds the text in <t>, or in the <t> of each run <r>; <rPh> is a reading aid, not text.
  bool inText = false;
  int phonetic = 0;
  XmlHandlers strings;
  strings.start = [&](std::string_view name, const XML_Char**) {
    // An entry is added even for a string that stays empty, because cells refer to strings by
    // position.
    if (name == "si") book.shared.emplace_back();
    if (name == "rPh") ++phonetic;
    if (name == "t") inText = phonetic == 0 && !book.shared.empty();
  };
  strings.end = [&](std::string_view name) {
    if (name == "rPh") --phonetic;
    if (name == "t") inText = false;
  };
  strings.text = [&](std::string_view text) {
    // Runs of one string join here: <t> elements with "PK" and "O" give "PKO".
    if (inText) book.shared.back().append(text);
  };
  // This part is optional: a workbook without shared strings may lack it, and `shared` then stays
  // empty.
  return readPart(book, path, "xl/sharedStrings.xml", true, strings, problem);
}

// Requires a `sheet` index below the number of sheets openWorkbook found. `rows` should be empty
// on entry, as numbering carries on from its last row; after a failure it may hold part of the
// sheet.
bool readSheet(Workbook& book, size_t sheet, const std::string& path, std::vector<SheetRow>& rows,
               std::string& problem) {
  if (book.parts[sheet].empty()) {
    problem = stringFormat("%s: arkusz \"%s\" bez swojej czesci w skoroszycie", path.c_str(),
                           book.sheets[sheet].c_str());
    return false;
  }
  std::string type, value;
  bool inValue = false, inInline = false, broken = false;
  size_t column = 0;
  XmlHandlers handlers;
  handlers.start = [&](std::string_view name, const XML_Char** attributes) {
    if (name == "row") {
      const char* number = attribute(attributes, "r");
      SheetRow row;
      // A row without a usable number follows the one before: after a row stating 5, the next is
      // 6.
      row.row = rows.empty() ? 1 : rows.back().row + 1;
      if (number != nullptr) {
        const char* end = number + std::strlen(number);
        int stated = 0;
        const auto [at, error] = std::from_chars(number, end, stated);
        if (error == std::errc() && at == end && stated > 0) row.row = stated;
      }
      // Added before any value is known, since cells go into the last row and even an empty row
      // counts for the numbering. Empty ones are dropped after the parse.
      rows.push_back(std::move(row));
      column = 0;
    } else if (name == "c" && !rows.empty()) {
      const char* reference = attribute(attributes, "r");
      if (reference != nullptr) {
        const std::optional<size_t> at = referenceColumn(reference);
        // Only noted here; the parse runs on and the sheet is refused afterwards.
        if (!at) broken = true;
        // A cell without a reference takes the next column: after "C4" that is 3, column D.
        column = at.value_or(column);
      }
      const char* kind = attribute(attributes, "t");
      // A cell that states no type is a number.
      type = kind != nullptr ? kind : "n";
      value.clear();
    } else if (name == "v") {
      inValue = true;
    } else if (name == "is") {
      // A <t> counts as a value only inside <is>, the text written in the cell itself.
      inInline = true;
    } else if (name == "t" && inInline) {
      inValue = true;
    }
  };
  handlers.end = [&](std::string_view name) {
    if (name == "v" || name == "t") {
      inValue = false;
    } else if (name == "is") {
      inInline = false;
    } else if (name == "c" && !rows.empty()) {
      SheetCell cell;
      cell.number = type == "n";
      if (type == "s") {
        // For type "s" the value is a position in `shared`. It must be a whole number below the
        // size, so "3" with three strings, or no value at all, breaks the sheet.
        size_t index = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), index);
        if (error != std::errc() || end != value.data() + value.size() ||
            index >= book.shared.size())
          broken = true;
        else
          cell.text = book.shared[index];
      } else {
        cell.text = value;
      }
      // Empty cells are not stored, and columns from WORKBOOK_COLUMNS on are ignored, which bounds
      // the resize. Gaps become default cells: a first value in column D makes four.
      if (column < WORKBOOK_COLUMNS && !cell.text.empty()) {
        std::vector<SheetCell>& cells = rows.back().cells;
        if (cells.size() <= column) cells.resize(column + 1);
        cells[column] = std::move(cell);
      }
      // Counts skipped cells too, so that later cells without a reference keep their place.
      ++column;
    }
  };
  handlers.text = [&](std::string_view text) {
    if (inValue) value.append(text);
  };
  if (!readPart(book, path, book.parts[sheet], false, handlers, problem)) return false;
  if (broken) {
    problem = stringFormat("%s: arkusz \"%s\" ma komorke ze zlym adresem albo tekstem",
                           path.c_str(), book.sheets[sheet].c_str());
    return false;
  }
  // Rows the sheet lists without a value in any cell are left out.
  std::erase_if(rows, [](const SheetRow& row) { return row.cells.empty(); });
  return true;
}

std::optional<Date> serialDate(std::string_view text, int& secondOfDay) {
  // The whole text must be the number. The range test is written as !(serial >= 1) so that a NaN
  // is refused as well; `secondOfDay` is left alone on nullopt.
  double serial = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), serial);
  // From 1900 to 2200: a count of days beyond is no date a broker writes.
  if (error != std::errc() || end != text.data() + text.size() || !(serial >= 1) || serial > 110000)
    return std::nullopt;
  // The whole part counts days and the fraction is the time: 45292.5 gives 2024-01-01 and second
  // 43200.
  long days = static_cast<long>(std::floor(serial));
  long seconds = std::lround((serial - static_cast<double>(days)) * 86400.0);
  // Rounding can reach a full day: a fraction of 0.999999 is 86399.9 seconds, rounded to 86400,
  // which becomes second 0 of the next day.
  if (seconds == 86400) {
    ++days;
    seconds = 0;
  }
  secondOfDay = static_cast<int>(seconds);
  using namespace std::chrono;
  // Spreadsheets count a 29 February 1900 that never was; starting from 30 December 1899 makes up
  // for it, so serials from 61 (1 March 1900) on match theirs.
  return Date(sys_days(year{1899} / December / 30) + std::chrono::days(days));
}

std::string columnLetters(size_t column) {
  std::string letters;
  // The reverse of referenceColumn. There is no zero digit, hence the - 1 in both places: column
  // 27 starts as 28, gives 'B', leaves 1, gives 'A', and ends as "AB".
  for (size_t left = column + 1; left > 0; left = (left - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (left - 1) % 26));
  return letters;
}
