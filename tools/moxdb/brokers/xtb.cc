// XTB's history of cash operations, as the CSV "ID;Type;Time;Symbol;Comment;Amount" (the types
// in Polish or English) and as the .xlsx workbook the platform exports (the sheet "CASH
// OPERATION HISTORY": the account's rows above the table, a Total row below it; older
// templates put Symbol before Comment, newer ones after it and store the time as a date cell).
// A trade's count and price are only in its comment: "OPEN BUY 3/4 @ 50.60" is 3 shares of an
// order of 4 bought at 50.60, "CLOSE BUY 8 @ 132.02" a sale of 8 (the position bought is
// closed). The symbols carry the exchange as a suffix, ".PL" for Warsaw. A dividend and the tax
// withheld from it are two rows at one time; they make one dividend line of the net cash, with
// the gross and the tax in its remarks.
#include <charconv>
#include <cmath>
#include <map>
#include <tuple>

#include "tools/moxdb/brokers/broker_file.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/readers/workbook.h"

namespace {

enum Field { ID, TYPE, TIME, SYMBOL, COMMENT, AMOUNT, FIELDS };

// Each field's names, folded, in either language of the platform.
const std::vector<std::string_view> FIELD_NAMES[FIELDS] = {{"id"},
                                                           {"type", "typ"},
                                                           {"time", "czas"},
                                                           {"symbol", "ticker"},
                                                           {"comment", "komentarz"},
                                                           {"amount", "kwota"}};

// One row of the history, read from either form; `column` says where each field stands, for
// messages.
struct Operation {
  int line = 0;
  int column[FIELDS] = {};
  std::string id, type, symbol, comment;
  Date date;
  int secondOfDay = -1;
  Grosze amount = 0;
};

enum class Kind { buy, sale, dividend, tax, other };

Kind kindOf(std::string_view type) {
  for (std::string_view buy : {"zakup akcji/etf", "stocks/etf purchase", "stock purchase"})
    if (type == buy) return Kind::buy;
  for (std::string_view sale :
       {"sprzedaz akcji/etf", "stocks/etf sale", "stock sale", "stock sell"})
    if (type == sale) return Kind::sale;
  // "DIVIDENT" is how some of the platform's exports spell it.
  for (std::string_view dividend : {"dywidenda", "dividend", "divident"})
    if (type == dividend) return Kind::dividend;
  for (std::string_view tax : {"podatek od dywidend", "withholding tax"})
    if (type == tax) return Kind::tax;
  return Kind::other;
}

bool onWarsaw(std::string_view symbol) {
  return symbol.size() > 3 &&
         (symbol.substr(symbol.size() - 3) == ".PL" || symbol.substr(symbol.size() - 3) == ".pl");
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> found;
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(text.find(' ', start), text.size());
    found.push_back(text.substr(start, end - start));
    at = end;
  }
  return found;
}

struct Fill {
  bool opens = false;  // OPEN BUY: a buy; CLOSE BUY: a sale
  uint64_t count = 0;
  Decimal price;
};

// "OPEN BUY 3/4 @ 50.60", "CLOSE BUY 8 @ 132.02" (some exports name the symbol after BUY).
// nullopt with `what` set for a comment that says no whole count of shares and a price.
std::optional<Fill> fillOf(std::string_view comment, std::string& what) {
  const std::vector<std::string_view> parts = words(comment);
  Fill fill;
  size_t at = 0;
  what = "komentarz bez OPEN BUY albo CLOSE BUY, liczby i kursu";
  if (parts.size() < 5 || (parts[0] != "OPEN" && parts[0] != "CLOSE") || parts[1] != "BUY")
    return std::nullopt;
  fill.opens = parts[0] == "OPEN";
  at = 2;
  if (parts.size() == 6) ++at;
  if (parts.size() != at + 3 || parts[at + 1] != "@") return std::nullopt;
  const std::string_view shares = parts[at].substr(0, parts[at].find('/'));
  const std::optional<Decimal> count = decimalFromText(shares);
  if (!count || count->significand <= 0) return std::nullopt;
  int64_t whole = count->significand;
  for (int e = count->exponent; e < 0; ++e) {
    if (whole % 10 != 0) {
      what = "ulamkowa liczba akcji, ktorej dziennik nie zapisze";
      return std::nullopt;
    }
    whole /= 10;
  }
  for (int e = count->exponent; e > 0 && whole <= static_cast<int64_t>(MAX_JOURNAL_COUNT); --e)
    whole *= 10;
  if (whole > static_cast<int64_t>(MAX_JOURNAL_COUNT)) return std::nullopt;
  fill.count = static_cast<uint64_t>(whole);
  const std::optional<Decimal> price = decimalFromText(parts[at + 2]);
  if (!price || price->significand <= 0) return std::nullopt;
  fill.price = *price;
  return fill;
}

