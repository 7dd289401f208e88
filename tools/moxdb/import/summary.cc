/*
 * Reports the result of an import from one read-only Outcome, as Polish lines on standard output
 * or as the text of a refusal. fedNoCompany decides from the plan, the series and the tallies
 * whether the import reached no company, and fedNothing words the refusal for that case.
 * printSummary and printNoNewSessions share the helpers for skipped tickers and left-out rows, and
 * each helper prints nothing when its part of the outcome is empty. Tickers and codes pass through
 * shownTicker before they are printed.
 */
#include "tools/moxdb/import/summary.h"

#include <algorithm>
#include <cstdio>

#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/import/plan.h"
#include "tools/moxdb/import/series.h"

namespace {

// Tickers come from the sources as they are: their control bytes are no text for a terminal, and
// a ticker column may hold a whole file.
std::string shownTicker(const std::string& ticker) {
  return shownField(ticker);
}

// One fill is enough for fedNoCompany to answer false, before it looks at new sessions or tallies.
bool fedStoredSessions(const Plan& plan) {
  return !plan.fills.empty();
}

// At most NAMED_IN_REFUSAL of the `total` skipped tickers, the first of `names`, each after a
// blank.
std::string namedInRefusal(const std::set<std::string>& names, size_t total) {
  std::string text;
  size_t named = 0;
  for (const std::string& ticker : names) {
    // The counter is compared before it is raised, so exactly NAMED_IN_REFUSAL names get through.
    if (named++ == NAMED_IN_REFUSAL) break;
    text += " " + shownTicker(ticker);
  }
  // The remainder comes from `total`, not from the size of the set, which may hold fewer names
  // than were counted. With a limit of 5, a total of 12 would end in "(i 7 innych)".
  if (total > NAMED_IN_REFUSAL) text += stringFormat(" (i %zu innych)", total - NAMED_IN_REFUSAL);
  return text;
}

void printSkipped(const Outcome& outcome) {
  if (outcome.sources.unread.count > 0)
    std::printf("Nieczytane pliki archiwow (ich tickerow nie ma w bazie): %zu\n",
                outcome.sources.unread.count);
  // Tested only after the unread count is printed, so that count appears even when no ticker was
  // skipped.
  if (outcome.plan.skipped.empty()) return;
  std::printf("Pominiete tickery (nie ma ich w bazie%s):",
              outcome.add ? " albo brak nowych sesji" : "");
  for (const std::string& ticker : outcome.plan.skipped)
    std::printf(" %s", shownTicker(ticker).c_str());
  std::printf("\n");
}

void printRows(const char* what, Day indexDay, const LeftRows& rows) {
  if (rows.count == 0) return;
  std::printf("Pominiete wiersze %s (%s): %d, od %s:", what, dayText(indexDay).c_str(), rows.count,
              dayText(rows.first).c_str());
  for (const std::string& code : rows.codes) std::printf(" %s", shownTicker(code).c_str());
  std::printf("\n");
}

// The count is tested before plan.index is touched, because the index is null when the import runs
// without WIG. A count above zero therefore has to mean an index with at least one point.
void printLateRows(const Plan& plan) {
  if (plan.late.count > 0)
    printRows("po ostatniej dacie WIG", plan.index->points.back().day, plan.late);
}

// What the sources hold that this import leaves out, and why.
void printLeftOut(const Outcome& outcome) {
  const Plan& plan = outcome.plan;
  if (plan.early.count > 0)
    printRows("przed pierwsza data WIG", plan.index->points.front().day, plan.early);
  if (plan.later.count > 0)
    std::printf("Sesje WIG po ostatniej dacie spolek (%s) zostawione na pozniej: %zu, od %s\n",
                dayText(plan.later.companiesEnd).c_str(), plan.later.count,
                dayText(plan.later.first).c_str());
  if (!plan.notAdded.empty()) {
    // firstKeptSession gives a position in plan.sessions, so a code in notAdded requires at least
    // one new session.
    std::printf("Nie dodane spolki (brak notowan w sesjach, ktore zostaja w bazie, od %s):",
                dayText(plan.sessions[firstKeptSession(plan)]).c_str());
    for (const NotAdded& code : plan.notAdded)
      std::printf(" %s (notowania do %s)", shownTicker(code.code).c_str(),
                  dayText(code.last).c_str());
    std::printf("\n");
  }
  // Gathered first, so that the heading is printed only if some company has a count above zero.
  // plan.refilled runs parallel to the database's companyCodes, and the same index names the
  // company.
  std::string refilled;
  for (size_t c = 0; c < plan.refilled.size(); ++c)
    if (plan.refilled[c] > 0)
      refilled += stringFormat(
          " %s %d", shownTicker(trimmedCode(outcome.db.companyCodes[c])).c_str(), plan.refilled[c]);
  if (!refilled.empty())
    std::printf("Uzupelnione zapisane sesje bez danych:%s\n", refilled.c_str());
}

void printSessionTable(const Outcome& outcome) {
  const Plan& plan = outcome.plan;
  // front() and back() below need at least one session.
  if (plan.sessions.empty()) {
    std::printf("Nowe sesje: 0\n");
    return;
  }
  std::printf(
      "Nowe sesje: %zu, od %s do %s%s\n", plan.sessions.size(),
      dayText(plan.sessions.front()).c_str(), dayText(plan.sessions.back()).c_str(),
      plan.index == nullptr ? " (bez WIG: daty ze wszystkich plikow, WIG = 0)" : " (daty WIG)");
  const Placed& placed = outcome.placed;
  if (placed.codes.empty()) return;
  std::printf("%-10s %7s %12s %10s\n", "spolka", "notowan", "przeniesione", "bez danych");
  for (size_t c = 0; c < placed.codes.size(); ++c) {
    // tallies runs parallel to codes: the same index must mean the same company in both.
    const CompanyTally& tally = placed.tallies[c];
    std::printf("%-10s %7d %12d %10d\n", shownTicker(placed.codes[c]).c_str(), tally.filled,
                tally.carried, tally.missing);
  }
  std::printf(
      "(przeniesione: brak notowania w zakresie pliku, cena z poprzedniej sesji, wolumen 0;\n"
      " bez danych: cena 0)\n");
}

void printAddedCompanies(const Plan& plan) {
  if (plan.added.empty()) return;
  std::printf("Nowe spolki:");
  for (const NewCompany& company : plan.added)
    std::printf(" %s (od %s)", shownTicker(company.code).c_str(), dayText(company.from).c_str());
  std::printf("\n");
}

// Rows stored with a volume other than the file's: none given, or one no float holds.
void printVolumeNotes(const Placed& placed) {
  std::string noVolume;
  if (placed.indexNoVolume > 0)
    noVolume += stringFormat(" %s %d", INDEX_TICKER, placed.indexNoVolume);
  // Rounded volumes are added into one number for all companies, while missing volumes are listed
  // code by code.
  int rounded = 0;
  for (size_t c = 0; c < placed.codes.size(); ++c) {
    if (placed.tallies[c].noVolume > 0)
      noVolume +=
          stringFormat(" %s %d", shownTicker(placed.codes[c]).c_str(), placed.tallies[c].noVolume);
    rounded += placed.tallies[c].rounded;
  }
  if (!noVolume.empty())
    std::printf("Wiersze bez wolumenu (zapisany wolumen 0):%s\n", noVolume.c_str());
  // A 4-byte float holds every whole number up to 16777216, which is 2^24; 16777217 would already
  // be stored as 16777216.
  if (rounded > 0)
    std::printf("Wolumeny powyzej 16777216 zapisane w zaokragleniu (liczba 4-bajtowa): %d\n",
                rounded);
}

void printOutcome(const DatabaseChange& change, bool written) {
  if (written)
    std::printf("Zapisano %s%s\n", change.current.c_str(),
                change.existed ? (" (poprzednia baza: " + change.backup + ")").c_str() : "");
  else
    std::printf("Proba (--dry-run): baza nie zostala zmieniona\n");
}

}  // namespace

