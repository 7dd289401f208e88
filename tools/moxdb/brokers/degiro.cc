// DEGIRO's Transactions.csv in the Polish locale: UTF-8, ',' between fields, the amounts in
// quotes with a decimal comma, each amount's currency in the unnamed column after it, the sign
// of Liczba for the side (a sale is negative), the ISIN, the listing exchange ("Gielda
// referencyjna", older files "Gielda referenc") and the venue ("Miejsce wykonania"). The
// account's own currency is usually the euro, so DEGIRO charges even a Warsaw trade's fee in
// euro; such a fee is taken in zl at the row's own exchange rate and the fee as charged is kept
// in the line's remarks.
#include "tools/moxdb/brokers/broker_file.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/shown_text.h"

namespace {

const std::vector<std::string_view> REQUIRED = {"data",
                                                "czas",
                                                "produkt",
                                                "isin",
                                                "miejsce wykonania",
                                                "liczba",
                                                "kurs",
                                                "wartosc lokalna",
                                                "identyfikator zlecenia"};

int firstOf(const BrokerHeader& header, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names)
    if (const int found = header.column(name); found >= 0) return found;
  return -1;
}

struct Columns {
  int date, time, product, isin, reference, venue, count, price, priceCurrency, local, rate, fee,
      feeCurrency, id;
};

Columns columnsOf(const BrokerHeader& header) {
  Columns at{};
  at.date = header.column("data");
  at.time = header.column("czas");
  at.product = header.column("produkt");
  at.isin = header.column("isin");
  at.reference = firstOf(header, {"gielda referencyjna", "gielda referenc"});
  at.venue = header.column("miejsce wykonania");
  at.count = header.column("liczba");
  at.price = header.column("kurs");
  at.priceCurrency = header.after("kurs");
  at.local = header.column("wartosc lokalna");
  at.rate = firstOf(header, {"kurs wymiany", "kurs wymian"});
  at.fee =
      firstOf(header, {"oplata transakcyjna degiro i/lub oplata stron", "oplata transakcyjna"});
  at.feeCurrency = at.fee < 0 || static_cast<size_t>(at.fee) + 1 >= header.size() ? -1 : at.fee + 1;
  at.id = header.column("identyfikator zlecenia");
  return at;
}

// An amount as DEGIRO writes it: a sign, and a decimal comma (in quotes) or a decimal point.
std::optional<Decimal> amountOf(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::optional<Decimal> decimal = decimalFromText(text);
  if (decimal && negative) decimal->significand = -decimal->significand;
  return decimal;
}

Decimal magnitude(Decimal decimal) {
  if (decimal.significand < 0) decimal.significand = -decimal.significand;
  return decimal;
}

class Rows {
 public:
  Rows(TextReader& lines, const std::string& name, const Columns& at)
      : lines_(lines), name_(name), at_(at) {}
  bool read(BrokerFile& file, std::string& problem);

 private:
  std::string_view text(int column) const { return brokerField(lines_, column); }
  std::string folded(int column) const {
    if (column < 0 || static_cast<size_t>(column) >= lines_.keptCount()) return "";
    return lines_.folded(lines_.field(static_cast<size_t>(column)));
  }
  bool refuse(int column, const std::string& what, std::string& problem) const {
    problem = brokerProblem(
        name_, lines_, column,
        stringFormat("%s \"%s\" (DEGIRO)", what.c_str(), shownField(text(column)).c_str()));
    return false;
  }
  bool takeFee(BrokerRow& row, std::string& problem) const;

  TextReader& lines_;
  const std::string& name_;
  const Columns& at_;
};

// The fee in zl: as charged when in zl, else at the row's rate (zl for one unit of the account's
// currency, as "Wartosc lokalna" / "Wartosc" shows), rounded once to the grosz.
bool Rows::takeFee(BrokerRow& row, std::string& problem) const {
  if (text(at_.fee).empty()) return true;
  const std::optional<Decimal> fee = amountOf(text(at_.fee));
  if (!fee) return refuse(at_.fee, "zla oplata transakcyjna", problem);
  const Decimal charged = magnitude(*fee);
  const std::string currency = folded(at_.feeCurrency);
  if (currency == "pln" || currency.empty()) {
    const std::optional<Grosze> grosze = priceGrosze(charged);
    if (!grosze) return refuse(at_.fee, "zla oplata transakcyjna", problem);
    row.fee = *grosze;
    return true;
  }
  const std::optional<Decimal> rate = amountOf(text(at_.rate));
  if (!rate || rate->significand <= 0)
    return refuse(at_.rate, "oplata w innej walucie, a brak kursu wymiany", problem);
  const std::optional<Grosze> grosze =
      amountGrosze(static_cast<uint64_t>(charged.significand),
                   Decimal{rate->significand, rate->exponent + charged.exponent});
  if (!grosze || *grosze > MAX_JOURNAL_AMOUNT)
    return refuse(at_.fee, "oplata transakcyjna poza zakresem", problem);
  row.fee = *grosze;
  row.remarks =
      stringFormat("oplata %s %s po kursie %s", decimalText(charged, false).c_str(),
                   shownField(text(at_.feeCurrency)).c_str(), decimalText(*rate, false).c_str());
  return true;
}

