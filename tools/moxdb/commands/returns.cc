// moxdb returns: the journal's time- and money-weighted returns beside WIG's change, over the
// window, the journal's own time and this year.
#include "tools/moxdb/journal/returns.h"

#include <string>

#include "database/quote_database.h"
#include "tools/moxdb/commands/handlers.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/journal/journal_source.h"
#include "tools/moxdb/journal/split_jumps.h"
#include "tools/moxdb/view/view.h"

namespace {

// Fields are joined without quoting, so a period's name must not contain a comma. With no periods
// only the heading comes back.
std::string returnsCsv(const std::vector<PeriodReturns>& periods) {
  std::string text = "period,start,end,twr_percent,irr_percent,wig_percent\n";
  for (const PeriodReturns& p : periods)
    text += std::string(p.name) + "," + isoText(p.start.date) + "," + isoText(p.end.date) + "," +
            returnText(p.timeWeighted, false) + "," + returnText(p.moneyWeighted, false) + "," +
            returnText(p.wig, false) + "\n";
  return text;
}

}  // namespace

int runReturns(const Arguments& arguments) {
  View view;
  // Requiring the journal here is what lets the code below dereference view.journal without a
  // check of its own.
  if (!openView(arguments, {.journal = JournalUse::required}, view)) return view.status;
  const std::string& path = view.databasePath;
  const QuoteDatabase& db = view.db;
  const Journal& journal = *view.journal;
  // Companies missing from the database do not stop the command: the returns are still worked out,
  // and this status becomes the exit code at the end.
  const int status = printProblems(missingCompanies(db, journal));
  const std::vector<PeriodReturns> periods = journalReturns(db, journal.entries);
  // One period whose amounts do not fit fails the whole command before any table is written, so no
  // partial result appears.
  for (const PeriodReturns& p : periods)
    if (!p.fits) return fail(amountsTooLarge(journal));
  // This check must stay ahead of periods.front() below, which needs at least one period.
  if (periods.empty())
    return fail(stringFormat("%s: potrzebne sa co najmniej dwie sesje z data", path.c_str()));
  printJournalNotes(db, journal, periods.front().leftOut);
  std::string text;
  // Choice 1 is CSV, written without the title and the legend so that it holds only the heading
  // and data rows.
  if (arguments.choice("--format") == 1) {
    text = returnsCsv(periods);
  } else {
    text = stringFormat("Stopy zwrotu z dziennika %s (baza %s)\n\n", journal.path.c_str(),
                        path.c_str());
    text += returnsTable(periods).render(false);
    text +=
        "\nTWR: stopa czasowa, niezalezna od wplat i wyplat; IRR: roczna stopa wewnetrzna\n"
        "przeplywow (kupna, sprzedaze, dywidendy, wartosc na poczatku i na koncu).\n";
  }
  std::string problem;
  if (!writeOutput("", text, {}, problem)) return fail(problem);
  return status;
}
