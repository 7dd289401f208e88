// Splits the journal records that the stored prices do not show adjusted: the close falls (or
// rises, for a reverse split) by the split's ratio from the last session before it to the first
// on or after it. The journal takes stored prices as adjusted, so such a holding is misvalued.
#pragma once

#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/journal_source.h"
#include "tools/moxdb/journal/returns.h"

// How near a move between two closes must come to a split's ratio (or a factor check --jumps
// lists) to be taken for one.
constexpr double JUMP_TOLERANCE = 0.03;

struct SplitJump {
  const JournalEntry* split;
  int company;
  int before, after;  // the rows of the two closes
};

std::vector<SplitJump> unadjustedSplits(const QuoteDatabase& db, const Journal& journal);
// Each as "FILE:LINE: what" (in Polish), with the split that would adjust the prices.
std::vector<std::string> splitJumpWarnings(const QuoteDatabase& db, const Journal& journal);
// What a view of the journal's figures says once beside them: the lines after the newest
// session, the codes the returns left out (`leftOut`, of the walk over the whole window), and
// the splits the prices do not show; `polish` spells the first two with their Polish letters.
std::vector<std::string> journalNotes(const QuoteDatabase& db, const Journal& journal,
                                      const std::vector<LeftOut>& leftOut, bool polish);
// The same on standard error, each as "moxdb: uwaga: ...".
void printJournalNotes(const QuoteDatabase& db, const Journal& journal,
                       const std::vector<LeftOut>& leftOut);
// check --jumps: the warnings on standard output of the journal at `path`; a journal it cannot
// read is named, not a failure.
void checkJournalSplits(const std::string& path, const QuoteDatabase& db);
