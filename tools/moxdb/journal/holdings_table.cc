/*
 * Builds the holdings table in two steps: positionLines gathers each position's worth and its
 * gains and dividends of the year, then holdingsTable formats those lines and adds the total. The
 * total value is not summed from the lines but comes from holdingsWorth at the same session, which
 * checks the sum for overflow. Amounts that do not fit are reported through one flag, and the
 * table is built only after that flag and the total's own have been checked.
 */
#include "tools/moxdb/journal/holdings_table.h"

#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/gains.h"
#include "tools/moxdb/journal/holdings_value.h"

namespace {

// A position's figures in the table, and their sums.
struct PositionLine {
  // Points into the ledger's positions, so the ledger must outlive the line and stay unchanged.
  const Position* position = nullptr;
  PositionWorth worth;
  Grosze realized = 0;   // gains of this year's sales
  Grosze dividends = 0;  // received this year
};

std::vector<PositionLine> positionLines(const QuoteDatabase& db,
                                        const std::vector<JournalEntry>& entries,
                                        const Ledger& ledger, int year, bool& fits) {
  // The year's gains and dividends summed per company in one pass each, so that a journal of
  // many companies stays linear.
  std::vector<Grosze> realized(ledger.positions.size()), dividends(ledger.positions.size());
  // The pointer's distance from the first position is its index, which holds only for a code that
  // has a position in this ledger.
  auto indexOf = [&](const CompanyCode& code) {
    return static_cast<size_t>(positionOf(ledger, code) - ledger.positions.data());
  };
  for (const Sale& sale : ledger.sales)
    if (settledInYear(sale, year)) realized[indexOf(sale.entry->code)] += sale.gain;
  // The ledger has applied the first `applied` entries, so a dividend further on is not counted
  // even if it falls in the same year.
  for (size_t i = 0; i < ledger.applied && i < entries.size(); ++i)
    if (const Grosze cash = yearDividend(entries[i], year); cash != 0)
      dividends[indexOf(entries[i].code)] += cash;
  std::vector<PositionLine> lines;
  for (size_t i = 0; i < ledger.positions.size(); ++i) {
    const Position& position = ledger.positions[i];
    PositionLine line{&position,
                      positionWorth(db, entries, ledger, position, db.sessionCount - 1, fits),
                      realized[i], dividends[i]};
    // A position sold out stays in the table while the year still has a gain, loss or dividend to
    // show for it.
    if (position.count() > 0 || line.realized != 0 || line.dividends != 0) lines.push_back(line);
  }
  return lines;
}

void addRow(TextTable& table, const QuoteDatabase& db, const PositionLine& line) {
  const Position& position = *line.position;
  std::vector<Cell> row{{position.shown},
                        {sharesText(position.count())},
                        {averageCostText(position)},
                        {moneyText(position.cost())}};
  if (line.worth.priced) {
    const Grosze gain = line.worth.value - position.cost();
    row.push_back({moneyText(line.worth.value)});
    row.push_back({signedMoneyText(gain), toneOf(gain)});
  } else {
    row.push_back({"-"});
    row.push_back({"-"});
  }
  row.push_back({signedMoneyText(line.realized), toneOf(line.realized)});
  row.push_back({moneyText(line.dividends)});
  // The close used may come from a session before the newest one; the remark then names that
  // session.
  const bool earlier = line.worth.priced && line.worth.close.row != db.sessionCount - 1;
  // A position without shares is never priced, so the missing price is remarked on only when
  // shares are held.
  row.push_back({earlier ? "kurs z " + sessionText(db, line.worth.close.row)
                 : line.worth.priced || position.count() == 0 ? ""
                                                              : "brak kursu"});
  table.rows.push_back(row);
}

// The value in the total is the holdings' worth, summed with its bounds checked.
TextTable holdingsTable(const QuoteDatabase& db, const std::vector<PositionLine>& lines,
                        Grosze value) {
  TextTable table;
  table.rightAligned = {false, true, true, true, true, true, true, true, false};
  table.rows.push_back({{"Kod"},
                        {"L. akcji"},
                        {"Sr. koszt"},
                        {"Koszt"},
                        {"Wartosc"},
                        {"Zysk niezr."},
                        {"Zysk zreal."},
                        {"Dywidendy"},
                        {"Uwagi"}});
  Grosze cost = 0, pricedCost = 0, realized = 0, dividends = 0;
  for (const PositionLine& line : lines) {
    addRow(table, db, line);
    cost += line.position->cost();
    if (line.worth.priced) pricedCost += line.position->cost();
    realized += line.realized;
    dividends += line.dividends;
  }
  // The value covers priced positions only, so only their cost is subtracted. With costs of 100000
  // and 50000, the second unpriced, a value of 120000 gives a gain of 20000 and not a loss of
  // 30000.
  const Grosze unrealized = value - pricedCost;
  table.rows.push_back({{"Razem"},
                        {""},
                        {""},
                        {moneyText(cost)},
                        {moneyText(value)},
                        {signedMoneyText(unrealized), toneOf(unrealized)},
                        {signedMoneyText(realized), toneOf(realized)},
                        {moneyText(dividends)}});
  return table;
}

}  // namespace

std::string averageCostText(const Position& position) {
  const uint64_t count = position.count();
  // The zero check must come first, as the cost is divided by the count.
  return count == 0 ? "-" : moneyText(shareOfCost(position.cost(), 1, count));
}

std::optional<TextTable> journalHoldingsTable(const QuoteDatabase& db,
                                              const std::vector<JournalEntry>& entries,
                                              const Ledger& ledger, int year) {
  bool fits = true;
  const std::vector<PositionLine> lines = positionLines(db, entries, ledger, year, fits);
  const HoldingsWorth whole = holdingsWorth(db, entries, ledger, db.sessionCount - 1);
  // Each position may fit while their sum does not, so both flags count.
  if (!fits || !whole.fits) return std::nullopt;
  return holdingsTable(db, lines, whole.value);
}
