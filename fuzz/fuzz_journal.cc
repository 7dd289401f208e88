// The journal reader and its replay on arbitrary bytes: a file is refused with a position, or
// its entries come in date and time order and replay into lots whose costs add up, sale by sale, to
// what was paid; the year's gains and the beancount text are then made without fault.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/moxdb/common/run_databases.h"
#include "tools/moxdb/journal/beancount_journal.h"
#include "tools/moxdb/journal/gains.h"
#include "tools/moxdb/journal/lots.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Every grosz a company's lots came with (its buys and receipts) is either still in its lots or
// taken by its sales and deliveries.
void checkCosts(const std::vector<JournalEntry>& entries, const Ledger& ledger) {
  for (const Position& position : ledger.positions) {
    Grosze paid = 0, kept = 0, taken = 0;
    for (const JournalEntry& entry : entries)
      if ((entry.kind == EntryKind::buy || entry.kind == EntryKind::receipt) &&
          sameCode(entry.code, position.code))
        paid += *amountGrosze(entry.count, entry.price) + entry.fee;
    for (const AccountLots& account : position.accounts)
      for (const Lot& lot : account.lots) {
        if (lot.count == 0 || lot.cost < 0) fail("a lot is empty or its cost negative");
        kept += lot.cost;
      }
    for (const std::vector<Sale>* outs : {&ledger.sales, &ledger.deliveries})
      for (const Sale& out : *outs)
        if (sameCode(out.entry->code, position.code)) taken += out.cost;
    if (paid != kept + taken) fail("the lots' costs do not add up to what was paid");
  }
  for (const Sale& sale : ledger.sales)
    if (sale.gain != sale.proceeds - sale.entry->fee - sale.cost) fail("a sale's gain is off");
  for (const Sale& delivery : ledger.deliveries)
    if (delivery.proceeds != 0 || delivery.gain != 0) fail("a delivery brings cash or a gain");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Journal journal;
  journal.path = "j.csv";
  std::string problem;
  if (!parseJournal(bytes, journal.path, journal.entries, problem)) {
    if (problem.rfind("j.csv:", 0) != 0) fail("a refusal does not name the file");
    return 0;
  }
  for (size_t i = 1; i < journal.entries.size(); ++i) {
    const JournalEntry &a = journal.entries[i - 1], &b = journal.entries[i];
    if (b.date < a.date || (a.date == b.date && b.secondOfDay < a.secondOfDay))
      fail("entries are not in date and time order");
  }
  // Replayed into the journal, as reading it does: the export books the accounts it names.
  Ledger& ledger = journal.ledger;
  if (!applyAll(journal.entries, journal.path, ledger, problem)) {
    if (problem.rfind("j.csv:", 0) != 0) fail("a refusal of the lots does not name the file");
    return 0;
  }
  checkCosts(journal.entries, ledger);
  for (const JournalEntry& entry : journal.entries)
    yearGains(ledger.sales, static_cast<int>(entry.date.year()));
  std::string text;
  // Against a database without companies: the journal's own codes are all there is to check.
  const std::vector<std::string> names;
  journalBeancount(journal, {runDatabase(DatabaseSlot::first), names}, text, problem);
  return 0;
}
