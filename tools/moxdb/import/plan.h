// The import's second phase: from the series by code and the database as loaded, what the import
// will do: the new sessions, the stored sessions it fills, the companies it adds, the rows and
// sessions it leaves out, and whether the calendar, the table and the counter have room.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/import/series.h"
#include "tools/moxdb/import/sources.h"

// Rows that no session takes because they are dated outside the WIG series: after its last date,
// or new and before its first.
struct LeftRows {
  int count = 0;
  Day first = 0;
  std::set<std::string> codes;
};

// Index dates after the newest date that any company's source reaches: left for the import that
// brings those companies' rows.
struct LaterSessions {
  size_t count = 0;
  Day first = 0;
  Day companiesEnd = 0;
};

// A code that --add would make a company, left out because no session that stays in the window
// gets a quote from it.
struct NotAdded {
  std::string code;
  Day last;  // its sources' last date
};

// A stored session without a company's quote, and what the sources give it: the quote a source
// has for its date, or the close before it with volume 0 when a row comes after it.
struct Fill {
  size_t company;
  size_t row;
  float close;
  float volume;
};

// A company that --add brings: from the first new session its series gives a value (or the
// number of new sessions), or before every new session when it fills stored ones.
struct NewCompany {
  std::string code;
  size_t start;
  bool fillsStored;
  Day from;  // the first session that stays in the window and holds its quote
};

struct Plan {
  const Series* index = nullptr;  // the WIG series, if the sources have one
  std::vector<Day> sessions;      // the new ones, in date order
  LeftRows late;
  LeftRows early;
  LaterSessions later;
  std::vector<Fill> fills;
  std::vector<int> refilled;  // per company of the database: how many of its sessions are filled
  // Per code, its last quote among the stored sessions once filled: the close that new sessions
  // before the code's rows carry, as one import of every file would carry it.
  std::map<std::string, Point> storedLast;
  // Companies that --add brings, in table order: those that fill stored sessions first.
  std::vector<NewCompany> added;
  std::vector<NotAdded> notAdded;
  std::set<std::string> skipped;  // the sources' skipped tickers and new codes with nothing new
};

struct PlanRequest {
  std::optional<Day> newest;  // sessions are new after it
  bool allowGap = false;
};

// False with `problem` set (in Polish) when the index leaves a gap after the newest stored date,
// when the new companies are more than the table holds, or when the session counter would
// overflow. Rows after the index's last date are counted and taken off the series: no session
// takes them. With no new session and nothing to fill, the plan stops there.
bool planImport(const QuoteDatabase& db, Sources& sources, const PlanRequest& request, Plan& plan,
                std::string& problem);

// The first new session that reaches the file: of more than 300, the newest 300 stay.
size_t firstKeptSession(const Plan& plan);
// The code a company of the table is stored under, trimmed and in upper case.
std::string trimmedCode(const CompanyCode& code);
