// moxdb gains: the year's realized gains from the journal, one line a sale, then the amounts
// the yearly tax return asks for and the earlier years' losses it may deduct.
#include "tools/moxdb/journal/gains.h"

#include <cstdio>
#include <string>

#include "tools/moxdb/commands/handlers.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/journal_source.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/journal/settlement.h"
#include "tools/moxdb/pictures/text_table.h"
#include "tools/moxdb/portfolio/money.h"
#include "tools/moxdb/view/view.h"

namespace {

// The year is chosen by settlement while the first column holds the entry's own date, so a sale
// dated 2024-12-30 that settles on 2025-01-02 is listed under 2025. The last column shows the
// settlement date that decided it.
std::string gainsCsv(const std::vector<Sale>& sales, int year) {
  std::string text = "date,code,count,proceeds,cost,fees,gain,settled\n";
  for (const Sale& sale : sales) {
    const JournalEntry& entry = *sale.entry;
    if (!settledInYear(sale, year)) continue;
    text += isoText(entry.date) + "," + csvField(entry.shown) + "," + sharesText(entry.count) +
            "," + moneyText(sale.proceeds) + "," + moneyText(sale.cost) + "," +
            moneyText(entry.fee) + "," + moneyText(sale.gain) + "," + isoText(settledOn(entry)) +
            "\n";
  }
  return text;
}

// With more than one account, each sale names its own.
TextTable salesTable(const Ledger& ledger, int year) {
  // Counted over the whole ledger, not the year: with two accounts the column appears even when
  // all of this year's sales come from one.
  const bool accounts = ledger.accounts.size() > 1;
  TextTable table;
  table.rightAligned = {false, false, false, true, true, true, true, true};
  std::vector<Cell> header{{"Data"},     {"Rozliczenie"}, {"Kod"},      {"Liczba"},
                           {"Przychod"}, {"Koszt"},       {"Prowizja"}, {"Zysk"}};
  if (accounts) {
    // Index 3 puts the account between Kod and Liczba. The header, the alignment flags and each
    // sale's row below must insert at the same index, or cells slip under the wrong heading.
    header.insert(header.begin() + 3, {"Rachunek"});
    table.rightAligned.insert(table.rightAligned.begin() + 3, false);
  }
  // The header is always row 0, so runGains takes more than one row to mean that the year has a
  // sale.
  table.rows.push_back(header);
  for (const Sale& sale : ledger.sales) {
    const JournalEntry& entry = *sale.entry;
    if (!settledInYear(sale, year)) continue;
    std::vector<Cell> row{
        {isoText(entry.date)},     {isoText(settledOn(entry))}, {entry.shown},
        {sharesText(entry.count)}, {moneyText(sale.proceeds)},  {moneyText(sale.cost)},
        {moneyText(entry.fee)},    {signedMoneyText(sale.gain)}};
    if (accounts) row.insert(row.begin() + 3, {shownField(entry.account)});
    table.rows.push_back(row);
  }
  return table;
}

// The losses of the five years before and what the largest deduction leaves.
std::string lossesText(const LossDeduction& deduction, int year) {
  if (deduction.losses.empty()) return "";
  // The range ends the year before the reported one: with LOSS_YEARS at 5, the year 2024 gives
  // 2019-2023.
  std::string text =
      stringFormat("\nStraty lat %d-%d z dziennika i najwyzsze odliczenie w roku %d:\n",
                   year - LOSS_YEARS, year - 1, year);
  text += lossTable(deduction).render(false);
  // Losses may exist with nothing deducted. Then this second table is left out, but the losses and
  // the closing warning are still printed.
  if (deduction.deducted > 0) {
    TextTable after;
    after.rightAligned = {false, true};
    after.rows.push_back({{"Odliczenie strat (najwyzej)"}, {moneyText(deduction.deducted)}});
    after.rows.push_back({{"Podstawa po odliczeniu"}, {moneyText(deduction.taxBase)}});
    after.rows.push_back({{"Podatek 19% po odliczeniu"}, {moneyText(deduction.tax)}});
    text += "\n" + after.render(false);
  }
  return text +
         "Najwyzej polowa straty w jednym roku; strate od 2019 mozna raz odliczyc do 5 000 000 "
         "zl.\n"
         "Ile z tych strat odliczyly juz zeznania za wczesniejsze lata, tego moxdb nie wie:\n"
         "odliczyc mozna tylko to, co z nich zostalo.\n";
}

const char* const GAINS_NOTE =
    "\nFIFO osobno na kazdym rachunku, prowizje kupna i sprzedazy w kosztach, rok wedlug daty\n"
    "rozliczenia. To sprawdzenie, nie porada: rozstrzyga roczne zestawienie od maklera (PIT-8C).\n";

}  // namespace

int runGains(const Arguments& arguments) {
  const bool yearTyped = arguments.has("--year");
  View view;
  // The database only tells the year when it is not typed, and the gains do not need it.
  const ViewNeeds needs{.database = yearTyped ? DatabaseUse::none : DatabaseUse::forYear,
                        .journal = JournalUse::required,
                        .journalMayStop = true};
  if (!openView(arguments, needs, view)) return view.status;
  const Journal& journal = *view.journal;
  const Ledger& ledger = journal.ledger;
  // reportedYear is called only for a year that was not typed, because only then does needs ask
  // for the database it reads.
  const int year = yearTyped ? arguments.number("--year") : reportedYear(view.db, journal);
  // A line that cannot be applied stops the figures from its date on; the years before stand.
  const std::string& stopped = journal.stopped;
  const bool whole = stopped.empty();
  // ledger.applied is used as the index of the first entry not applied, and is read only when the
  // journal stopped. If that entry is dated 2024-03-05, the years 2024 and later fail here with
  // nothing written, while 2023 goes on and is printed.
  if (!whole && static_cast<int>(journal.entries[ledger.applied].date.year()) <= year)
    return fail(stopped);
  std::string text;
  // The choice is compared by its position, so 1 must stay the CSV in the order in which the
  // command declares its formats.
  if (arguments.choice("--format") == 1) {
    text = gainsCsv(ledger.sales, year);
  } else {
    text = stringFormat("Zyski zrealizowane w roku %d (dziennik %s)\n", year, journal.path.c_str());
    // The empty journal is handled first because front() needs at least one entry.
    text += journal.entries.empty()
                ? "Dziennik jest pusty.\n\n"
                : stringFormat(
                      "Dziennik od %s; liczone sa tylko jego transakcje, w zl, na "
                      "gieldzie w Warszawie.\n\n",
                      isoText(journal.entries.front().date).c_str());
    const TextTable sales = salesTable(ledger, year);
    text += sales.rows.size() > 1 ? sales.render(false) : "Brak sprzedazy w tym roku.\n";
    // Both calls get the sales of all years and the year itself; the loss deduction looks back at
    // earlier years, so a list already cut to this year would not do.
    text += "\n" + yearGainsTable(yearGains(ledger.sales, year)).render(false);
    text += lossesText(lossDeduction(ledger.sales, year), year) + GAINS_NOTE;
  }
  std::string problem;
  if (!writeOutput("", text, {}, problem)) return fail(problem);
  // The figures of an earlier, complete year are written first, and the command still ends through
  // fail, so a caller learns that the journal stopped further on.
  if (!whole) return fail(stopped);
  return STATUS_OK;
}
