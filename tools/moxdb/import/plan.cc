#include "tools/moxdb/import/plan.h"

#include <algorithm>
#include <cstring>

#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/import/series.h"

namespace {

constexpr int MAX_DROPPED = 32767;

bool pointBefore(const Point& point, Day day) {
  return point.day < day;
}
bool dayBefore(Day day, const Point& point) {
  return day < point.day;
}

void takeNewDays(Plan& plan, const Series& series, std::optional<Day> newest) {
  for (const Point& point : series.points)
    if (!newest || point.day > *newest) plan.sessions.push_back(point.day);
}

// Whether a series gives some new session a value: a row on its date, or a close carried to it
// from a row or a stored quote before it, with a row after it.
bool feedsSessions(const Plan& plan, const Series& series, bool storedQuote) {
  auto first = plan.sessions.begin();
  if (!storedQuote)
    first = std::lower_bound(plan.sessions.begin(), plan.sessions.end(), series.points.front().day);
  return first != plan.sessions.end() && *first <= series.points.back().day;
}

// With company sources, a session after the last date that any of them reaches would hold
// every company as 0, and a later import of their rows would find it already stored. A series
// that feeds no session stretches nothing; when none feeds one, the last row of any still
// keeps the sessions after it for later.
void leaveSessionsAfterCompanies(Plan& plan, const SeriesByCode& series) {
  std::optional<Day> reach;
  std::optional<Day> rows;
  for (const auto& [code, one] : series) {
    if (&one == plan.index || one.points.empty()) continue;
    const Day last = one.points.back().day;
    rows = std::max(rows.value_or(last), last);
    if (feedsSessions(plan, one, plan.storedLast.count(code) > 0))
      reach = std::max(reach.value_or(last), last);
  }
  if (!reach) reach = rows;
  if (!reach) return;
  auto after = std::upper_bound(plan.sessions.begin(), plan.sessions.end(), *reach);
  if (after == plan.sessions.end()) return;
  plan.later = {static_cast<size_t>(plan.sessions.end() - after), *after, *reach};
  plan.sessions.erase(after, plan.sessions.end());
}

// Rows after the index's last date (and after the newest stored one) go into no session: they
// are counted, then taken off their series, so that they neither carry a close over the
// sessions before them nor stretch the sessions kept.
void leaveLateRows(Plan& plan, SeriesByCode& series, std::optional<Day> newest) {
  Day last = plan.index->points.back().day;
  if (newest) last = std::max(last, *newest);
  for (auto& [code, one] : series) {
    if (&one == plan.index) continue;
    auto late = std::upper_bound(one.points.begin(), one.points.end(), last, dayBefore);
    if (late == one.points.end()) continue;
    if (plan.late.count == 0 || late->day < plan.late.first) plan.late.first = late->day;
    plan.late.count += static_cast<int>(one.points.end() - late);
    plan.late.codes.insert(code);
    one.points.erase(late, one.points.end());
    while (!one.runs.empty() && one.runs.back().first >= one.points.size()) one.runs.pop_back();
  }
}

// Company rows dated after the newest stored day and before the index's first date.
void countEarlyRows(Plan& plan, const SeriesByCode& series, std::optional<Day> newest) {
  const Day first = plan.index->points.front().day;
  for (const auto& [code, one] : series) {
    if (&one == plan.index) continue;
    auto from = one.points.begin();
    if (newest) from = std::upper_bound(one.points.begin(), one.points.end(), *newest, dayBefore);
    auto to = std::lower_bound(from, one.points.end(), first, pointBefore);
    if (from == to) continue;
    if (plan.early.count == 0 || from->day < plan.early.first) plan.early.first = from->day;
    plan.early.count += static_cast<int>(to - from);
    plan.early.codes.insert(code);
  }
}

// The sessions to add: the dates of the WIG series after the newest stored day; without one,
// the dates of every series.
void findNewSessions(Plan& plan, SeriesByCode& series, std::optional<Day> newest) {
  auto found = series.find(INDEX_TICKER);
  if (found != series.end()) plan.index = &found->second;
  if (plan.index != nullptr) {
    takeNewDays(plan, *plan.index, newest);
    leaveLateRows(plan, series, newest);
  } else {
    for (const auto& [code, one] : series) takeNewDays(plan, one, newest);
    std::sort(plan.sessions.begin(), plan.sessions.end());
    plan.sessions.erase(std::unique(plan.sessions.begin(), plan.sessions.end()),
                        plan.sessions.end());
  }
}

// The index must go on from the newest stored date: one that starts months later would add
// sessions that jump over the months between, and no later import could put them in.
bool calendarJoins(const Plan& plan, const PlanRequest& request, std::string& problem) {
  constexpr Day MOST_DAYS_BETWEEN = 7;
  if (plan.index == nullptr || !request.newest || request.allowGap) return true;
  const Day newest = *request.newest;
  const std::vector<Point>& points = plan.index->points;
  auto next = std::lower_bound(points.begin(), points.end(), newest, pointBefore);
  if (next == points.end() || next->day <= newest + MOST_DAYS_BETWEEN) return true;
  problem = stringFormat(
      "najnowsza data w bazie to %s, a pierwsza pozniejsza data WIG w zrodlach to %s: sesje "
      "miedzy nimi zostalyby pominiete na zawsze; dolacz plik WIG, ktory je obejmuje, albo "
      "podaj opcje --allow-gap; baza nie zostala zmieniona",
      dayText(newest).c_str(), dayText(next->day).c_str());
  return false;
}

// The date each stored session's label names, or 0.
std::vector<Day> storedDays(const QuoteDatabase& db) {
  std::vector<Day> days(static_cast<size_t>(db.sessionCount), 0);
  for (size_t row = 0; row < days.size(); ++row)
    if (std::optional<Date> date = labelDate(db.sessionLabels[row])) days[row] = dayOf(*date);
  return days;
}

// What a series gives one company's stored sessions, so that files imported in parts store what
// one import of them all stores. A stored price of 0 is a session without the company's quote:
// a row for its date gives it; without one, a quote before it (stored, or a row) and a row after
// it give it the close before it with volume 0, as a gap inside a file's rows is carried.
// Stored quotes stay, carried ones too. `stored` is none for a company not yet in the table.
struct StoredColumn {
  std::vector<Fill> fills;
  std::optional<Point> last;  // the last quote among the stored sessions, once filled
};
StoredColumn fillStored(const std::vector<Day>& days, const CompanyColumn<float>* stored,
                        size_t company, const Series& series) {
  StoredColumn column;
  const std::vector<Point>& points = series.points;
  std::optional<Point> previous;
  Day latest = 0;
  size_t cursor = 0;
  for (size_t row = 0; row < days.size(); ++row) {
    const float price = stored == nullptr ? 0.0f : (*stored)[row];
    // An undated session matches no row: its quote counts, its 0 stays.
    if (days[row] == 0) {
      if (price != 0.0f) previous = Point{latest, price, 0.0f, false, false};
      continue;
    }
    latest = std::max(latest, days[row]);
    for (; cursor < points.size() && points[cursor].day < days[row]; ++cursor)
      previous = points[cursor];
    const bool onItsDate = cursor < points.size() && points[cursor].day == days[row];
    if (price != 0.0f) {
      previous = Point{days[row], price, 0.0f, false, false};
    } else if (onItsDate) {
      column.fills.push_back({company, row, points[cursor].close, points[cursor].volume});
      previous = points[cursor];
    } else if (previous && cursor < points.size()) {
      column.fills.push_back({company, row, previous->close, 0.0f});
      previous->day = days[row];
    }
    if (onItsDate) ++cursor;
  }
  column.last = previous;
  return column;
}

void planFills(Plan& plan, const QuoteDatabase& db, const SeriesByCode& series,
               const std::vector<Day>& days) {
  plan.refilled.assign(static_cast<size_t>(db.companyCount), 0);
  for (size_t c = 0; c < plan.refilled.size(); ++c) {
    const std::string code = trimmedCode(db.companyCodes[c]);
    auto found = series.find(code);
    if (found == series.end()) continue;
    StoredColumn column = fillStored(days, &db.priceTable[c], c, found->second);
    plan.refilled[c] = static_cast<int>(column.fills.size());
    plan.fills.insert(plan.fills.end(), column.fills.begin(), column.fills.end());
    if (column.last) plan.storedLast[code] = *column.last;
  }
}

bool storedCompany(const QuoteDatabase& db, const std::string& code) {
  for (int c = 0; c < db.companyCount; ++c)
    if (trimmedCode(db.companyCodes[static_cast<size_t>(c)]) == code) return true;
  return false;
}

// The first new session that the series gives a value, or the number of new sessions.
size_t firstValuedSession(const Plan& plan, const Series& series) {
  size_t cursor = 0;
  Point value;
  size_t start = 0;
  while (start < plan.sessions.size() &&
         sourceOf(series, cursor, plan.sessions[start], value) == Source::none)
    ++start;
  return start;
}

// The rows of the stored sessions that the new ones push out of the window.
size_t storedRowsPushedOut(const Plan& plan, const QuoteDatabase& db) {
  const size_t rows = static_cast<size_t>(db.sessionCount) + plan.sessions.size();
  return rows > MAX_SESSIONS ? rows - MAX_SESSIONS : 0;
}

// The companies that --add brings, in table order: first those whose rows fill stored sessions,
// then the others from the first new session their series has a value for, in the order they
// start. One with nothing for the sessions that stay is named instead.
bool planNewCompanies(Plan& plan, const QuoteDatabase& db, const SeriesByCode& series,
                      const std::vector<Day>& days, std::string& problem) {
  const size_t kept = firstKeptSession(plan);
  const size_t pushedOut = storedRowsPushedOut(plan, db);
  std::vector<StoredColumn> columns;
  for (const auto& [code, one] : series) {
    if (code == INDEX_TICKER || storedCompany(db, code)) continue;
    // Its rows end before the sessions that stay, even before the new ones: every stored price
    // would be 0.
    if (!one.points.empty() && !plan.sessions.empty() &&
        one.points.back().day < plan.sessions[kept]) {
      plan.notAdded.push_back({code, one.points.back().day});
      continue;
    }
    StoredColumn column = fillStored(days, nullptr, 0, one);
    const size_t start = firstValuedSession(plan, one);
    auto staying = std::find_if(column.fills.begin(), column.fills.end(),
                                [pushedOut](const Fill& fill) { return fill.row >= pushedOut; });
    Day from = 0;
    if (staying != column.fills.end())
      from = days[staying->row];
    else if (start < plan.sessions.size())
      from = plan.sessions[std::max(start, kept)];
    if (from == 0) {
      plan.skipped.insert(code);  // nothing the database lacks, or only rows after the index
      continue;
    }
    const bool fillsStored = !column.fills.empty();
    plan.added.push_back({code, fillsStored ? 0 : start, fillsStored, from});
    if (column.last) plan.storedLast[code] = *column.last;
    columns.push_back(std::move(column));
  }
  std::vector<size_t> order(plan.added.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&plan](size_t a, size_t b) {
    const NewCompany& x = plan.added[a];
    const NewCompany& y = plan.added[b];
    return x.fillsStored != y.fillsStored ? x.fillsStored : x.start < y.start;
  });
  std::vector<NewCompany> added;
  for (size_t i = 0; i < order.size(); ++i) {
    added.push_back(plan.added[order[i]]);
    for (Fill fill : columns[order[i]].fills) {
      fill.company = static_cast<size_t>(db.companyCount) + i;
      plan.fills.push_back(fill);
    }
  }
  plan.added.swap(added);
  const size_t room = static_cast<size_t>(MAX_COMPANIES - db.companyCount);
  if (plan.added.size() <= room) return true;
  problem = tooManyCompanies(db.companyCount, plan.added.size(), plan.added[room].code);
  return false;
}

