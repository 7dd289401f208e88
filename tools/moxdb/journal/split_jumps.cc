#include "tools/moxdb/journal/split_jumps.h"

#include <cmath>
#include <cstdio>

#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/returns.h"

namespace {

// As close to the ratio as check --jumps asks of a jump it lists.
constexpr double RATIO_TOLERANCE = 0.03;

}  // namespace

std::vector<SplitJump> unadjustedSplits(const QuoteDatabase& db, const Journal& journal) {
  std::vector<SplitJump> jumps;
  const std::vector<DatedSession> sessions = datedSessions(db);
  for (const JournalEntry& entry : journal.entries) {
    if (entry.kind != EntryKind::split) continue;
    const int company = lastCompanyWithCode(db, entry.code.data());
    if (company < 0) continue;
    int before = -1, after = -1;
    for (const DatedSession& session : sessions) {
      if (!isPrice(closeAt(db, company, session.row))) continue;
      if (session.date < entry.date) before = session.row;
      if (!(session.date < entry.date) && after < 0) after = session.row;
    }
    if (before < 0 || after < 0) continue;
    const double fall = static_cast<double>(closeAt(db, company, before)) /
                        static_cast<double>(closeAt(db, company, after));
    const double ratio =
        static_cast<double>(entry.ratio.newShares) / static_cast<double>(entry.ratio.oldShares);
    if (std::fabs(fall / ratio - 1) <= RATIO_TOLERANCE)
      jumps.push_back({&entry, company, before, after});
  }
  return jumps;
}

int warnSplitJumps(const QuoteDatabase& db, const Journal& journal) {
  const std::vector<SplitJump> jumps = unadjustedSplits(db, journal);
  for (const SplitJump& jump : jumps)
    std::fprintf(stderr,
                 "moxdb: %s:%d: uwaga: kursy %s nie sa przeliczone o podzial %ld/%ld z %s (%s z "
                 "%s, %s z %s); moxdb split %s %s %ld/%ld je przeliczy\n",
                 journal.path.c_str(), jump.split->line, shownCode(db, jump.company).c_str(),
                 jump.split->ratio.newShares, jump.split->ratio.oldShares,
                 isoText(jump.split->date).c_str(),
                 priceText(closeAt(db, jump.company, jump.before)).c_str(),
                 sessionText(db, jump.before).c_str(),
                 priceText(closeAt(db, jump.company, jump.after)).c_str(),
                 sessionText(db, jump.after).c_str(), shownCode(db, jump.company).c_str(),
                 sessionText(db, jump.before).c_str(), jump.split->ratio.newShares,
                 jump.split->ratio.oldShares);
  return static_cast<int>(jumps.size());
}
