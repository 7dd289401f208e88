/*
 * Values the holdings at each stored session and reads returns, falls and extreme sessions from
 * the result. portfolioHistory builds one point per session and finds the start; portfolioAmounts,
 * wigAmounts and returnAmounts turn the points into series of optional whole numbers, indexed by
 * session. The figure functions work on ratios within one series, so its unit does not matter to
 * them. A journal's history carries a growth at its points, and its returns chain that growth
 * instead of comparing values.
 */
#include "tools/moxdb/portfolio/portfolio_history.h"

#include <array>
#include <cmath>
#include <limits>

#include "tools/moxdb/common/stored_quotes.h"

namespace {

// The sign of a/b - c/d for positive b and d, exactly.
int compareRatios(__int128 a, __int128 b, __int128 c, __int128 d) {
  // Cross-multiplying keeps the order because both denominators are positive. With -10/100 and
  // -30/200 it compares -2000 with -3000 and gives 1: the first is the smaller fall.
  const __int128 left = a * d, right = c * b;
  return left < right ? -1 : (left > right ? 1 : 0);
}

// The change at `point` against the one before, as a fraction; false without both.
bool sessionChange(const Amounts& series, size_t point, __int128& change, __int128& base) {
  // A base of zero or less gives no meaningful fraction, so such a session has no change and is
  // passed over.
  if (point == 0 || point >= series.size() || !series[point] || !series[point - 1] ||
      *series[point - 1] <= 0)
    return false;
  base = *series[point - 1];
  change = static_cast<__int128>(*series[point]) - base;
  return true;
}

// `wanted` is the sign a candidate must have against the best so far: 1 for the largest change, -1
// for the smallest. Equal changes compare as 0, so the earliest stays. The exact fractions decide,
// as two different moves may have the same rounded per cent.
std::optional<SessionMove> extremeSession(const Amounts& series, size_t from, int wanted) {
  std::optional<SessionMove> found;
  __int128 bestChange = 0, bestBase = 1;
  for (size_t point = from + 1; point < series.size(); ++point) {
    __int128 change = 0, base = 1;
    const auto percent = returnBetween(series, point - 1, point);
    if (!percent || !sessionChange(series, point, change, base)) continue;
    if (found && compareRatios(change, base, bestChange, bestBase) != wanted) continue;
    bestChange = change;
    bestBase = base;
    found = SessionMove{point, *percent};
  }
  return found;
}

// The held companies, each once, in the order the holdings first name them.
std::vector<int> heldCompanies(const std::vector<Holding>& holdings) {
  // The company number is the index here, so each holding must name a company of the database; the
  // default -1 would fall outside the array.
  std::array<bool, MAX_COMPANIES> held{};
  std::vector<int> companies;
  for (const Holding& entry : holdings) {
    if (held[static_cast<size_t>(entry.company)]) continue;
    held[static_cast<size_t>(entry.company)] = true;
    companies.push_back(entry.company);
  }
  return companies;
}

// The companies with a close somewhere in the window. One never quoted is outside every total,
// as value leaves it out, so it cannot keep any session from being compared.
std::vector<bool> quotedCompanies(const std::vector<int>& companies, const QuoteDatabase& db,
                                  bool& fits) {
  // Runs parallel to `companies`. Asking at the last session is enough, since valuingClose goes
  // back to any earlier close.
  std::vector<bool> quoted;
  for (int company : companies)
    quoted.push_back(valuingClose(db, company, db.sessionCount - 1, fits).has_value());
  return quoted;
}

// The point of session `row`: each company's close found once, then every line valued at it,
// so that the total is the one value sums, line by line.
HistoryPoint pointAt(const std::vector<Holding>& holdings, const QuoteDatabase& db,
                     const std::vector<int>& companies, const std::vector<bool>& quoted, int row,
                     bool& fits) {
  HistoryPoint point;
  point.row = row;
  // Zero would mean the first session, so places without a close need -1.
  point.priceRows.fill(-1);
  // Indexed by company number, while priceRows and `quoted` go by the place in `companies`.
  std::array<std::optional<ValuingClose>, MAX_COMPANIES> closes;
  for (size_t i = 0; i < companies.size(); ++i) {
    closes[static_cast<size_t>(companies[i])] = valuingClose(db, companies[i], row, fits);
    const auto& close = closes[static_cast<size_t>(companies[i])];
    if (close) point.priceRows[i] = static_cast<int16_t>(close->row);
    // A company not yet quoted here but quoted later makes the point incomplete; one without any
    // close in the window does not.
    point.complete = point.complete && (close.has_value() || !quoted[i]);
  }
  for (const Holding& entry : holdings) {
    const auto& close = closes[static_cast<size_t>(entry.company)];
    if (!close) continue;
    // Lines of the same company are rounded separately, not merged. A sum that does not fit
    // restarts at 0, but `fits` stays false for the whole history, and that marks the values as
    // unusable.
    const auto sum = sumGrosze(point.value, worthAt(*close, entry.holding.count, fits));
    if (!sum) fits = false;
    point.value = sum.value_or(0);
  }
  const float wig = wigAt(db, row);
  if (isPrice(wig)) point.wig = shownDecimal(wig);
  return point;
}

}  // namespace