bool Rows::read(BrokerFile& file, std::string& problem) {
  ++file.rowsRead;
  BrokerRow row;
  row.line = lines_.line();
  if (text(at_.date).empty() && text(at_.product).empty()) {
    file.skip(SkipReason::footer);
    return true;
  }
  const std::string when = std::string(text(at_.date)) + " " + std::string(text(at_.time));
  const std::optional<Date> date = brokerDate(when, row.secondOfDay);
  if (!date) return refuse(at_.date, "zla data albo czas", problem);
  row.date = *date;
  if (folded(at_.reference) != "wse" && folded(at_.venue) != "xwar") {
    file.skip(SkipReason::otherExchange);
    return true;
  }
  if (folded(at_.priceCurrency) != "pln") {
    file.skip(SkipReason::otherCurrency);
    return true;
  }
  row.name = std::string(text(at_.product));
  row.isin = std::string(text(at_.isin));
  if (row.name.empty() && row.isin.empty()) return refuse(at_.product, "brak produktu", problem);
  const std::optional<Decimal> count = amountOf(text(at_.count));
  if (!count || count->exponent < 0 || count->significand == 0)
    return refuse(at_.count, "zla liczba akcji", problem);
  row.kind = count->significand > 0 ? EntryKind::buy : EntryKind::sale;
  uint64_t shares = static_cast<uint64_t>(magnitude(*count).significand);
  for (int e = count->exponent; e > 0 && shares <= MAX_JOURNAL_COUNT; --e) shares *= 10;
  if (shares > MAX_JOURNAL_COUNT) return refuse(at_.count, "zla liczba akcji", problem);
  row.count = shares;
  const std::optional<Decimal> price = amountOf(text(at_.price));
  if (!price || price->significand <= 0) return refuse(at_.price, "zly kurs", problem);
  row.price = *price;
  const std::optional<Grosze> amount = amountGrosze(row.count, row.price);
  if (!amount || *amount > MAX_JOURNAL_AMOUNT)
    return refuse(at_.count, "kwota transakcji poza zakresem", problem);
  // The local value is the count times the price, paid (negative) on a buy, received on a sale.
  const std::optional<Decimal> local = amountOf(text(at_.local));
  const std::optional<Grosze> localGrosze = local ? priceGrosze(*local) : std::nullopt;
  const Grosze expected = row.kind == EntryKind::buy ? -*amount : *amount;
  if (!localGrosze || *localGrosze != expected)
    return refuse(
        at_.local,
        stringFormat("wartosc lokalna rozna od liczba x kurs = %s zl", moneyText(expected).c_str()),
        problem);
  if (!takeFee(row, problem)) return false;
  row.cash = row.kind == EntryKind::buy ? *amount + row.fee : *amount - row.fee;
  row.id = std::string(text(at_.id));
  file.rows.push_back(std::move(row));
  return true;
}

bool detects(std::string_view bytes) {
  return headerWithin(bytes, REQUIRED, 3);
}

bool read(std::string_view bytes, const std::string& name, BrokerFile& file, std::string& problem) {
  file.broker = "DEGIRO";
  TextReader lines(bytes, {});
  BrokerHeader header;
  if (!header.find(lines, REQUIRED, 3)) {
    problem = stringFormat("%s: brak naglowka Transactions.csv (DEGIRO)", name.c_str());
    return false;
  }
  const Columns at = columnsOf(header);
  if (at.reference < 0 || at.priceCurrency < 0 || at.fee < 0) {
    problem = brokerProblem(name, lines, -1,
                            "naglowek bez kolumny gieldy referencyjnej, waluty kursu albo oplaty "
                            "transakcyjnej (DEGIRO)");
    return false;
  }
  file.form = at.rate >= 0 && header.column("kurs wymiany") >= 0 ? "Transactions.csv"
                                                                 : "Transactions.csv (starszy)";
  Rows rows(lines, name, at);
  while (nextBrokerLine(lines, name, problem))
    if (!rows.read(file, problem)) return false;
  return problem.empty();
}

}  // namespace

extern const BrokerReader DEGIRO_READER = {
    "DEGIRO",
    "DEGIRO: naglowek Data,Czas,Produkt,ISIN,Gielda referencyjna,Miejsce wykonania,Liczba,Kurs,,"
    "Wartosc lokalna,...,Identyfikator zlecenia",
    detects, read};
