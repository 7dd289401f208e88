/*
 * Compares each split in the journal with the stored closes on either side of its date, and
 * reports those where the price moved by about the split's ratio. The matches become warning
 * texts, which go either into the notes shown beside the journal's figures or straight to standard
 * output for the check of a journal file. Nothing here changes a price or an entry.
 */
#include "tools/moxdb/journal/split_jumps.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "reports/split_prices.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/returns.h"

// Each result points at its entry inside `journal`, so the journal must outlive the results and
// its entries must not be moved meanwhile.
std::vector<SplitJump> unadjustedSplits(const QuoteDatabase& db, const Journal& journal) {
  std::vector<SplitJump> jumps;
  const std::vector<DatedSession> sessions = datedSessions(db);
  for (const JournalEntry& entry : journal.entries) {
    if (entry.kind != EntryKind::split) continue;
    const int company = lastCompanyWithCode(db, entry.code.data());
    if (company < 0) continue;
    int before = -1, after = -1;
    // The sessions come oldest first, so `before` is overwritten until the last close ahead of the
    // split, while `after` keeps the first one found. Sessions without a price are passed over, so
    // the two rows need not be neighbours.
    for (const DatedSession& session : sessions) {
      if (!isPrice(closeAt(db, company, session.row))) continue;
      if (session.date < entry.date) before = session.row;
      if (!(session.date < entry.date) && after < 0) after = session.row;
    }
    // Without a close on both sides there is no move to measure.
    if (before < 0 || after < 0) continue;
    const double fall = static_cast<double>(closeAt(db, company, before)) /
                        static_cast<double>(closeAt(db, company, after));
    // Divided as doubles because in whole numbers 3/2 would become 1.
    const double ratio =
        static_cast<double>(entry.ratio.newShares) / static_cast<double>(entry.ratio.oldShares);
    // The tolerance is relative to the ratio: for a 10/1 split, closes of 200 and 20.50 give a
    // fall of 9.76, and 9.76 / 10 is 2.4 % off, so it counts. Adjusted closes give a fall near 1,
    // which is 90 % off.
    if (std::fabs(fall / ratio - 1) <= JUMP_TOLERANCE)
      jumps.push_back({&entry, company, before, after});
  }
  return jumps;
}

std::vector<std::string> splitJumpWarnings(const QuoteDatabase& db, const Journal& journal) {
  std::vector<std::string> warnings;
  for (const SplitJump& jump : unadjustedSplits(db, journal)) {
    const SplitRatio ratio = jump.split->ratio;
    const std::string code = shownCode(db, jump.company);
    // The suggested command names the session of the last close before the split, not the split's
    // own date.
    warnings.push_back(stringFormat(
        "%s:%d: kursy %s nie sa przeliczone o podzial %ld/%ld z %s (%s na sesji %s, %s na %s); "
        "przeliczy je moxdb split %s %s %ld/%ld",
        journal.path.c_str(), jump.split->line, code.c_str(), ratio.newShares, ratio.oldShares,
        isoText(jump.split->date).c_str(),
        priceText(closeAt(db, jump.company, jump.before)).c_str(),
        sessionText(db, jump.before).c_str(),
        priceText(closeAt(db, jump.company, jump.after)).c_str(),
        sessionText(db, jump.after).c_str(), code.c_str(), sessionText(db, jump.before).c_str(),
        ratio.newShares, ratio.oldShares));
  }
  return warnings;
}

std::vector<std::string> journalNotes(const QuoteDatabase& db, const Journal& journal,
                                      const std::vector<LeftOut>& leftOut, bool polish) {
  std::vector<std::string> notes;
  if (std::string late = lateLinesText(db, journal.entries, polish); !late.empty())
    notes.push_back(std::move(late));
  if (std::string left = leftOutText(leftOut, polish); !left.empty())
    notes.push_back(std::move(left));
  for (std::string& warning : splitJumpWarnings(db, journal)) notes.push_back(std::move(warning));
  return notes;
}

void printJournalNotes(const QuoteDatabase& db, const Journal& journal,
                       const std::vector<LeftOut>& leftOut) {
  for (const std::string& note : journalNotes(db, journal, leftOut, false))
    std::fprintf(stderr, "moxdb: uwaga: %s\n", note.c_str());
}

// A journal that cannot be read ends the check with its problem printed, and the caller gets no
// status to act on.
void checkJournalSplits(const std::string& path, const QuoteDatabase& db) {
  Journal journal;
  std::string problem;
  if (!readJournal(path, journal, problem)) {
    std::printf("dziennik: %s\n", problem.c_str());
    return;
  }
  const std::vector<std::string> warnings = splitJumpWarnings(db, journal);
  for (const std::string& warning : warnings) std::printf("podzial: %s\n", warning.c_str());
  if (warnings.empty()) std::printf("podzialy z dziennika %s: kursy przeliczone\n", path.c_str());
}
