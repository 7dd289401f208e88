/*
 * Reads a broker's table of trades as a TradeTable describes it: the description names the header
 * columns and the words for sides, exchanges and finished trades, and this code turns the lines
 * into BrokerRow values. readTradeTable settles the separator, finds the header, resolves the
 * column names to indexes once, then hands each line to RowReader. A row is appended, counted as
 * skipped, or refused, and one refused row ends the reading of the whole file. The reader takes
 * its fields from whichever line the shared TextReader stands on, so the line must be advanced
 * before each read.
 */
#include "tools/moxdb/brokers/trade_table.h"

#include <algorithm>

#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/shown_text.h"

namespace {

bool among(const Names& names, std::string_view word) {
  return std::find(names.begin(), names.end(), word) != names.end();
}

// The first of `names` that the header holds wins, so a table lists its spellings in order of
// preference. An empty list gives -1, which is how a table says the broker has no such column.
int columnOf(const BrokerHeader& header, const Names& names) {
  for (std::string_view name : names)
    if (const int found = header.column(name); found >= 0) return found;
  return -1;
}

// Field indexes, -1 for an absent column. columnsOf fills them by position, so a member added or
// moved here must be added or moved there too.
struct Columns {
  int date, name, isin, exchange, side, count, price, currency, fee, value, net, id, status,
      settlement;
};

Columns columnsOf(const BrokerHeader& header, const TradeTable& table) {
  Columns at{columnOf(header, table.date),   columnOf(header, table.name),
             columnOf(header, table.isin),   columnOf(header, table.exchange),
             columnOf(header, table.side),   columnOf(header, table.count),
             columnOf(header, table.price),  columnOf(header, table.currency),
             columnOf(header, table.fee),    columnOf(header, table.value),
             columnOf(header, table.net),    columnOf(header, table.id),
             columnOf(header, table.status), columnOf(header, table.settlement)};
  // Where several columns share one currency name, the name cannot pick the right one, so the
  // place does: with "Kurs" at 5, the currency is read from 6. A column found by name takes
  // precedence.
  if (table.currencyAfterPrice && at.currency < 0 && at.price >= 0 &&
      static_cast<size_t>(at.price) + 1 < header.size())
    at.currency = at.price + 1;
  return at;
}

// Keeps references only, so the text reader, name, table and columns must outlive it.
class RowReader {
 public:
  RowReader(TextReader& lines, const std::string& name, const TradeTable& table, const Columns& at)
      : lines_(lines), name_(name), table_(table), at_(at) {}

  std::string_view text(int column) const { return brokerField(lines_, column); }
  // An absent column or a line too short for it gives "", the same as a blank field.
  std::string folded(int column) const {
    if (column < 0 || static_cast<size_t>(column) >= lines_.keptCount()) return "";
    return lines_.folded(lines_.field(static_cast<size_t>(column)));
  }
  bool refuse(int column, const std::string& what, std::string& problem) const {
    problem = brokerProblem(name_, lines_, column,
                            stringFormat("%s \"%s\" (%s)", what.c_str(),
                                         shownField(text(column)).c_str(), table_.broker));
    return false;
  }

  // False with `problem` set for a row that cannot be read; `skipped` set for one left out.
  bool read(BrokerFile& file, std::string& problem);

