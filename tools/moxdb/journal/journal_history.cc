#include "tools/moxdb/journal/journal_history.h"

#include <algorithm>

#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/holdings_value.h"
#include "tools/moxdb/journal/returns.h"

namespace {

size_t companyIndex(std::vector<int>& companies, int company) {
  const auto found = std::find(companies.begin(), companies.end(), company);
  if (found != companies.end()) return static_cast<size_t>(found - companies.begin());
  companies.push_back(company);
  return companies.size() - 1;
}

// The closes that value the positions held at `point`; a company not held there needs none.
void markCloses(const QuoteDatabase& db, const Ledger& ledger, std::vector<int>& companies,
                HistoryPoint& point, bool& fits) {
  point.priceRows.fill(static_cast<int16_t>(point.row));
  for (const Position& position : ledger.positions) {
    const int company = companyOf(db, position);
    if (position.count() == 0 || company < 0) continue;
    const auto close = valuingClose(db, company, point.row, fits);
    point.priceRows[companyIndex(companies, company)] =
        static_cast<int16_t>(close ? close->row : -1);
    point.complete = point.complete && close.has_value();
  }
}

}  // namespace

PortfolioHistory journalHistory(const QuoteDatabase& db, const std::vector<JournalEntry>& entries) {
  PortfolioHistory history;
  history.timeWeighted = true;
  JournalWalk walk;
  std::vector<Flow> flows;  // the money-weighted return's, unused here
  for (int row = 0; row < db.sessionCount; ++row) {
    HistoryPoint point;
    point.row = row;
    HoldingsWorth worth;
    if (const auto date = labelDate(db.sessionLabels[static_cast<size_t>(row)])) {
      const JournalStep step = walkTo(db, entries, {row, *date}, walk, flows);
      worth = step.worth;
      point.growth = step.growth;
      if (history.start < 0) history.start = row;
    } else {
      worth = holdingsWorth(db, entries, walk.ledger, row);
    }
    flows.clear();
    point.value = worth.value;
    history.fits = history.fits && worth.fits;
    markCloses(db, walk.ledger, history.companies, point, history.fits);
    const float wig = wigAt(db, row);
    if (isPrice(wig)) point.wig = shownDecimal(wig);
    history.points.push_back(point);
  }
  return history;
}