class History {
 public:
  History(const std::string& name, bool inZl) : name_(name), inZl_(inZl) {}
  bool take(std::vector<Operation>& operations, BrokerFile& file, std::string& problem);

 private:
  bool refuse(const Operation& operation, Field field, const std::string& what,
              const std::string& text, std::string& problem) const {
    problem = stringFormat("%s:%d:%d: %s \"%s\" (XTB)", name_.c_str(), operation.line,
                           operation.column[field], what.c_str(), shownField(text).c_str());
    return false;
  }
  bool trade(const Operation& operation, Kind kind, BrokerFile& file, std::string& problem);

  const std::string& name_;
  bool inZl_;
};

bool History::trade(const Operation& operation, Kind kind, BrokerFile& file, std::string& problem) {
  std::string what;
  const std::optional<Fill> fill = fillOf(operation.comment, what);
  if (!fill) return refuse(operation, COMMENT, what, operation.comment, problem);
  if (fill->opens != (kind == Kind::buy))
    return refuse(operation, COMMENT, "komentarz niezgodny z typem operacji", operation.comment,
                  problem);
  if (!onWarsaw(operation.symbol)) {
    file.skip(SkipReason::otherExchange);
    return true;
  }
  const std::optional<Grosze> cost = amountGrosze(fill->count, fill->price);
  if (!cost || *cost > MAX_JOURNAL_AMOUNT)
    return refuse(operation, COMMENT, "kwota transakcji poza zakresem", operation.comment, problem);
  // The amount is in the account's currency: count x price to the grosz (the platform rounds
  // its own way) only on an account in zl. Any other is an account in another currency.
  const Grosze paid = kind == Kind::buy ? -operation.amount : operation.amount;
  if (!inZl_ || paid < *cost - 1 || paid > *cost + 1) {
    file.skip(SkipReason::otherCurrency);
    return true;
  }
  BrokerRow row;
  row.line = operation.line;
  row.date = operation.date;
  row.secondOfDay = operation.secondOfDay;
  row.kind = kind == Kind::buy ? EntryKind::buy : EntryKind::sale;
  row.name = operation.symbol;
  row.count = fill->count;
  row.price = fill->price;
  row.cash = paid;
  row.id = operation.id;
  file.rows.push_back(std::move(row));
  return true;
}