 private:
  TextReader& lines_;
  const std::string& name_;
  const TradeTable& table_;
  const Columns& at_;
};

// The skips come before the strict checks, so a foreign or cancelled row with unreadable amounts
// does not fail the file.
bool RowReader::read(BrokerFile& file, std::string& problem) {
  BrokerRow row;
  row.line = lines_.line();
  const std::string side = folded(at_.side);
  const std::optional<Date> date = brokerDate(text(at_.date), row.secondOfDay);
  ++file.rowsRead;
  // All three must be missing: a line with a side or a name but a bad date is refused, not
  // silently dropped as a footer.
  if (!date && side.empty() && text(at_.name).empty()) {
    file.skip(SkipReason::footer);
    return true;
  }
  if (!date) return refuse(at_.date, "zla data", problem);
  row.date = *date;
  if (at_.status >= 0 && !among(table_.done, folded(at_.status))) {
    file.skip(SkipReason::cancelled);
    return true;
  }
  // A blank exchange passes as Warsaw; only a stated one outside the table's list is skipped.
  if (at_.exchange >= 0 && !text(at_.exchange).empty() &&
      !among(table_.warsaw, folded(at_.exchange))) {
    file.skip(SkipReason::otherExchange);
    return true;
  }
  // Bossa leaves the currency of a Warsaw trade empty in some years.
  if (at_.currency >= 0 && !text(at_.currency).empty() && folded(at_.currency) != "pln") {
    file.skip(SkipReason::otherCurrency);
    return true;
  }
  if (among(table_.buyWords, side)) {
    row.kind = EntryKind::buy;
  } else if (among(table_.saleWords, side)) {
    row.kind = EntryKind::sale;
  } else {
    return refuse(at_.side, "nieznana strona transakcji", problem);
  }
  row.name = std::string(text(at_.name));
  if (row.name.empty()) return refuse(at_.name, "brak nazwy papieru", problem);
  row.isin = std::string(text(at_.isin));
  const std::optional<uint64_t> count = brokerCount(lines_, text(at_.count));
  if (!count) return refuse(at_.count, "zla liczba akcji", problem);
  row.count = *count;
  const std::optional<Decimal> price = brokerDecimal(lines_, text(at_.price));
  if (!price || price->significand <= 0) return refuse(at_.price, "zly kurs", problem);
  row.price = *price;
  if (at_.fee >= 0 && !text(at_.fee).empty()) {
    const std::optional<Grosze> fee = brokerGrosze(lines_, text(at_.fee));
    if (!fee || *fee < 0 || *fee > MAX_JOURNAL_AMOUNT)
      return refuse(at_.fee, "zla prowizja", problem);
    row.fee = *fee;
  }
  const std::optional<Grosze> amount = amountGrosze(row.count, row.price);
  if (!amount || *amount > MAX_JOURNAL_AMOUNT)
    return refuse(at_.count, "kwota transakcji poza zakresem", problem);
  // In grosze: 10 shares at 25.50 with a fee of 3.00 give 25500 + 300 = 25800 paid on a buy, 25500
  // - 300 = 25200 received on a sale.
  row.cash = row.kind == EntryKind::buy ? *amount + row.fee : *amount - row.fee;
  // The cash after the fee, where the file states it, agrees with the count, price and fee.
  if (at_.net >= 0 && !text(at_.net).empty()) {
    const std::optional<Grosze> net = brokerGrosze(lines_, text(at_.net));
    if (!net) return refuse(at_.net, "zla kwota po prowizji", problem);
    // The sign is dropped before comparing, so a buy stated as -258.00 or as 258.00 matches a cash
    // of 25800.
    const Grosze stated = *net < 0 ? -*net : *net;
    if (stated != row.cash)
      return refuse(
          at_.net,
          stringFormat("kwota po prowizji rozna od liczba x kurs %s prowizja = %s zl",
                       row.kind == EntryKind::buy ? "+" : "-", moneyText(row.cash).c_str()),
          problem);
  }
  row.id = std::string(text(at_.id));
  if (at_.settlement >= 0 && !text(at_.settlement).empty()) {
    int unusedTime = -1;
    const std::optional<Date> settled = brokerDate(text(at_.settlement), unusedTime);
    if (!settled || *settled < row.date)
      return refuse(at_.settlement, "zla data rozliczenia", problem);
    row.settlement = settled;
  }
  file.rows.push_back(std::move(row));
  return true;
}

}  // namespace

namespace {

// The separator the header line holds: a preamble above it may hold none, so the first line
// cannot tell.
std::optional<char> separatorOf(std::string_view bytes, const TradeTable& table) {
  for (char separator : {';', ','})
    if (headerWithin(bytes, table.required, table.withinLines, {.separator = separator}))
      return separator;
  return std::nullopt;
}

}  // namespace

bool detectsTable(std::string_view bytes, const TradeTable& table) {
  return separatorOf(bytes, table).has_value();
}

bool readTradeTable(std::string_view bytes, const std::string& name, const TradeTable& table,
                    BrokerFile& file, std::string& problem) {
  const std::optional<char> separator = separatorOf(bytes, table);
  // The ';' fallback only lets the reader be built; a missing separator is reported just below,
  // before any row is read.
  TextReader lines(bytes, {.separator = separator.value_or(';')});
  BrokerHeader header;
  if (!separator || !header.find(lines, table.required, table.withinLines)) {
    problem = stringFormat("%s: brak naglowka tabeli transakcji (%s)", name.c_str(), table.broker);
    return false;
  }
  const Columns at = columnsOf(header, table);
  // `required` only has to recognise the file and may leave out some of these columns, so they are
  // checked here. The other columns may stay -1.
  for (int needed : {at.date, at.name, at.side, at.count, at.price})
    if (needed < 0) {
      problem = brokerProblem(name, lines, -1,
                              stringFormat("naglowek bez kolumny daty, papieru, strony, liczby "
                                           "albo kursu (%s)",
                                           table.broker));
      return false;
    }
  RowReader reader(lines, name, table, at);
  while (nextBrokerLine(lines, name, problem))
    if (!reader.read(file, problem)) return false;
  // The loop also ends when a line cannot be taken, and `problem` tells that from the end of the
  // file.
  return problem.empty();
}
