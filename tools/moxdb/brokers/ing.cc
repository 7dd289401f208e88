// ING BM's history of trades, historiaTransakcji: CP1250, ';', one fill a row, partial fills of
// one order as rows with its number. The current form has no header at all, nine columns by
// place: "DD-MM-RRRR GG:MM:SS;order;share;Kupno|Sprzedaz;count;price;value;fee;value with fee",
// the amounts with a decimal comma and no-break spaces between thousands, except the fee, which
// has a decimal point. An older form names the same columns in a header line and writes the
// time as GG-MM-SS. ING trades only in zl on the Warsaw exchange, so there is nothing foreign to
// skip.
#include <array>

#include "tools/moxdb/brokers/broker_file.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/shown_text.h"

namespace {

enum Column { DATE, ORDER, NAME, SIDE, COUNT, PRICE, VALUE, FEE, TOTAL, COLUMNS };

const TextOptions ING_TEXT = {.separator = ';'};

// The older form's header, folded, in the order of Column.
const std::array<std::string_view, COLUMNS> HEADER_NAMES = {
    "data transakcji", "numer zlecenia",    "papier", "kierunek", "ilosc", "kurs", "wartosc",
    "prowizja",        "wartosc z prowizja"};

bool isDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char ch : text)
    if (ch < '0' || ch > '9') return false;
  return true;
}

// "DD-MM-RRRR GG:MM:SS", or GG-MM-SS as the older form writes the time.
std::optional<Date> tradeTime(std::string_view text, int& secondOfDay) {
  secondOfDay = -1;
  if (text.size() != 19 || text[10] != ' ' || text[2] != '-' || text[5] != '-') return std::nullopt;
  std::string plain(text);
  if (plain[13] == '-' && plain[16] == '-') plain[13] = plain[16] = ':';
  return brokerDate(plain, secondOfDay);
}

// The current form: each of the first lines is a trade of nine fields. A line of another broker
// would have to start with a date and time, a number and a side to pass.
bool shapedAsTrades(std::string_view bytes) {
  TextReader lines(bytes, ING_TEXT);
  int seen = 0;
  while (seen < 5 && lines.next()) {
    int second = -1;
    if (lines.fieldCount() != COLUMNS || !tradeTime(brokerField(lines, DATE), second) ||
        !isDigits(brokerField(lines, ORDER)))
      return false;
    const std::string side = lines.folded(lines.field(SIDE));
    if (side != "kupno" && side != "sprzedaz") return false;
    ++seen;
  }
  return seen > 0;
}

bool hasHeader(std::string_view bytes) {
  return headerWithin(bytes, {"data transakcji", "numer zlecenia", "kierunek"}, 5, ING_TEXT);
}

bool detects(std::string_view bytes) {
  return hasHeader(bytes) || shapedAsTrades(bytes);
}

class Rows {
 public:
  Rows(TextReader& lines, const std::string& name, const std::array<int, COLUMNS>& at)
      : lines_(lines), name_(name), at_(at) {}

  bool read(BrokerFile& file, std::string& problem);

 private:
  std::string_view text(Column column) const { return brokerField(lines_, at_[column]); }
  bool refuse(Column column, const std::string& what, std::string& problem) const {
    problem = brokerProblem(
        name_, lines_, at_[column],
        stringFormat("%s \"%s\" (ING)", what.c_str(), shownField(text(column)).c_str()));
    return false;
  }

  TextReader& lines_;
  const std::string& name_;
  const std::array<int, COLUMNS>& at_;
};

