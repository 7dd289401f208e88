// PKO BP BM's "Raport transakcji": UTF-8 with a byte-order mark, a named header in one of two
// generations (the older one says "Walor(Portfel)", "Nr.transakcji", "Kurs - waluta" and writes
// dates RRRR-MM-DD), a status a row ("Unieważnione" for a trade the exchange cancelled), the
// settlement date, and a last line of sums.
#include "tools/moxdb/brokers/trade_table.h"

namespace {

TradeTable pkoTable(std::string_view number) {
  TradeTable table;
  table.broker = "PKO BP BM";
  table.required = {"czas zawarcia", "oferta", number};
  table.date = {"czas zawarcia"};
  table.name = {"walor", "walor(portfel)"};
  table.exchange = {"gielda"};
  table.side = {"oferta"};
  table.count = {"ilosc"};
  table.price = {"kurs"};
  table.currency = {"waluta kurs", "kurs - waluta", "waluta notowania"};
  table.fee = {"prowizja"};
  table.id = {number};
  table.status = {"status zlecenia"};
  table.settlement = {"data rozliczenia"};
  table.buyWords = {"kupno", "k"};
  table.saleWords = {"sprzedaz", "s"};
  table.warsaw = {"wwa", "pol-gpw", "wwa-gpw"};
  table.done = {"zrealizowane", "wykonane"};
  return table;
}

const TradeTable& current() {
  static const TradeTable table = pkoTable("numer transakcji");
  return table;
}

const TradeTable& older() {
  static const TradeTable table = pkoTable("nr.transakcji");
  return table;
}

bool detects(std::string_view bytes) {
  return detectsTable(bytes, current()) || detectsTable(bytes, older());
}

bool read(std::string_view bytes, const std::string& name, BrokerFile& file, std::string& problem) {
  file.broker = "PKO BP BM";
  const bool isCurrent = detectsTable(bytes, current());
  file.form = isCurrent ? "raport transakcji" : "raport transakcji, starszy (Walor(Portfel))";
  return readTradeTable(bytes, name, isCurrent ? current() : older(), file, problem);
}

}  // namespace

extern const BrokerReader PKO_READER = {
    "PKO BP BM",
    "PKO BP BM: naglowek Czas zawarcia;Walor;...;Oferta;...;Numer transakcji;Status zlecenia;"
    "Data rozliczenia (albo Walor(Portfel) i Nr.transakcji)",
    detects, read};
