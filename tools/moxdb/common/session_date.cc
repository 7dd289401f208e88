#include "tools/moxdb/common/session_date.h"

#include <cstdio>

namespace {

// Exactly `count` digits at `at`, or -1. Read digit by digit: every row of a quote file has a
// date, and this is most of the cost of reading one.
int digitsAt(std::string_view text, size_t at, size_t count) {
  if (at + count > text.size()) return -1;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// -1 from digitsAt is no day; the rest is the calendar's check. No day is Date{}, which is not
// ok().
Date realDay(int year, int month, int day) {
  if (year < 0 || month < 0 || day < 0) return Date{};
  const Date date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                  std::chrono::day{static_cast<unsigned>(day)}};
  // Every month has 28 days, so only a later day needs the calendar (an import asks this of
  // every row; the years read are four digits at most).
  if (month >= 1 && month <= 12 && day >= 1 && day <= 28) return date;
  return date.ok() ? date : Date{};
}

std::optional<Date> known(Date date) {
  if (!date.ok()) return std::nullopt;
  return date;
}

}  // namespace

Date textDay(std::string_view text) {
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') return isoDay(text);
  if (text.size() != 8 && text.size() != 10) return Date{};
  const char separator = text[2];
  if (separator != '.' && separator != '/' && separator != '-') return Date{};
  if (text[5] != separator) return Date{};
  if (separator == '/' && text.size() == 8) return Date{};  // DD/MM/YY is not a form
  const int day = digitsAt(text, 0, 2);
  const int month = digitsAt(text, 3, 2);
  int year = digitsAt(text, 6, text.size() - 6);
  if (year < 0) return Date{};
  if (text.size() == 8) year += year >= 70 ? 1900 : 2000;
  return realDay(year, month, day);
}

std::optional<Date> textDate(std::string_view text) {
  return known(textDay(text));
}

std::optional<Date> labelDate(const LabelField& label) {
  size_t length = label.bytes[0];
  if (length > CODE_LENGTH) return std::nullopt;
  return textDate(std::string_view(reinterpret_cast<const char*>(label.bytes.data() + 1), length));
}

Date isoDay(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return Date{};
  return realDay(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
}

std::optional<Date> isoDate(std::string_view text) {
  return known(isoDay(text));
}

Date compactDay(std::string_view text) {
  if (text.size() != 8) return Date{};
  return realDay(digitsAt(text, 0, 4), digitsAt(text, 4, 2), digitsAt(text, 6, 2));
}

std::optional<Date> compactDate(std::string_view text) {
  return known(compactDay(text));
}

int timeOfDay(std::string_view text) {
  if ((text.size() != 5 && text.size() != 8) || text[2] != ':') return -1;
  const int hour = digitsAt(text, 0, 2), minute = digitsAt(text, 3, 2);
  int second = 0;
  if (text.size() == 8) {
    if (text[5] != ':') return -1;
    second = digitsAt(text, 6, 2);
  }
  if (hour < 0 || minute < 0 || second < 0 || hour > 23 || minute > 59 || second > 59) return -1;
  return (hour * 60 + minute) * 60 + second;
}

std::string isoText(Date date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

LabelField dateLabel(Date date) {
  const std::string text = isoText(date);
  return sessionLabel(text.data(), static_cast<int>(text.size()));
}
