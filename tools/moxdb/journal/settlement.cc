/*
 * Finds the day a trade settles by stepping through the calendar and counting the days that pass
 * the settlement-day test. That test rules out weekends, then a table of fixed dates, then the
 * feasts that move with Easter, computed for the year in question. A settlement date given by the
 * journal entry itself bypasses the counting.
 */
#include "tools/moxdb/journal/settlement.h"

#include <chrono>

namespace {

using namespace std::chrono;

// Easter Sunday of the Gregorian calendar (the anonymous algorithm).
sys_days easterSunday(int year) {
  const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
  const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  // For 2024 h = 4, l = 5 and m = 0, so 123 / 31 gives month 3 and 123 % 31 + 1 gives day 31:
  // Easter on 31 March.
  const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
  return sys_days(year_month_day{std::chrono::year{year},
                                 std::chrono::month{static_cast<unsigned>(month)},
                                 std::chrono::day{static_cast<unsigned>(day)}});
}

bool fixedHoliday(int year, unsigned month, unsigned day) {
  struct Holiday {
    unsigned month, day;
    int since;  // the first year it is a day off
  };
  constexpr Holiday HOLIDAYS[] = {
      {1, 1, 0},   {1, 6, 2011}, {5, 1, 0},   {5, 3, 0},   {8, 15, 0},  {11, 1, 0},
      {11, 11, 0}, {12, 24, 0},  {12, 25, 0}, {12, 26, 0}, {12, 31, 0},
  };
  for (const Holiday& holiday : HOLIDAYS)
    if (holiday.month == month && holiday.day == day && year >= holiday.since) return true;
  // A day off by its own act, for the hundredth anniversary of independence.
  return year == 2018 && month == 11 && day == 12;
}

}  // namespace

bool settlementDay(Date date) {
  const sys_days day(date);
  const weekday weekDay(day);
  if (weekDay == Saturday || weekDay == Sunday) return false;
  const int year = static_cast<int>(date.year());
  if (fixedHoliday(year, static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day())))
    return false;
  const sys_days easter = easterSunday(year);
  // Good Friday (the exchange's), Easter Monday, Corpus Christi.
  return day != easter - days{2} && day != easter + days{1} && day != easter + days{60};
}

Date settlementDate(Date trade) {
  // The trade date picks the cycle: Friday 2014-10-03 takes three days and Monday 2014-10-06 two,
  // so both settle on Wednesday 2014-10-08.
  constexpr Date SHORTER_CYCLE{year{2014}, October, day{6}};
  int left = trade < SHORTER_CYCLE ? 3 : 2;
  sys_days day(trade);
  while (left > 0) {
    // Stepping before testing keeps the trade day out of the count.
    day += days{1};
    if (settlementDay(Date(day))) --left;
  }
  return Date(day);
}

Date settledOn(const JournalEntry& entry) {
  return entry.settlement ? *entry.settlement : settlementDate(entry.date);
}
