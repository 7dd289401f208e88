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

// With company sources, a session after the last date that any of them reaches would hold
// every company as 0, and a later import of their rows would find it already stored.
void leaveSessionsAfterCompanies(Plan& plan, const SeriesByCode& series) {
  std::optional<Day> reach;
  for (const auto& [code, one] : series)
    if (&one != plan.index)
      reach = std::max(reach.value_or(one.points.back().day), one.points.back().day);
  if (!reach) return;
  auto after = std::upper_bound(plan.sessions.begin(), plan.sessions.end(), *reach);
  if (after == plan.sessions.end()) return;
  plan.later = {static_cast<size_t>(plan.sessions.end() - after), *after, *reach};
  plan.sessions.erase(after, plan.sessions.end());
}

void countLateRows(Plan& plan, const SeriesByCode& series, std::optional<Day> newest) {
  Day last = plan.index->points.back().day;
  if (newest) last = std::max(last, *newest);
  for (const auto& [code, one] : series) {
    if (&one == plan.index) continue;
    auto late = std::upper_bound(one.points.begin(), one.points.end(), last, dayBefore);
    if (late == one.points.end()) continue;
    if (plan.late.count == 0 || late->day < plan.late.first) plan.late.first = late->day;
    plan.late.count += static_cast<int>(one.points.end() - late);
    plan.late.codes.insert(code);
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

// The sessions to add: the dates of the WIG series after the newest stored day, up to the last
// that a company's rows reach; without one, the dates of every series.
void findNewSessions(Plan& plan, const SeriesByCode& series, std::optional<Day> newest) {
  auto found = series.find(INDEX_TICKER);
  if (found != series.end()) plan.index = &found->second;
  if (plan.index != nullptr) {
    takeNewDays(plan, *plan.index, newest);
    leaveSessionsAfterCompanies(plan, series);
    countLateRows(plan, series, newest);
    countEarlyRows(plan, series, newest);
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

// A stored price of 0 is a session without the company's quote; a source that has a row for
// that session's date gives it. Carried prices are quotes and stay.
void planFills(Plan& plan, const QuoteDatabase& db, const SeriesByCode& series) {
  std::vector<Day> rowDays(static_cast<size_t>(db.sessionCount), 0);
  for (size_t row = 0; row < rowDays.size(); ++row)
    if (std::optional<Date> date = labelDate(db.sessionLabels[row])) rowDays[row] = dayOf(*date);
  plan.refilled.assign(static_cast<size_t>(db.companyCount), 0);
  for (size_t c = 0; c < plan.refilled.size(); ++c) {
    auto found = series.find(trimmedCode(db.companyCodes[c]));
    if (found == series.end()) continue;
    const std::vector<Point>& points = found->second.points;
    // Rows before the company's window are sessions without its quote too: a fill there moves
    // the window's start back.
    for (size_t row = 0; row < rowDays.size(); ++row) {
      if (rowDays[row] == 0 || db.priceTable[c][row] != 0.0f) continue;
      auto point = std::lower_bound(points.begin(), points.end(), rowDays[row], pointBefore);
      if (point == points.end() || point->day != rowDays[row]) continue;
      plan.fills.push_back({c, row, point->close, point->volume});
      ++plan.refilled[c];
    }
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

// The companies that --add brings, each from the first new session its series has a value for,
// in the order they start.
bool planNewCompanies(Plan& plan, const QuoteDatabase& db, const SeriesByCode& series,
                      std::string& problem) {
  const size_t kept = firstKeptSession(plan);
  for (const auto& [code, one] : series) {
    if (code == INDEX_TICKER || storedCompany(db, code)) continue;
    // Its rows end before the sessions that stay, even before the new ones: every stored price
    // would be 0.
    if (!plan.sessions.empty() && one.points.back().day < plan.sessions[kept]) {
      plan.notAdded.push_back({code, one.points.back().day});
      continue;
    }
    const size_t start = firstValuedSession(plan, one);
    if (start == plan.sessions.size()) {
      plan.skipped.insert(code);  // nothing newer than the database holds
      continue;
    }
    plan.added.emplace_back(code, start);
  }
  std::stable_sort(plan.added.begin(), plan.added.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  const size_t room = static_cast<size_t>(MAX_COMPANIES - db.companyCount);
  if (plan.added.size() <= room) return true;
  problem = tooManyCompanies(db.companyCount, plan.added.size(), plan.added[room].first);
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

bool planImport(const QuoteDatabase& db, const Sources& sources, const PlanRequest& request,
                Plan& plan, std::string& problem) {
  plan.skipped = sources.skipped;
  findNewSessions(plan, sources.series, request.newest);
  if (!calendarJoins(plan, request, problem)) return false;
  planFills(plan, db, sources.series);
  if (plan.sessions.empty() && plan.fills.empty()) return true;
  return planNewCompanies(plan, db, sources.series, problem) && counterHasRoom(plan, db, problem);
}
