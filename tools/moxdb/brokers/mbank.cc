// mBank eMakler's "Historia transakcji": a preamble of the bank's address, the search criteria
// and the owner's data, then "Czas transakcji;Papier;Gielda;K/S;Liczba;Kurs;Waluta;Prowizja;
// Waluta;Wartosc;Waluta", newest first, CP1250. Each "Waluta" follows its amount. The form of the
// day's trades has no "Prowizja"; older files name the share's column "Walor".
#include "tools/moxdb/brokers/trade_table.h"

namespace {

TradeTable mbankTable(std::string_view nameColumn) {
  TradeTable table;
  table.broker = "mBank";
  table.required = {"czas transakcji", nameColumn, "k/s", "liczba", "kurs"};
  table.date = {"czas transakcji"};
  table.name = {nameColumn};
  table.exchange = {"gielda"};
  table.side = {"k/s"};
  table.count = {"liczba"};
  table.price = {"kurs"};
  table.currencyAfterPrice = true;
  table.fee = {"prowizja"};
  table.buyWords = {"k"};
  table.saleWords = {"s"};
  // NewConnect trades in Warsaw too, in zl.
  table.warsaw = {"wwa-gpw", "wwa-nc"};
  return table;
}

const TradeTable& tableFor(std::string_view bytes) {
  static const TradeTable current = mbankTable("papier"), older = mbankTable("walor");
  return detectsTable(bytes, current) ? current : older;
}

bool detects(std::string_view bytes) {
  return detectsTable(bytes, mbankTable("papier")) || detectsTable(bytes, mbankTable("walor"));
}

bool read(std::string_view bytes, const std::string& name, BrokerFile& file, std::string& problem) {
  const TradeTable& table = tableFor(bytes);
  file.broker = "mBank";
  file.form =
      headerWithin(bytes, {"czas transakcji", "k/s", "prowizja"}, 60, {.separator = ';'}) ||
              headerWithin(bytes, {"czas transakcji", "k/s", "prowizja"}, 60, {.separator = ','})
          ? "historia transakcji"
          : "transakcje biezace (bez prowizji)";
  if (table.name.front() == "walor") file.form += ", starszy naglowek (Walor)";
  return readTradeTable(bytes, name, table, file, problem);
}

}  // namespace

extern const BrokerReader MBANK_READER = {
    "mBank",
    "mBank: naglowek Czas transakcji;Papier;Gielda;K/S;Liczba;Kurs;Waluta;Prowizja;Waluta;"
    "Wartosc;Waluta (albo Walor zamiast Papier)",
    detects, read};
