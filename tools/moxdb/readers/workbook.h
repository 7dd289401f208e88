// A spreadsheet workbook (.xlsx) read as plain rows of cell texts: the archive with libzip, its
// parts with expat. Only what a table of values needs: the sheets' names, each cell's text or
// number, shared and inline strings. Styles, formulas and formats are not read, so a date cell
// is its serial number, as the workbook stores it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/readers/zip_archive.h"

struct SheetCell {
  std::string text;     // a string's text, or a number as the workbook writes it ("45608.5")
  bool number = false;  // a cell of numbers (dates among them)
};

struct SheetRow {
  int row = 0;                   // from 1, as the sheet numbers it
  std::vector<SheetCell> cells;  // by column, A first; the cells after WORKBOOK_COLUMNS left out
};

// A row's cells beyond this many are not kept: a table of values is far narrower, and a hostile
// sheet could otherwise name column XFD in every row.
constexpr size_t WORKBOOK_COLUMNS = 64;

struct Workbook {
  Archive archive;
  std::vector<std::string> sheets;  // their names, in the workbook's order
  std::vector<std::string> parts;   // the member each sheet is stored in
  std::vector<std::string> shared;  // the shared strings
  size_t budget = 0;                // what may still be read of the archive
};

// True when `bytes` start as a zip archive does (a workbook among them).
bool mayBeWorkbook(std::string_view bytes);

// Whether the libraries a workbook is read with can be loaded; when not, opening one says which.
bool workbookLibrariesLoaded();

// Opens the workbook held in `bytes` (which must outlive it) and reads its sheets' names and
// shared strings. False with `problem` set (in Polish, naming `path`) when it is no workbook or
// is damaged.
bool openWorkbook(std::string_view bytes, const std::string& path, Workbook& book,
                  std::string& problem);

// The rows of sheet `sheet` that hold a cell, in order.
bool readSheet(Workbook& book, size_t sheet, const std::string& path, std::vector<SheetRow>& rows,
               std::string& problem);

// A date cell's serial number (days since 1899-12-30, the day's part a fraction) as a date and
// the second of that day; nullopt for a text that is no such number.
std::optional<Date> serialDate(std::string_view text, int& secondOfDay);

// A column's letters as a spreadsheet names it: 0 is "A", 27 is "AB".
std::string columnLetters(size_t column);
