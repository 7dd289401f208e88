// Splits the journal records that the stored prices do not show adjusted: the close falls (or
// rises, for a reverse split) by the split's ratio from the last session before it to the first
// on or after it. The journal takes stored prices as adjusted, so such a holding is misvalued.
#pragma once

#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/journal/journal_source.h"

struct SplitJump {
  const JournalEntry* split;
  int company;
  int before, after;  // the rows of the two closes
};

std::vector<SplitJump> unadjustedSplits(const QuoteDatabase& db, const Journal& journal);
// Each on standard error as advice; how many.
int warnSplitJumps(const QuoteDatabase& db, const Journal& journal);