bool History::take(std::vector<Operation>& operations, BrokerFile& file, std::string& problem) {
  // The taxes withheld, by symbol and time, each taken by one dividend of that symbol and time.
  using When = std::tuple<std::string, int, unsigned, unsigned, int>;
  const auto whenOf = [](const Operation& operation) {
    return When{operation.symbol, static_cast<int>(operation.date.year()),
                static_cast<unsigned>(operation.date.month()),
                static_cast<unsigned>(operation.date.day()), operation.secondOfDay};
  };
  std::multimap<When, size_t> taxes;
  for (size_t i = 0; i < operations.size(); ++i)
    if (kindOf(operations[i].type) == Kind::tax) taxes.emplace(whenOf(operations[i]), i);
  // Paired first: the file lists the tax before or after its dividend.
  std::vector<bool> taken(operations.size(), false);
  std::vector<Grosze> withheld(operations.size(), 0);
  for (size_t i = 0; i < operations.size(); ++i) {
    if (kindOf(operations[i].type) != Kind::dividend) continue;
    for (auto [at, end] = taxes.equal_range(whenOf(operations[i])); at != end; ++at)
      if (!taken[at->second]) {
        taken[at->second] = true;
        withheld[i] = -operations[at->second].amount;
        break;
      }
  }
  for (size_t i = 0; i < operations.size(); ++i) {
    const Operation& operation = operations[i];
    const Kind kind = kindOf(operation.type);
    if (kind == Kind::tax && taken[i]) continue;  // read into its dividend's line
    ++file.rowsRead;
    if (kind == Kind::buy || kind == Kind::sale) {
      if (!trade(operation, kind, file, problem)) return false;
      continue;
    }
    if (kind != Kind::dividend) {
      file.skip(SkipReason::cash);
      continue;
    }
    if (!onWarsaw(operation.symbol)) {
      file.skip(SkipReason::otherExchange);
      continue;
    }
    if (!inZl_) {
      file.skip(SkipReason::otherCurrency);
      continue;
    }
    if (operation.amount <= 0 || operation.amount > MAX_JOURNAL_AMOUNT)
      return refuse(operation, AMOUNT, "zla kwota dywidendy", moneyText(operation.amount), problem);
    const Grosze tax = withheld[i];
    if (tax < 0 || tax >= operation.amount)
      return refuse(operation, AMOUNT, "podatek od dywidendy poza jej kwota", moneyText(tax),
                    problem);
    BrokerRow row;
    row.line = operation.line;
    row.date = operation.date;
    row.secondOfDay = operation.secondOfDay;
    row.kind = EntryKind::dividend;
    row.name = operation.symbol;
    row.cash = operation.amount - tax;
    row.id = operation.id;
    row.remarks = stringFormat("brutto %s podatek %s", moneyText(operation.amount).c_str(),
                               moneyText(tax).c_str());
    file.rows.push_back(std::move(row));
  }
  return true;
}

// A text folded as header names and kinds are: lower case, Polish letters plain.
std::string folded(std::string_view text) {
  TextReader reader(text, {.separator = '\x1f', .quotes = false});
  return reader.next() && reader.keptCount() > 0 ? reader.folded(reader.field(0)) : "";
}

// --- The CSV ---

const std::vector<std::string_view> CSV_HEADER = {"id",     "type",    "time",
                                                  "symbol", "comment", "amount"};
const std::vector<std::string_view> CSV_HEADER_PL = {"id",     "typ",       "czas",
                                                     "symbol", "komentarz", "kwota"};

bool detectsCsv(std::string_view bytes) {
  return headerWithin(bytes, CSV_HEADER, 3) || headerWithin(bytes, CSV_HEADER_PL, 3);
}

