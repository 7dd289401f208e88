/*
 * Works out the days to ask for by calendar arithmetic on UTC, without a time zone database:
 * warsawDay gives the current day number, weekdaysBetween lists the candidates and queryDate
 * spells one out.
 */
#include "tools/moxdb/fetch/archive_days.h"

#include "tools/moxdb/common/messages.h"

namespace {

using namespace std::chrono;

// 01:00 UTC of the last Sunday of `month` in `y`.
sys_seconds lastSundayAtOne(year y, month m) {
  const sys_days day{y / m / Sunday[last]};
  return sys_seconds(day) + hours(1);
}

}  // namespace

Day warsawDay(system_clock::time_point now) {
  const sys_seconds at = time_point_cast<seconds>(now);
  const year y = year_month_day(floor<days>(at)).year();
  // The start is included and the end is not, so at 01:00 UTC on the October Sunday the offset is
  // 1 again. In July 22:30 UTC is already the next day.
  const bool summer = at >= lastSundayAtOne(y, March) && at < lastSundayAtOne(y, October);
  const sys_seconds local = at + hours(summer ? 2 : 1);
  return static_cast<Day>(floor<days>(local).time_since_epoch().count());
}

std::vector<Day> weekdaysBetween(Day first, Day through, size_t most) {
  std::vector<Day> days;
  for (Day day = first; day <= through; ++day) {
    const weekday week{sys_days(std::chrono::days(day))};
    if (week != Saturday && week != Sunday) days.push_back(day);
  }
  // Trims from the front, so the oldest go: 5 weekdays with a limit of 3 lose the first 2.
  if (days.size() > most) days.erase(days.begin(), days.end() - static_cast<long>(most));
  return days;
}

std::string queryDate(Day day) {
  const Date date = dateOf(day);
  return stringFormat("%02u-%02u-%04d", static_cast<unsigned>(date.day()),
                      static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
}
