// Which days a fetch asks the archive for, and what day it is in Warsaw, where the sessions are.
#pragma once

#include <chrono>
#include <vector>

#include "tools/moxdb/import/series.h"

// The window holds this many sessions: asking for more would fetch what the save drops.
constexpr size_t MOST_FETCHED_SESSIONS = 300;

// The calendar day in Warsaw at `now`: UTC+1, and UTC+2 from the last Sunday of March 01:00
// UTC to the last Sunday of October 01:00 UTC, as the European Union's summer time runs.
Day warsawDay(std::chrono::system_clock::time_point now);

// The weekdays from `first` to `through`, both included, at most the latest `most` of them.
std::vector<Day> weekdaysBetween(Day first, Day through, size_t most);

// DD-MM-RRRR, the archive's form of a date in its query.
std::string queryDate(Day day);
