/*
 * Gathers the figures for one year's report from a journal already read, and lays them out as text
 * tables with Polish headings. journalReport first has journalReturns work out the periods and
 * gives up when one does not fit, so no table is built from such amounts. Gains and dividends come
 * from the whole replay, while the open lots come from the ledger at the newest session.
 */
#include "tools/moxdb/journal/journal_report.h"

#include "database/quote_database.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/journal/gains.h"
#include "tools/moxdb/journal/holdings_value.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/journal_source.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/journal/returns.h"
#include "tools/moxdb/portfolio/money.h"

namespace {

// A used-up lot leaves its queue, so lot.count is not zero where the cost of one share is divided
// by it: 3 shares left at 100 grosze show 33 grosze each.
TextTable lotsTable(const Ledger& ledger) {
  TextTable table;
  table.rightAligned = {false, false, true, true, true};
  table.rows.push_back({{"Kod"}, {"Kupione"}, {"L. akcji"}, {"Koszt"}, {"Koszt akcji"}});
  for (const Position& position : ledger.positions)
    for (const AccountLots& holder : position.accounts)
      for (const Lot& lot : holder.lots)
        table.rows.push_back(
            {{holder.account.empty() ? position.shown
                                     : position.shown + " (" + shownField(holder.account) + ")"},
             {isoText(lot.date)},
             {sharesText(lot.count)},
             {moneyText(lot.cost)},
             {moneyText(shareOfCost(lot.cost, 1, lot.count))}});
  return table;
}

}  // namespace

std::optional<JournalReport> journalReport(const QuoteDatabase& db, const Journal& journal,
                                           int year, const WalkedSessions* window) {
  const std::vector<PeriodReturns> periods = journalReturns(db, journal.entries, window);
  for (const PeriodReturns& p : periods)
    if (!p.fits) return std::nullopt;
  JournalReport made;
  made.path = journal.path;
  made.year = year;
  if (!periods.empty()) made.returns = returnsTable(periods);
  made.gains = yearGainsTable(yearGains(journal.ledger.sales, made.year));
  // The rows yearGainsTable made stay between this heading and the dividends line.
  made.gains.rows.insert(made.gains.rows.begin(), {{"Rok " + std::to_string(made.year)}, {"zl"}});
  made.gains.rows.push_back(
      {{"Dywidendy"}, {moneyText(yearDividends(journal.entries, made.year))}});
  // The open lots at the newest session, as the holdings beside them.
  made.lots = lotsTable(ledgerAtNewest(journal));
  return made;
}
