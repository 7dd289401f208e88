// The import's third phase: the plan carried out on the database in memory, one session at a
// time through the program's own window code, and what each company got.
#pragma once

#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/import/plan.h"
#include "tools/moxdb/import/series.h"

// What a company got in the new sessions that reach the file.
struct CompanyTally {
  int filled = 0;
  int carried = 0;
  int missing = 0;
  // Of the filled ones:
  int noVolume = 0;
  int rounded = 0;
};

struct Placed {
  std::vector<std::string> codes;  // per table index, the companies added among them
  std::vector<CompanyTally> tallies;
  int indexNoVolume = 0;  // index rows without a volume among the sessions that reach the file
};

// Fills the planned stored sessions, adds the new companies and the new sessions.
Placed placeSessions(QuoteDatabase& db, const SeriesByCode& series, const Plan& plan);