bool Rows::read(BrokerFile& file, std::string& problem) {
  ++file.rowsRead;
  BrokerRow row;
  row.line = lines_.line();
  const std::optional<Date> date = tradeTime(text(DATE), row.secondOfDay);
  const std::string side = static_cast<size_t>(at_[SIDE]) < lines_.keptCount()
                               ? lines_.folded(lines_.field(at_[SIDE]))
                               : "";
  // A line that is no trade at all (a closing sum a spreadsheet added) is counted as a footer.
  if (!date && side.empty()) {
    file.skip(SkipReason::footer);
    return true;
  }
  if (!date) return refuse(DATE, "zla data i czas transakcji", problem);
  row.date = *date;
  if (side == "kupno") {
    row.kind = EntryKind::buy;
  } else if (side == "sprzedaz") {
    row.kind = EntryKind::sale;
  } else {
    return refuse(SIDE, "nieznany kierunek transakcji", problem);
  }
  row.id = std::string(text(ORDER));
  row.name = std::string(text(NAME));
  if (row.name.empty()) return refuse(NAME, "brak nazwy papieru", problem);
  const std::optional<uint64_t> count = brokerCount(lines_, text(COUNT));
  if (!count) return refuse(COUNT, "zla liczba akcji", problem);
  row.count = *count;
  const std::optional<Decimal> price = brokerDecimal(lines_, text(PRICE));
  if (!price || price->significand <= 0) return refuse(PRICE, "zly kurs", problem);
  row.price = *price;
  const std::optional<Grosze> fee = brokerGrosze(lines_, text(FEE));
  if (!fee || *fee < 0) return refuse(FEE, "zla prowizja", problem);
  row.fee = *fee;
  const std::optional<Grosze> amount = amountGrosze(row.count, row.price);
  if (!amount || *amount > MAX_JOURNAL_AMOUNT)
    return refuse(COUNT, "kwota transakcji poza zakresem", problem);
  // The file states the value and the value with the fee: both must agree with the count,
  // price and fee, or the columns are not the ones this reader takes them for.
  const std::optional<Grosze> value = brokerGrosze(lines_, text(VALUE));
  if (!value || *value != *amount)
    return refuse(
        VALUE, stringFormat("wartosc rozna od liczba x kurs = %s zl", moneyText(*amount).c_str()),
        problem);
  row.cash = row.kind == EntryKind::buy ? *amount + row.fee : *amount - row.fee;
  const std::optional<Grosze> total = brokerGrosze(lines_, text(TOTAL));
  if (!total || *total != row.cash)
    return refuse(TOTAL,
                  stringFormat("wartosc z prowizja rozna od wartosc %s prowizja = %s zl",
                               row.kind == EntryKind::buy ? "+" : "-", moneyText(row.cash).c_str()),
                  problem);
  file.rows.push_back(std::move(row));
  return true;
}

bool read(std::string_view bytes, const std::string& name, BrokerFile& file, std::string& problem) {
  file.broker = "ING";
  TextReader lines(bytes, ING_TEXT);
  std::array<int, COLUMNS> at{};
  if (hasHeader(bytes)) {
    file.form = "historia transakcji (z naglowkiem)";
    BrokerHeader header;
    if (!header.find(lines, {"data transakcji", "numer zlecenia", "kierunek"}, 5)) {
      problem = stringFormat("%s: brak naglowka historii transakcji (ING)", name.c_str());
      return false;
    }
    for (size_t column = 0; column < COLUMNS; ++column) {
      at[column] = header.column(HEADER_NAMES[column]);
      if (at[column] < 0) {
        problem = brokerProblem(name, lines, -1,
                                stringFormat("naglowek bez kolumny \"%s\" (ING)",
                                             std::string(HEADER_NAMES[column]).c_str()));
        return false;
      }
    }
  } else {
    // Said in the summary: nothing but the rows' shape told this file apart.
    file.form = "historia transakcji (bez naglowka, rozpoznana po ukladzie kolumn)";
    for (size_t column = 0; column < COLUMNS; ++column) at[column] = static_cast<int>(column);
  }
  Rows rows(lines, name, at);
  while (nextBrokerLine(lines, name, problem))
    if (!rows.read(file, problem)) return false;
  return problem.empty();
}

}  // namespace

extern const BrokerReader ING_READER = {
    "ING",
    "ING: wiersze bez naglowka DD-MM-RRRR GG:MM:SS;numer zlecenia;papier;Kupno/Sprzedaz;ilosc;"
    "kurs;wartosc;prowizja;wartosc z prowizja",
    detects, read};
