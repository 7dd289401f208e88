// The import's first phase: every source read once, through the descriptor it was checked on,
// and its rows gathered into one series per database code.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tools/moxdb/import/series.h"

struct Sources {
  SeriesByCode series;
  std::vector<std::string> names;  // each source's, in the order read; a member's ARCHIVE:MEMBER
  std::set<std::string> skipped;   // tickers whose rows go nowhere
  UnreadMembers unread;
};

struct SourceRequest {
  std::vector<std::string> paths;
  std::string database;  // its name: the files its save replaces are no source
  int storedCompanies;   // what MAX_COMPANIES leaves is the room for new codes
};

// Reads every source, merges the rows of each code and refuses a date that two sources give it.
// False with `problem` set (in Polish) at the first source refused.
bool readSources(const Tickers& tickers, const SourceRequest& request, Sources& sources,
                 std::string& problem);

// The summary's refusal for more new companies than there is room for.
std::string tooManyCompanies(int stored, size_t added, const std::string& firstWithoutRoom);