bool readCsv(std::string_view bytes, const std::string& name, BrokerFile& file,
             std::string& problem) {
  file.broker = "XTB";
  file.form = "historia operacji gotowkowych (CSV)";
  file.withoutDividends = false;
  TextReader lines(bytes, {});
  BrokerHeader header;
  if (!header.find(lines, headerWithin(bytes, CSV_HEADER, 3) ? CSV_HEADER : CSV_HEADER_PL, 3)) {
    problem =
        stringFormat("%s: brak naglowka ID;Type;Time;Symbol;Comment;Amount (XTB)", name.c_str());
    return false;
  }
  int at[FIELDS];
  for (int field = 0; field < FIELDS; ++field) {
    at[field] = -1;
    for (std::string_view candidate : FIELD_NAMES[field])
      if (at[field] < 0) at[field] = header.column(candidate);
  }
  std::vector<Operation> operations;
  while (lines.next()) {
    if (const int opened = lines.openQuote()) {
      problem =
          stringFormat("%s:%d:%d: niezamkniety cudzyslow", name.c_str(), lines.line(), opened);
      return false;
    }
    Operation operation;
    operation.line = lines.line();
    for (int field = 0; field < FIELDS; ++field)
      operation.column[field] = at[field] >= 0 && static_cast<size_t>(at[field]) < lines.keptCount()
                                    ? lines.field(static_cast<size_t>(at[field])).textColumn
                                    : lines.endColumn();
    operation.id = std::string(brokerField(lines, at[ID]));
    operation.type = at[TYPE] < 0 || static_cast<size_t>(at[TYPE]) >= lines.keptCount()
                         ? ""
                         : lines.folded(lines.field(static_cast<size_t>(at[TYPE])));
    if (operation.type.empty() && operation.id.empty()) {
      ++file.rowsRead;
      file.skip(SkipReason::footer);
      continue;
    }
    operation.symbol = std::string(brokerField(lines, at[SYMBOL]));
    operation.comment = std::string(brokerField(lines, at[COMMENT]));
    const std::optional<Date> date =
        brokerDate(brokerField(lines, at[TIME]), operation.secondOfDay);
    if (!date) {
      problem = brokerProblem(
          name, lines, at[TIME],
          stringFormat("zla data \"%s\" (XTB)", shownField(brokerField(lines, at[TIME])).c_str()));
      return false;
    }
    operation.date = *date;
    const std::optional<Grosze> amount = brokerGrosze(lines, brokerField(lines, at[AMOUNT]));
    if (!amount) {
      problem = brokerProblem(name, lines, at[AMOUNT],
                              stringFormat("zla kwota \"%s\" (XTB)",
                                           shownField(brokerField(lines, at[AMOUNT])).c_str()));
      return false;
    }
    operation.amount = *amount;
    operations.push_back(std::move(operation));
  }
  return History(name, true).take(operations, file, problem);
}

// --- The workbook ---

bool isHistorySheet(std::string_view sheet) {
  const std::string name = folded(sheet);
  return name == "cash operation history" || name == "cash operations";
}

bool detectsWorkbook(std::string_view bytes) {
  if (!mayBeWorkbook(bytes)) return false;
  // Taken as the workbook, so that reading it names the library missing, not "no broker's file".
  if (!workbookLibrariesLoaded()) return true;
  Workbook book;
  std::string unused;
  if (!openWorkbook(bytes, "", book, unused)) return false;
  for (const std::string& sheet : book.sheets)
    if (isHistorySheet(sheet)) return true;
  return false;
}

std::string cellText(const SheetRow& row, int column) {
  if (column < 0 || static_cast<size_t>(column) >= row.cells.size()) return "";
  std::string_view text = row.cells[static_cast<size_t>(column)].text;
  while (!text.empty() && isTextBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isTextBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool cellNumber(const SheetRow& row, int column) {
  return column >= 0 && static_cast<size_t>(column) < row.cells.size() &&
         row.cells[static_cast<size_t>(column)].number;
}

// An amount cell: a number as stored (a binary fraction, taken to the nearest grosz), or a text
// as a person writes one.
std::optional<Grosze> amountCell(const SheetRow& row, int column) {
  const std::string text = cellText(row, column);
  if (cellNumber(row, column)) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value > -1e11) ||
        !(value < 1e11))
      return std::nullopt;
    return static_cast<Grosze>(std::llround(value * 100));
  }
  std::string_view plain = text;
  const bool negative = !plain.empty() && plain.front() == '-';
  if (negative) plain.remove_prefix(1);
  std::optional<Decimal> decimal = decimalFromText(plain);
  if (!decimal) return std::nullopt;
  std::optional<Grosze> grosze = priceGrosze(*decimal);
  if (grosze && negative) *grosze = -*grosze;
  return grosze;
}