bool fedNoCompany(const Outcome& outcome) {
  const Plan& plan = outcome.plan;
  if (fedStoredSessions(plan)) return false;
  // Every new index date is after the companies' rows: they feed none of them.
  if (plan.sessions.empty() && plan.later.count > 0) return true;
  // Without new sessions the answer is true only if the database has companies, the series hold
  // nothing but INDEX_TICKER, and some ticker was skipped or some member left unread. Sources with
  // just the index and nothing skipped are thus no refusal.
  if (plan.sessions.empty()) {
    const SeriesByCode& series = outcome.sources.series;
    const bool companyRows = std::any_of(series.begin(), series.end(), [](const auto& entry) {
      return entry.first != INDEX_TICKER;
    });
    return outcome.db.companyCount > 0 && !companyRows &&
           (!plan.skipped.empty() || outcome.sources.unread.count > 0);
  }
  // Needed before the tallies are examined, since all_of is true for an empty range. After it, a
  // single company with a filled value makes the answer false: filled counts of 0, 0 and 3 do.
  if (outcome.db.companyCount == 0) return false;
  return std::all_of(outcome.placed.tallies.begin(), outcome.placed.tallies.end(),
                     [](const CompanyTally& tally) { return tally.filled == 0; });
}

std::string fedNothing(const Outcome& outcome) {
  const Plan& plan = outcome.plan;
  std::string text =
      stringFormat("zaden plik nie daje notowan spolkom z bazy %s", outcome.change.current.c_str());
  if (!plan.sessions.empty())
    text += stringFormat(" w nowych sesjach (od %s do %s)", dayText(plan.sessions.front()).c_str(),
                         dayText(plan.sessions.back()).c_str());
  else if (plan.later.count > 0)
    text += stringFormat(" w nowych sesjach WIG (%zu, od %s): ich pliki koncza sie %s",
                         plan.later.count, dayText(plan.later.first).c_str(),
                         dayText(plan.later.companiesEnd).c_str());
  // A ticker skipped in a loose file and one whose archive member was left unread are the same
  // miss.
  const UnreadMembers& unread = outcome.sources.unread;
  // A copy, so the plan stays as it was; the set shows a name found in both places once.
  std::set<std::string> names = plan.skipped;
  names.insert(unread.first.begin(), unread.first.end());
  if (!names.empty())
    text += "; pominiete tickery:" + namedInRefusal(names, plan.skipped.size() + unread.count) +
            "; podaj ich kody w pliku --map albo dodaj je opcja --add";
  return text + "; baza nie zostala zmieniona";
}

void printNoNewSessions(const Outcome& outcome) {
  // An empty `newest` leaves the date out of the sentence.
  std::printf("Brak nowych sesji%s; baza nie zostala zmieniona\n",
              outcome.newest ? (" po " + dayText(*outcome.newest)).c_str() : "");
  printSkipped(outcome);
  printLateRows(outcome.plan);
  printLeftOut(outcome);
}

void printSummary(const Outcome& outcome, bool written) {
  printSessionTable(outcome);
  printAddedCompanies(outcome.plan);
  printSkipped(outcome);
  printLateRows(outcome.plan);
  printLeftOut(outcome);
  printVolumeNotes(outcome.placed);
  // droppedCount includes sessions dropped before this import, so the count at loading is
  // subtracted: 12 before and 15 now prints 3.
  std::printf("Usuniete najstarsze sesje: %d\n", outcome.db.droppedCount - outcome.droppedBefore);
  printOutcome(outcome.change, written);
}
