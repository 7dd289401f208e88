// What the import's phases hand on: days, the rows of one code from every source, and what a
// ticker of the sources becomes.
#pragma once

#include <chrono>
#include <cstddef>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/moxdb/common/session_date.h"

constexpr const char* INDEX_TICKER = "WIG";

using Day = int;  // days since 1970-01-01

inline Day dayOf(Date date) {
  return static_cast<Day>(std::chrono::sys_days(date).time_since_epoch().count());
}
inline Date dateOf(Day day) {
  return Date(std::chrono::sys_days(std::chrono::days(day)));
}
inline std::string dayText(Day day) {
  return isoText(dateOf(day));
}

// Kept small: ten years of rows for 25 tickers are held at once, and each page of them is a
// page fault.
struct Point {
  Day day;
  float close;
  float volume;
  bool noVolume;  // the row had none: stored as 0
  bool rounded;   // the volume as the file gives it is no float (above 2^24): stored rounded
};

struct Run {
  size_t first;  // the point where the source's rows start
  int source;
};

// Every row of one database code (or of the index) from all sources, in date order.
struct Series {
  std::vector<Point> points;
  std::vector<Run> runs;  // one per source, in the order read
};

using SeriesByCode = std::map<std::string, Series>;  // the index under INDEX_TICKER

// What a ticker of the sources becomes.
enum class Target { index, company, newCompany, notInDatabase, tooLong };
struct Resolution {
  Target target;
  std::string code;  // upper case
};

// What each ticker may become: the mapping file, the database's codes and --add.
struct Tickers {
  std::map<std::string, std::string> map;  // source ticker -> code, both as codeOfName gives
  std::set<std::string> storedCodes;       // the database's codes, as trimmedCode gives them
  bool add = false;
};

Resolution resolve(const Tickers& tickers, const std::string& ticker);
// Whether a ticker's rows go into the database.
bool goesIn(Target target);

// At most this many skipped tickers are named in a refusal; the summary names them all.
constexpr size_t NAMED_IN_REFUSAL = 10;

// The members of archives left unread because their names name no ticker that goes in: a bulk
// archive has thousands, so only the first few names in order are kept, for a refusal.
struct UnreadMembers {
  size_t count = 0;
  std::set<std::string> first;

  void note(const std::string& ticker) {
    ++count;
    first.insert(ticker);
    if (first.size() > NAMED_IN_REFUSAL) first.erase(std::prev(first.end()));
  }
};

// How one company gets a session's values.
enum class Source { filled, carried, none };

// A value on the day itself; inside the series' range without one, the previous close with no
// volume; outside it, nothing. `cursor` moves forward over the days asked for in order.
Source sourceOf(const Series& series, size_t& cursor, Day day, Point& value);