bool readWorkbook(std::string_view bytes, const std::string& name, BrokerFile& file,
                  std::string& problem) {
  file.broker = "XTB";
  file.withoutDividends = false;
  Workbook book;
  if (!openWorkbook(bytes, name, book, problem)) return false;
  size_t sheet = 0;
  while (sheet < book.sheets.size() && !isHistorySheet(book.sheets[sheet])) ++sheet;
  if (sheet == book.sheets.size()) {
    problem = stringFormat("%s: skoroszyt bez arkusza CASH OPERATION HISTORY (XTB)", name.c_str());
    return false;
  }
  std::vector<SheetRow> rows;
  if (!readSheet(book, sheet, name, rows, problem)) return false;
  // The header: the first row, among the first sixty, that names every field.
  int at[FIELDS];
  size_t headerRow = 0;
  for (; headerRow < rows.size() && rows[headerRow].row <= 60; ++headerRow) {
    bool all = true;
    for (int field = 0; field < FIELDS; ++field) {
      at[field] = -1;
      for (size_t column = 0; column < rows[headerRow].cells.size() && at[field] < 0; ++column)
        for (std::string_view candidate : FIELD_NAMES[field])
          if (folded(rows[headerRow].cells[column].text) == candidate)
            at[field] = static_cast<int>(column);
      all = all && at[field] >= 0;
    }
    if (all) break;
  }
  if (headerRow >= rows.size() || rows[headerRow].row > 60) {
    problem =
        stringFormat("%s: arkusz %s bez naglowka ID, Type, Time, Symbol, Comment, Amount (XTB)",
                     name.c_str(), book.sheets[sheet].c_str());
    return false;
  }
  // The account's currency, in the account's rows above the table: under the cell "Currency".
  bool inZl = true;
  for (size_t i = 0; i + 1 < headerRow; ++i)
    for (size_t column = 0; column < rows[i].cells.size(); ++column)
      if (const std::string label = folded(rows[i].cells[column].text);
          label == "currency" || label == "waluta")
        inZl = folded(cellText(rows[i + 1], static_cast<int>(column))) == "pln";
  const bool dateCells =
      cellNumber(rows.size() > headerRow + 1 ? rows[headerRow + 1] : rows[0], at[TIME]);
  file.form = dateCells ? "historia operacji gotowkowych (xlsx, czas jako data)"
                        : "historia operacji gotowkowych (xlsx, czas jako tekst)";
  std::vector<Operation> operations;
  for (size_t i = headerRow + 1; i < rows.size(); ++i) {
    const SheetRow& row = rows[i];
    Operation operation;
    operation.line = row.row;
    for (int field = 0; field < FIELDS; ++field) operation.column[field] = at[field] + 1;
    operation.id = cellText(row, at[ID]);
    operation.type = folded(cellText(row, at[TYPE]));
    if (operation.type.empty()) {
      // The Total row and whatever stands below the table.
      ++file.rowsRead;
      file.skip(SkipReason::footer);
      continue;
    }
    operation.symbol = cellText(row, at[SYMBOL]);
    operation.comment = cellText(row, at[COMMENT]);
    const std::string time = cellText(row, at[TIME]);
    const std::optional<Date> date = cellNumber(row, at[TIME])
                                         ? serialDate(time, operation.secondOfDay)
                                         : brokerDate(time, operation.secondOfDay);
    if (!date) {
      problem = stringFormat("%s:%d:%d: zla data w komorce %s%d \"%s\" (XTB)", name.c_str(),
                             row.row, at[TIME] + 1, columnLetters(at[TIME]).c_str(), row.row,
                             shownField(time).c_str());
      return false;
    }
    operation.date = *date;
    const std::optional<Grosze> amount = amountCell(row, at[AMOUNT]);
    if (!amount) {
      problem = stringFormat("%s:%d:%d: zla kwota w komorce %s%d \"%s\" (XTB)", name.c_str(),
                             row.row, at[AMOUNT] + 1, columnLetters(at[AMOUNT]).c_str(), row.row,
                             shownField(cellText(row, at[AMOUNT])).c_str());
      return false;
    }
    operation.amount = *amount;
    operations.push_back(std::move(operation));
  }
  return History(name, inZl).take(operations, file, problem);
}

}  // namespace

extern const BrokerReader XTB_READER = {
    "XTB", "XTB: naglowek ID;Type;Time;Symbol;Comment;Amount (historia operacji gotowkowych)",
    detectsCsv, readCsv};

extern const BrokerReader XTB_WORKBOOK_READER = {
    "XTB", "XTB: skoroszyt xlsx z arkuszem CASH OPERATION HISTORY", detectsWorkbook, readWorkbook};
