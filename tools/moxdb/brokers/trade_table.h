// A broker's table of trades with a named header, one fill a row: what mBank, Bossa and PKO BP
// BM write alike, told apart only by their column names and words. Each column is found by one
// of its names (folded: lower case, Polish letters plain), wherever it stands, since brokers
// have moved and renamed columns between years.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/moxdb/brokers/broker_file.h"

using Names = std::vector<std::string_view>;

struct TradeTable {
  const char* broker;
  Names required;        // the header's names that tell the table apart, all present
  int withinLines = 60;  // how far down the preamble the header may stand

  // A column by the first of its names the header holds; empty or absent: the file lacks it.
  Names date, name, isin, exchange, side, count, price, currency, fee, value, net, id, status,
      settlement;
  // The currency stands in the unnamed column, or the one named "waluta", right after the price.
  bool currencyAfterPrice = false;

  Names buyWords, saleWords;  // in the side's column
  Names warsaw;               // the exchange's words for Warsaw; any other is skipped
  Names done;                 // the statuses of a trade made; any other is a cancelled row
};

// Whether a line near the top is this table's header.
bool detectsTable(std::string_view bytes, const TradeTable& table);

// Reads the table's rows into `file`: a Warsaw trade in zl a row, the rest counted by reason.
// A row with no date and no side is a footer (sums, a closing line); a row that has them but
// cannot be read is refused naming its line and field.
bool readTradeTable(std::string_view bytes, const std::string& name, const TradeTable& table,
                    BrokerFile& file, std::string& problem);
