// The exchange's archive of session results as one page a date and table: its HTML read with a
// real HTML parser (gumbo) into rows by column name, or told for what else it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ArchiveRow {
  std::string name;  // the exchange's short name, which is a database's code
  std::string isin;  // empty when the table has no ISIN column
  double close = 0;
  double volume = 0;  // in shares
  bool noVolume = false;
};

enum class TableKind {
  quotes,    // the table with its rows
  empty,     // the heading alone, or the archive's "no data" answer: no session that day
  notTable,  // anything else: what it is is in `what`
};

struct ArchiveTable {
  TableKind kind = TableKind::notTable;
  std::vector<ArchiveRow> rows;
  std::string what;  // for notTable, in Polish: "strona weryfikacji (captcha)"
};

// Which table an answer should be: the shares need their ISIN and volume, the indices a close.
enum class TableType { shares, indices };

// Reads `bytes`. False with `problem` set (in Polish, naming `name`) when the page holds the
// quotes table but not every column it needs, or a cell that is no number where one is needed.
bool readArchiveTable(const std::string& name, std::string_view bytes, TableType type,
                      ArchiveTable& table, std::string& problem);

// A figure as the archive writes it: "1 234,56" with blanks or NBSP between thousands, a decimal
// comma; false for anything else, the empty cell too.
bool archiveNumber(std::string_view text, double& value);