// The stored count of dropped sessions is a 16-bit number.
bool counterHasRoom(const Plan& plan, const QuoteDatabase& db, std::string& problem) {
  const long drops = std::max(0L, static_cast<long>(db.sessionCount) +
                                      static_cast<long>(plan.sessions.size()) - MAX_SESSIONS);
  if (db.droppedCount + drops <= MAX_DROPPED) return true;
  problem = stringFormat(
      "licznik sesji przekroczylby %d (usunietych juz %d, teraz %ld); baza nie zostala zmieniona",
      MAX_DROPPED, db.droppedCount, drops);
  return false;
}

}  // namespace

std::string trimmedCode(const CompanyCode& code) {
  std::string text(code.data(), unpaddedLength(code.data(), strnlen(code.data(), CODE_LENGTH)));
  for (char& ch : text) ch = upperLetter(ch);
  return text;
}

size_t firstKeptSession(const Plan& plan) {
  return plan.sessions.size() > MAX_SESSIONS ? plan.sessions.size() - MAX_SESSIONS : 0;
}

bool planImport(const QuoteDatabase& db, Sources& sources, const PlanRequest& request, Plan& plan,
                std::string& problem) {
  plan.skipped = sources.skipped;
  findNewSessions(plan, sources.series, request.newest);
  if (!calendarJoins(plan, request, problem)) return false;
  const std::vector<Day> days = storedDays(db);
  planFills(plan, db, sources.series, days);
  if (plan.index != nullptr) {
    leaveSessionsAfterCompanies(plan, sources.series);
    countEarlyRows(plan, sources.series, request.newest);
  }
  if (!planNewCompanies(plan, db, sources.series, days, problem)) return false;
  if (plan.sessions.empty() && plan.fills.empty()) return true;
  return counterHasRoom(plan, db, problem);
}
