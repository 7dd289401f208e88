#include "tools/moxdb/journal/holdings_value.h"

#include "tools/moxdb/common/stored_quotes.h"

std::optional<SessionClose> closeAtOrBefore(const QuoteDatabase& db, int company, int row) {
  for (int at = row; at >= 0; --at) {
    const float close = closeAt(db, company, at);
    if (!isPrice(close)) continue;
    const std::optional<Decimal> shown = shownDecimal(close);
    if (!shown) return std::nullopt;
    return SessionClose{*shown, at};
  }
  return std::nullopt;
}

int companyOf(const QuoteDatabase& db, const Position& position) {
  return lastCompanyWithCode(db, position.code.data());
}

PositionWorth positionWorth(const QuoteDatabase& db, const Position& position, int row,
                            bool& fits) {
  PositionWorth worth;
  const uint64_t count = position.count();
  const int company = companyOf(db, position);
  if (count == 0 || company < 0) return worth;
  const std::optional<SessionClose> close = closeAtOrBefore(db, company, row);
  if (!close) return worth;
  const std::optional<Grosze> value = amountGrosze(count, close->price);
  if (!value) fits = false;
  worth.priced = true;
  worth.close = *close;
  worth.value = value.value_or(0);
  return worth;
}

HoldingsWorth holdingsWorth(const QuoteDatabase& db, const Ledger& ledger, int row) {
  HoldingsWorth worth;
  for (const Position& position : ledger.positions) {
    const PositionWorth one = positionWorth(db, position, row, worth.fits);
    if (!one.priced) continue;
    const std::optional<Grosze> sum = sumGrosze(worth.value, one.value);
    if (!sum) worth.fits = false;
    worth.value = sum.value_or(0);
  }
  return worth;
}

std::vector<Holding> journalHoldingsAt(const QuoteDatabase& db,
                                       const std::vector<JournalEntry>& entries, Date date) {
  Ledger ledger;
  std::string unused;
  applyThrough(entries, "", date, ledger, unused);
  std::vector<Holding> holdings;
  for (const Position& position : ledger.positions) {
    const uint64_t count = position.count();
    const int company = companyOf(db, position);
    if (count == 0 || company < 0) continue;
    Holding holding;
    holding.company = company;
    holding.line = position.lots.front().line;
    holding.holding.code = position.code;
    holding.holding.count = count;
    holding.holding.programCount = static_cast<int16_t>(count);
    holding.holding.purchase = Decimal{shareOfCost(position.cost(), 1, count), -2};
    holdings.push_back(holding);
  }
  return holdings;
}
