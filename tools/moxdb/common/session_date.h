// Session labels read as calendar dates, and dates written the way the tool labels new sessions.
// One parser for every command, so that they agree on which labels are dates.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "database/quote_database.h"

using Date = std::chrono::year_month_day;

// A label names a date when its characters (as many as its length byte counts) are DD.MM.YY,
// DD.MM.YYYY, DD/MM/YYYY, DD-MM-YY, DD-MM-YYYY or YYYY-MM-DD and form a real calendar day.
// Two-digit years 70-99 are 19YY, 00-69 are 20YY.
std::optional<Date> labelDate(const LabelField& label);
std::optional<Date> textDate(std::string_view text);

// YYYY-MM-DD only: the form of command-line dates.
std::optional<Date> isoDate(std::string_view text);
// YYYYMMDD: the form of many end-of-day files.
std::optional<Date> compactDate(std::string_view text);

// The same three as a Date that is not ok() when the text names no day, for a reader of many
// rows: GCC passes an optional Date through memory, a store-forwarding stall on every row.
Date textDay(std::string_view text);
Date isoDay(std::string_view text);
Date compactDay(std::string_view text);

// HH:MM or HH:MM:SS as the second of the day; -1 when it is none.
int timeOfDay(std::string_view text);

std::string isoText(Date date);
// The label the tool gives a new session: YYYY-MM-DD, ten characters.
LabelField dateLabel(Date date);
