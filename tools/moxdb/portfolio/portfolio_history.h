// The holdings over every stored session, beside WIG: the series, the returns over the usual
// reaches, the largest fall from a peak and the best and worst session. Pure functions, so that
// history, chart --portfolio and the report show the same figures. Today's holdings of a
// portfolio file are valued here; a journal's, each session's own, in journal_history.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/pictures/chart_picture.h"
#include "tools/moxdb/portfolio/money.h"
#include "tools/moxdb/portfolio/portfolio.h"

// One session, in a fixed size whatever the number of holding lines: a long portfolio keeps
// only its lines and these.
struct HistoryPoint {
  int row = 0;  // the session
  // The holdings valued by the one rule (valuingClose): the sum of the lines as value sums them,
  // over the lines that have a close up to the session.
  Grosze value = 0;
  // Every holding quoted somewhere in the window has a close up to the session.
  bool complete = true;
  // For each of PortfolioHistory::companies, the session of the close that valued it: `row`, an
  // earlier one, or -1 without any.
  std::array<int16_t, MAX_COMPANIES> priceRows{};
  std::optional<Decimal> wig;  // as shown; none without a WIG at the session
  // Holdings that change inside the window (a journal's): the session's time-weighted r + 1
  // against the dated session before, none where the session adds nothing to the chain.
  std::optional<double> growth;
};

struct PortfolioHistory {
  std::vector<int> companies;        // the held companies, each once, in the file's order
  std::vector<HistoryPoint> points;  // one per stored session, oldest first
  // The first point at which every holding quoted in the window has a close; the returns count
  // from there. -1 without any session.
  int start = -1;
  bool fits = true;  // false when some session's value does not fit in 64 bits of grosze
  // The holdings change from session to session (a journal): the returns are time-weighted,
  // chained from each point's growth, as a plain change of the value would count the trades.
  bool timeWeighted = false;
};

// Today's holdings at every session.
PortfolioHistory portfolioHistory(const std::vector<Holding>& holdings, const QuoteDatabase& db);

// A series in one unit (grosze; the WIG in its finest decimal), none where it has no value.
using Amounts = std::vector<std::optional<int64_t>>;
// The portfolio's value from `start` on (none before it, where a holding is missing).
Amounts portfolioAmounts(const PortfolioHistory& history);
Amounts wigAmounts(const PortfolioHistory& history);

// With time-weighted returns: the chained growth as an index from `start` on (10^12 there), so
// that the falls and the sessions of the figure tables read the returns and not the trades;
// the portfolio's values otherwise.
Amounts returnAmounts(const PortfolioHistory& history);
// The time-weighted return from point `from` to point `to`, the growth of the points after
// `from` chained in order, as moxdb returns chains them; none without a start.
std::optional<Hundredths> timeWeightedBetween(const PortfolioHistory& history, size_t from,
                                              size_t to);

// The change from point `from` to point `to` in per cent of the value at `from`; none unless
// both have a value and the one at `from` is positive.
std::optional<Hundredths> returnBetween(const Amounts& series, size_t from, size_t to);

// The session-long reaches compared; 0 stands for the whole window from the start.
constexpr int RETURN_REACHES[] = {1, 5, 20, 60, 0};

struct Returns {
  int reach = 0;
  size_t from = 0;  // the point the returns start at
  std::optional<Hundredths> portfolio, wig;
  std::optional<Hundredths> difference;  // portfolio less WIG, in points, as both are shown
};
// The returns up to the last point over `reach` sessions (0: from `start`); none where the
// reach goes back before `start` or beyond the window.
Returns returnsOver(const Amounts& portfolio, const Amounts& wig, int start, int reach);
// The same for `history`: time-weighted when its holdings change.
Returns returnsOver(const PortfolioHistory& history, const Amounts& wig, int reach);

// The deepest fall from a running peak to a later value, from point `from` on.
struct Fall {
  Hundredths depth = 0;  // negative
  size_t peak = 0, trough = 0;
};
std::optional<Fall> largestFall(const Amounts& series, size_t from);

// The session with the largest rise (best) or fall (worst) since the one before, both after
// point `from`; the earliest of equal ones.
struct SessionMove {
  size_t point = 0;
  Hundredths change = 0;
};
std::optional<SessionMove> bestSession(const Amounts& series, size_t from);
std::optional<SessionMove> worstSession(const Amounts& series, size_t from);

// The point a chart of the portfolio starts at: `start`, or with a journal the first point from
// there at which the holdings are worth something (the index is drawn in the portfolio's scale);
// `none` without any.
int firstDrawn(const PortfolioHistory& history, int none);
// The portfolio's value in zl from point `from` on, as a chart line: no value before `from`
// nor before the start.
ChartSeries portfolioLine(const PortfolioHistory& history, size_t from, const std::string& label);