PortfolioHistory portfolioHistory(const std::vector<Holding>& holdings, const QuoteDatabase& db) {
  PortfolioHistory history;
  history.companies = heldCompanies(holdings);
  const std::vector<bool> quoted = quotedCompanies(history.companies, db, history.fits);
  for (int row = 0; row < db.sessionCount; ++row) {
    history.points.push_back(pointAt(holdings, db, history.companies, quoted, row, history.fits));
    // With two companies first quoted at sessions 0 and 3, start is 3. Without holdings every
    // point is complete, so start is 0.
    if (history.points.back().complete && history.start < 0) history.start = row;
  }
  return history;
}

Amounts portfolioAmounts(const PortfolioHistory& history) {
  Amounts amounts(history.points.size());
  // The series keeps its full length even when it has no values, so an index still means the same
  // session.
  if (history.start < 0 || !history.fits) return amounts;
  for (size_t i = static_cast<size_t>(history.start); i < history.points.size(); ++i)
    amounts[i] = history.points[i].value;
  return amounts;
}

Amounts returnAmounts(const PortfolioHistory& history) {
  if (!history.timeWeighted) return portfolioAmounts(history);
  constexpr double INDEX_START = 1e12;
  Amounts amounts(history.points.size());
  if (history.start < 0 || !history.fits) return amounts;
  double index = 1;
  for (size_t i = static_cast<size_t>(history.start); i < history.points.size(); ++i) {
    // The growth at the start is against a session outside the series, so it is left out. A point
    // without growth repeats the index: 1.02, none, 0.5 after the start give 1.02, 1.02 and 0.51
    // times 10^12.
    if (i > static_cast<size_t>(history.start) && history.points[i].growth)
      index *= *history.points[i].growth;
    const double scaled = index * INDEX_START;
    // 9e18 is just under the 64-bit limit, so llround cannot overflow upwards. One index too large
    // empties the whole series.
    if (!std::isfinite(scaled) || scaled >= 9e18) return Amounts(history.points.size());
    amounts[i] = std::llround(scaled);
  }
  return amounts;
}

std::optional<Hundredths> timeWeightedBetween(const PortfolioHistory& history, size_t from,
                                              size_t to) {
  if (history.start < 0 || from < static_cast<size_t>(history.start) || to < from ||
      to >= history.points.size())
    return std::nullopt;
  double growth = 1;
  // The growth at `from` led up to that point and is not counted, so equal ends give a return of
  // 0.
  for (size_t i = from + 1; i <= to; ++i)
    if (history.points[i].growth) growth *= *history.points[i].growth;
  // Past 10^14 % the hundredths would not fit: no figure rather than a wrapped one.
  if (!std::isfinite(growth) || std::fabs(growth - 1) >= 1e12) return std::nullopt;
  // A growth of 1.0234 becomes 234 hundredths, which is 2.34 %.
  return static_cast<Hundredths>(std::llround((growth - 1) * 10000));
}

Amounts wigAmounts(const PortfolioHistory& history) {
  // In the finest unit any shown WIG has, so that every value is a whole number of it.
  int finest = 0;
  for (const HistoryPoint& point : history.points)
    if (point.wig && point.wig->exponent < finest) finest = point.wig->exponent;
  Amounts amounts(history.points.size());
  for (size_t i = 0; i < history.points.size(); ++i) {
    const auto& wig = history.points[i].wig;
    if (!wig) continue;
    // Subtracting a zero that has the finest exponent brings the WIG to that exponent: with -2 the
    // finest, 2500.5 becomes 250050.
    const auto aligned = decimalDifference(*wig, Decimal{0, finest});
    if (aligned) amounts[i] = aligned->significand;
  }
  return amounts;
}

