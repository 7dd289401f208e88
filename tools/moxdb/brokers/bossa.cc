// Bossa's (DM BOS) history of trades, hisPW.csv: "data;papier;isin;ilosc;-;cena;wartosc;
// prowizja;po prowizji;waluta" in CP1250, the side (K or S) in the column named "-"; older files
// have no "isin".
#include "tools/moxdb/brokers/trade_table.h"

namespace {

const TradeTable& bossaTable() {
  static const TradeTable table = [] {
    TradeTable made;
    made.broker = "Bossa";
    made.required = {"data", "papier", "ilosc", "-", "cena", "po prowizji"};
    made.date = {"data"};
    made.name = {"papier"};
    made.isin = {"isin"};
    made.side = {"-"};
    made.count = {"ilosc"};
    made.price = {"cena"};
    made.currency = {"waluta"};
    made.fee = {"prowizja"};
    made.net = {"po prowizji"};
    made.buyWords = {"k"};
    made.saleWords = {"s"};
    return made;
  }();
  return table;
}

bool detects(std::string_view bytes) {
  return detectsTable(bytes, bossaTable());
}

bool read(std::string_view bytes, const std::string& name, BrokerFile& file, std::string& problem) {
  file.broker = "Bossa";
  file.form = headerWithin(bytes, {"data", "papier", "isin", "po prowizji"}) ? "hisPW (z ISIN)"
                                                                             : "hisPW (bez ISIN)";
  return readTradeTable(bytes, name, bossaTable(), file, problem);
}

}  // namespace

extern const BrokerReader BOSSA_READER = {
    "Bossa", "Bossa: naglowek data;papier;isin;ilosc;-;cena;wartosc;prowizja;po prowizji;waluta",
    detects, read};
