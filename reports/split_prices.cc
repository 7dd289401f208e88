/*
 * Rescales one company's prices in place, over the rows that its stored span shares with the first
 * `rows` rows.
 */
#include "reports/split_prices.h"

#include <algorithm>

int splitPrices(QuoteDatabase& db, int company, int rows, SplitRatio ratio) {
  const CompanyRecord& record = db.companies[company];
  // firstSession counts from 1: with 3, a span of 4 and rows 5, rows 2 to 4 change.
  const int first = record.firstSession - 1;
  const int end = std::min(rows, first + record.sessionSpan);
  for (int row = first; row < end; ++row) {
    float& price = db.priceTable[company][row];
    price = toFloat32(static_cast<double>(price) * static_cast<double>(ratio.oldShares) /
                      static_cast<double>(ratio.newShares));
  }
  return std::max(end - first, 0);
}