std::optional<Hundredths> returnBetween(const Amounts& series, size_t from, size_t to) {
  if (from >= series.size() || to >= series.size() || !series[from] || !series[to])
    return std::nullopt;
  // A difference that does not fit gives no return. From 20000 to 21000 the change is 1000, or 500
  // hundredths of a per cent.
  const auto change = differenceGrosze(*series[to], *series[from]);
  if (!change) return std::nullopt;
  return percentOf(*change, *series[from]);
}

Returns returnsOver(const Amounts& portfolio, const Amounts& wig, int start, int reach) {
  Returns returns;
  returns.reach = reach;
  if (portfolio.empty() || start < 0) return returns;
  const size_t last = portfolio.size() - 1;
  const size_t first = static_cast<size_t>(start);
  if (reach == 0) {
    returns.from = first;
  } else {
    // With the start at 4 and the last point at 9, a reach of 5 begins at 4 and a reach of 6 is
    // refused. Comparing before subtracting keeps the unsigned `from` from wrapping.
    if (static_cast<size_t>(reach) > last - first) return returns;
    returns.from = last - static_cast<size_t>(reach);
  }
  returns.portfolio = returnBetween(portfolio, returns.from, last);
  returns.wig = returnBetween(wig, returns.from, last);
  // Taken from the rounded figures, so that it agrees with the two shown beside it.
  if (returns.portfolio && returns.wig) returns.difference = *returns.portfolio - *returns.wig;
  return returns;
}

Returns returnsOver(const PortfolioHistory& history, const Amounts& wig, int reach) {
  // Fills reach, `from` and the WIG for both kinds of history; with a journal the portfolio's
  // figure is then replaced.
  Returns returns = returnsOver(portfolioAmounts(history), wig, history.start, reach);
  if (!history.timeWeighted || history.start < 0) return returns;
  const size_t reachable = history.points.size() - 1 - static_cast<size_t>(history.start);
  // A refused reach leaves `from` at 0, which may be a valid point; chaining from it would give
  // the whole window's return under a shorter reach.
  if (reach != 0 && static_cast<size_t>(reach) > reachable) return returns;
  returns.portfolio = timeWeightedBetween(history, returns.from, history.points.size() - 1);
  // The difference so far rests on the plain change in value and must not outlive it when the
  // chain gives no figure.
  returns.difference.reset();
  if (returns.portfolio && returns.wig) returns.difference = *returns.portfolio - *returns.wig;
  return returns;
}

std::optional<Fall> largestFall(const Amounts& series, size_t from) {
  std::optional<Fall> deepest;
  std::optional<size_t> peak;
  for (size_t point = from; point < series.size(); ++point) {
    if (!series[point]) continue;
    // A new high only moves the peak; an equal one keeps the earlier.
    if (!peak || *series[point] > *series[*peak]) {
      peak = point;
      continue;
    }
    const int64_t top = *series[*peak];
    if (*series[point] >= top || top <= 0) continue;
    const __int128 fall = static_cast<__int128>(*series[point]) - top;
    if (deepest) {
      const int64_t deepestTop = *series[deepest->peak];
      const __int128 deepestFall = static_cast<__int128>(*series[deepest->trough]) - deepestTop;
      // Only a strictly deeper fall replaces the one found. In 100, 80, 120, 90 the fall of 30
      // from 120 (25 %) beats that of 20 from 100 (20 %).
      if (compareRatios(fall, top, deepestFall, deepestTop) >= 0) continue;
    }
    deepest = Fall{*returnBetween(series, *peak, point), *peak, point};
  }
  return deepest;
}

std::optional<SessionMove> bestSession(const Amounts& series, size_t from) {
  // When no session rose, this is the smallest fall.
  return extremeSession(series, from, 1);
}

std::optional<SessionMove> worstSession(const Amounts& series, size_t from) {
  return extremeSession(series, from, -1);
}

int firstDrawn(const PortfolioHistory& history, int none) {
  if (history.start < 0) return none;
  // Without a journal the start is drawn even at a value of 0.
  if (!history.timeWeighted) return history.start;
  for (size_t i = static_cast<size_t>(history.start); i < history.points.size(); ++i)
    if (history.points[i].value > 0) return static_cast<int>(i);
  return none;
}

ChartSeries portfolioLine(const PortfolioHistory& history, size_t from, const std::string& label) {
  ChartSeries line;
  line.label = label;
  const Amounts amounts = portfolioAmounts(history);
  // NaN stands for a missing value, so that later values keep their places; the first one belongs
  // to point `from`.
  for (size_t i = from; i < amounts.size(); ++i)
    line.values.push_back(amounts[i] ? static_cast<double>(*amounts[i]) / 100.0
                                     : std::numeric_limits<double>::quiet_NaN());
  return line;
}
