// moxdb gains: the year's realized gains from the journal, one line a sale, then the amounts
// the yearly tax return asks for.
#include "tools/moxdb/journal/gains.h"

#include <string>

#include "tools/moxdb/commands.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/common/view.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/journal_source.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/pictures/text_table.h"
#include "tools/moxdb/portfolio/money.h"

namespace {

// Writes one line for each sale dated in `year`, in the ledger's order; a year without sales gives
// the heading line alone. The fee column is the sale's own commission. Every sale's `entry` is
// dereferenced unchecked, so it must point to a live journal entry.
std::string gainsCsv(const std::vector<Sale>& sales, int year) {
  std::string text = "date,code,count,proceeds,cost,fees,gain\n";
  for (const Sale& sale : sales) {
    const JournalEntry& entry = *sale.entry;
    if (!inYear(entry, year)) continue;
    text += isoText(entry.date) + "," + csvField(entry.shown) + "," + sharesText(entry.count) +
            "," + moneyText(sale.proceeds) + "," + moneyText(sale.cost) + "," +
            moneyText(entry.fee) + "," + moneyText(sale.gain) + "\n";
  }
  return text;
}

// Same sales and columns as gainsCsv, but the gain is written with signedMoneyText. The seven
// alignment flags, headings and cells go by position, so a new column must be added to all three.
TextTable salesTable(const std::vector<Sale>& sales, int year) {
  TextTable table;
  table.rightAligned = {false, false, true, true, true, true, true};
  // Pushed even when no sale follows; runGains relies on this to tell an empty year by the row
  // count.
  table.rows.push_back(
      {{"Data"}, {"Kod"}, {"Liczba"}, {"Przychod"}, {"Koszt"}, {"Prowizja"}, {"Zysk"}});
  for (const Sale& sale : sales) {
    const JournalEntry& entry = *sale.entry;
    if (!inYear(entry, year)) continue;
    table.rows.push_back({{isoText(entry.date)},
                          {entry.shown},
                          {sharesText(entry.count)},
                          {moneyText(sale.proceeds)},
                          {moneyText(sale.cost)},
                          {moneyText(entry.fee)},
                          {signedMoneyText(sale.gain)}});
  }
  return table;
}

const char* const GAINS_NOTE =
    "\nFIFO, prowizje kupna i sprzedazy w kosztach, rok wedlug daty transakcji. To sprawdzenie,\n"
    "nie porada: rozstrzyga roczne zestawienie od maklera.\n";

}  // namespace

int runGains(const Arguments& arguments) {
  const bool yearTyped = arguments.has("--year");
  View view;
  // The database only tells the year when it is not typed, and the gains do not need it.
  const ViewNeeds needs{.database = yearTyped ? DatabaseUse::none : DatabaseUse::forYear,
                        .journal = JournalUse::required};
  if (!openView(arguments, needs, view)) return view.status;
  const Journal& journal = *view.journal;
  const Ledger& ledger = journal.ledger;
  // Must come after openView: an untyped year is worked out from the database and journal the view
  // has loaded. With --year typed, view.db is not read here.
  const int year = yearTyped ? arguments.number("--year") : reportedYear(view.db, journal);
  std::string text;
  if (arguments.choice("--format") == 1) {
    // The CSV carries the sales alone; the yearly amounts and the note go only into the text form.
    text = gainsCsv(ledger.sales, year);
  } else {
    text =
        stringFormat("Zyski zrealizowane w roku %d (dziennik %s)\n\n", year, journal.path.c_str());
    const TextTable sales = salesTable(ledger.sales, year);
    // One row is just the heading, so a table is drawn from two rows up.
    text += sales.rows.size() > 1 ? sales.render(false) : "Brak sprzedazy w tym roku.\n";
    // The yearly amounts are computed from all the ledger's sales, not from the table above, and
    // are printed even for a year without a sale.
    text += "\n" + yearGainsTable(yearGains(ledger.sales, year)).render(false) + GAINS_NOTE;
  }
  std::string problem;
  if (!writeOutput("", text, {}, problem)) return fail(problem);
  return STATUS_OK;
}
