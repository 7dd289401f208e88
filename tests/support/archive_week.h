// A week of the exchange's archive as its pages look, and a database waiting for it, for the
// tests of moxdb fetch.
#pragma once

#include <string>
#include <vector>

#include "harness.h"
#include "mox_builder.h"

struct ArchiveQuote {
  std::string name, isin, close, volume;
};

// A page as the archive serves it: its site around one table of every instrument of the day,
// without the column headed `without`.
std::string archivePage(const std::vector<ArchiveQuote>& quotes, const std::string& without = "");
// The week's shares table, the closes moved by `step` grosze, and its indices table.
std::string sharesPage(int step);
std::string indicesPage(int step);

// A database as kept with the program: AMBERBUD under its own name, BETAPOL found through its
// ISIN in the map file, CYFRA untraded in the archive's table, and GHOST, which no row feeds.
// Its newest session is Monday 2027-01-04.
MoxFile storedDatabase();

// In `dir`: MOX.DAT, map.txt and the archive's pages/T-DD-MM-RRRR.html for Tuesday 2027-01-05 to
// Friday 2027-01-08, Wednesday being Epiphany, a holiday with an empty table.
void layOutWeek(const TempDir& dir);

// What `moxdb export --format csv --from 2027-01-05` shows after the week is fetched.
extern const std::string WEEK_CSV;
