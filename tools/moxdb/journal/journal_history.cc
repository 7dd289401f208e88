/*
 * Replays the journal over the sessions of the database, oldest row first, into one point a
 * session: worth, growth, index and the rows of the closes used. One walk carries the ledger from
 * session to session, so the rows must be visited in order. The points then feed two chart
 * helpers: one chains the growth into lines that start at 100, the other finds the points at which
 * buys and sales are marked.
 */
#include "tools/moxdb/journal/journal_history.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/holdings_value.h"
#include "tools/moxdb/journal/returns.h"

namespace {

// Appends a company not met before, so an index once given stays good for the priceRows of earlier
// points.
size_t companyIndex(std::vector<int>& companies, int company) {
  const auto found = std::find(companies.begin(), companies.end(), company);
  if (found != companies.end()) return static_cast<size_t>(found - companies.begin());
  companies.push_back(company);
  return companies.size() - 1;
}

// The closes that value the positions held at `point`; a company not held there needs none.
void markCloses(const QuoteDatabase& db, const Ledger& ledger, std::vector<int>& companies,
                HistoryPoint& point, bool& fits) {
  // Every slot starts at the point's own row, so a company first held later, or sold out by now,
  // does not read as stale here; -1 is kept for a held company without a close.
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

PortfolioHistory journalHistory(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                                std::vector<LeftOut>* leftOut, WalkedSessions* walked) {
  PortfolioHistory history;
  history.timeWeighted = true;
  JournalWalk walk;
  WalkedSessions own;
  WalkedSessions& steps = walked ? *walked : own;
  for (int row = 0; row < db.sessionCount; ++row) {
    HistoryPoint point;
    point.row = row;
    HoldingsWorth worth;
    if (const auto date = labelDate(db.sessionLabels[static_cast<size_t>(row)])) {
      walkOn(db, entries, {row, *date}, walk, steps);
      worth = steps.steps.back().worth;
      point.growth = steps.steps.back().growth;
      if (history.start < 0) history.start = row;
    } else {
      // A session without a date can take no entries: the ledger stands as the last dated one left
      // it, and the point gets no growth.
      worth = walkedWorth(db, entries, walk, row);
    }
    point.value = worth.value;
    history.fits = history.fits && worth.fits;
    markCloses(db, walk.ledger, history.companies, point, history.fits);
    const float wig = wigAt(db, row);
    if (isPrice(wig)) point.wig = shownDecimal(wig);
    history.points.push_back(point);
  }
  // Copied before the move below, which would leave the walk's list empty.
  if (walked) walked->leftOut = walk.leftOut;
  if (leftOut) *leftOut = std::move(walk.leftOut);
  return history;
}

std::vector<ChartSeries> growthLines(const PortfolioHistory& history, const std::string& portfolio,
                                     const std::string& wig) {
  constexpr double NONE = std::numeric_limits<double>::quiet_NaN();
  ChartSeries own{portfolio, {}}, index{wig, {}};
  const auto decimal = [](const Decimal& d) {
    return static_cast<double>(d.significand) * std::pow(10.0, d.exponent);
  };
  double growth = 1, base = 0;
  for (size_t i = 0; i < history.points.size(); ++i) {
    const HistoryPoint& point = history.points[i];
    if (history.start < 0 || i < static_cast<size_t>(history.start)) {
      own.values.push_back(NONE);
      index.values.push_back(NONE);
      continue;
    }
    // The start is the base, so its own growth is left out: later growths of 1.10 and 0.95 give
    // 100, 110, 104.5. A point without growth repeats the last value.
    if (i > static_cast<size_t>(history.start) && point.growth) growth *= *point.growth;
    own.values.push_back(100 * growth);
    // The first index value from the start on is the base, so the index line may begin at 100
    // later than the portfolio's.
    if (point.wig && base == 0) base = decimal(*point.wig);
    index.values.push_back(point.wig && base > 0 ? 100 * decimal(*point.wig) / base : NONE);
  }
  return {own, index};
}

TradePoints tradePoints(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                        const PortfolioHistory& history, size_t from) {
  TradePoints points;
  std::optional<Date> before;
  size_t next = 0;  // the first entry not yet placed
  for (size_t i = 0; i < history.points.size(); ++i) {
    const auto date = labelDate(db.sessionLabels[static_cast<size_t>(history.points[i].row)]);
    if (!date) continue;
    bool bought = false, sold = false;
    // Takes the entries up to this session's date, so a trade dated on a day without a session
    // marks the next dated one. Needs entries in date order.
    for (; next < entries.size() && !(*date < entries[next].date); ++next) {
      // Lines before the first dated session are no trades of the window.
      if (!before && entries[next].date < *date) continue;
      bought = bought || entries[next].kind == EntryKind::buy;
      sold = sold || entries[next].kind == EntryKind::sale;
    }
    before = date;
    // Skipped after its entries are consumed, or they would all be marked at the first point
    // shown.
    if (i < from) continue;
    if (bought) points.buys.push_back(i - from);
    if (sold) points.sales.push_back(i - from);
  }
  return points;
}
