#include "tools/moxdb/journal/journal_report.h"

#include "database/quote_database.h"
#include "platform/files.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/common/view.h"
#include "tools/moxdb/journal/gains.h"
#include "tools/moxdb/journal/holdings_value.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/journal_source.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/journal/returns.h"
#include "tools/moxdb/portfolio/money.h"

namespace {

TextTable lotsTable(const Ledger& ledger) {
  TextTable table;
  table.rightAligned = {false, false, true, true, true};
  table.rows.push_back({{"Kod"}, {"Kupione"}, {"L. akcji"}, {"Koszt"}, {"Koszt akcji"}});
  for (const Position& position : ledger.positions)
    for (const Lot& lot : position.lots)
      table.rows.push_back({{position.shown},
                            {isoText(lot.date)},
                            {sharesText(lot.count)},
                            {moneyText(lot.cost)},
                            {moneyText(shareOfCost(lot.cost, 1, lot.count))}});
  return table;
}

Grosze dividendsOf(const Journal& journal, int year) {
  Grosze sum = 0;
  for (const JournalEntry& entry : journal.entries)
    if (entry.kind == EntryKind::dividend && inYear(entry, year)) sum += entry.amount;
  return sum;
}

}  // namespace

bool journalReport(const Arguments& arguments, const QuoteDatabase& db,
                   std::optional<JournalReport>& report, std::string& problem) {
  const std::string database = arguments.text("--db");
  const std::string path = journalPath(arguments, database);
  if (!arguments.has("--journal") && !fileExists(path.c_str())) return true;
  Journal journal;
  if (!readJournal(path, journal, problem)) return false;
  Ledger ledger;
  applyAll(journal.entries, journal.path, ledger, problem);
  const std::vector<PeriodReturns> periods = journalReturns(db, journal.entries);
  for (const PeriodReturns& p : periods)
    if (!p.fits) {
      problem = amountsTooLarge(journal);
      return false;
    }
  JournalReport made;
  made.path = path;
  made.year = reportedYear(database, journal);
  if (!periods.empty()) made.returns = returnsTable(periods);
  made.gains = yearGainsTable(yearGains(ledger.sales, made.year));
  made.gains.rows.insert(made.gains.rows.begin(), {{"Rok " + std::to_string(made.year)}, {"zl"}});
  made.gains.rows.push_back({{"Dywidendy"}, {moneyText(dividendsOf(journal, made.year))}});
  // The open lots at the newest session, as the holdings beside them.
  Ledger atSession;
  if (const std::optional<Date> newest = newestSessionDate(db))
    applyThrough(journal.entries, journal.path, *newest, atSession, problem);
  else
    applyAll(journal.entries, journal.path, atSession, problem);
  made.lots = lotsTable(atSession);
  report = made;
  return true;
}
