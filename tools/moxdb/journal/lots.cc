#include "tools/moxdb/journal/lots.h"

#include "database/quote_database.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/portfolio/money.h"

namespace {

Position& positionFor(Ledger& ledger, const JournalEntry& entry) {
  for (Position& position : ledger.positions)
    if (sameCode(position.code, entry.code)) return position;
  ledger.positions.push_back({entry.code, entry.shown, {}});
  return ledger.positions.back();
}

bool refuse(const std::string& name, const JournalEntry& entry, const std::string& what,
            std::string& problem) {
  problem = stringFormat("%s:%d:%d: %s", name.c_str(), entry.line, entry.countColumn, what.c_str());
  return false;
}

bool applySale(const JournalEntry& entry, const std::string& name, Position& position,
               Ledger& ledger, std::string& problem) {
  const uint64_t held = position.count();
  if (entry.count > held)
    return refuse(name, entry,
                  stringFormat("sprzedaz %llu akcji %s, a w dniu %s jest ich %llu",
                               static_cast<unsigned long long>(entry.count), entry.shown.c_str(),
                               isoText(entry.date).c_str(), static_cast<unsigned long long>(held)),
                  problem);
  Sale sale;
  sale.entry = &entry;
  sale.proceeds = *amountGrosze(entry.count, entry.price);
  uint64_t left = entry.count;
  while (left > 0) {
    Lot& lot = position.lots.front();
    const uint64_t part = left < lot.count ? left : lot.count;
    // The last shares of a lot take what is left of its cost, so it is used up exactly.
    Grosze taken = lot.cost;
    if (part < lot.count) {
      taken = shareOfCost(lot.bought, part, lot.sharesNumerator, lot.sharesDenominator);
      if (taken > lot.cost) taken = lot.cost;  // cheap lots of many shares round up so far
    }
    sale.taken.push_back({lot.date, lot.line, part, taken});
    sale.cost += taken;
    lot.count -= part;
    lot.cost -= taken;
    left -= part;
    if (lot.count == 0) position.lots.erase(position.lots.begin());
  }
  sale.gain = saleCash(entry) - sale.cost;
  ledger.sales.push_back(sale);
  return true;
}

struct Fraction {
  unsigned __int128 numerator, denominator;
};

Fraction reduced(unsigned __int128 numerator, unsigned __int128 denominator) {
  unsigned __int128 a = numerator, b = denominator;
  while (b != 0) {
    const unsigned __int128 rest = a % b;
    a = b;
    b = rest;
  }
  return {numerator / a, denominator / a};
}

bool applySplit(const JournalEntry& entry, const std::string& name, Position& position,
                std::string& problem) {
  const auto newShares = static_cast<unsigned __int128>(entry.ratio.newShares);
  const auto oldShares = static_cast<unsigned __int128>(entry.ratio.oldShares);
  for (const Lot& lot : position.lots) {
    const unsigned __int128 scaled = lot.count * newShares;
    if (scaled % oldShares != 0)
      return refuse(
          name, entry,
          stringFormat("podzial %ld/%ld zostawilby ulamek akcji z %llu akcji kupionych "
                       "%s",
                       entry.ratio.newShares, entry.ratio.oldShares,
                       static_cast<unsigned long long>(lot.count), isoText(lot.date).c_str()),
          problem);
    const Fraction shares =
        reduced(lot.sharesNumerator * newShares, lot.sharesDenominator * oldShares);
    if (scaled / oldShares > MAX_JOURNAL_COUNT || shares.numerator > MAX_JOURNAL_COUNT ||
        shares.denominator > MAX_JOURNAL_COUNT)
      return refuse(name, entry, "po podziale liczba akcji nie miesci sie w zakresie", problem);
  }
  for (Lot& lot : position.lots) {
    lot.count = static_cast<uint64_t>(lot.count * newShares / oldShares);
    const Fraction shares =
        reduced(lot.sharesNumerator * newShares, lot.sharesDenominator * oldShares);
    lot.sharesNumerator = static_cast<uint64_t>(shares.numerator);
    lot.sharesDenominator = static_cast<uint64_t>(shares.denominator);
  }
  return true;
}

bool apply(const JournalEntry& entry, const std::string& name, Ledger& ledger,
           std::string& problem) {
  Position& position = positionFor(ledger, entry);
  switch (entry.kind) {
    case EntryKind::buy: {
      const Grosze cost = buyCash(entry);
      position.lots.push_back({entry.date, entry.line, entry.count, cost, cost, entry.count, 1});
      return true;
    }
    case EntryKind::sale:
      return applySale(entry, name, position, ledger, problem);
    case EntryKind::split:
      return applySplit(entry, name, position, problem);
    case EntryKind::dividend:
      return true;
  }
  return true;
}

}  // namespace

Grosze buyCash(const JournalEntry& entry) {
  return *amountGrosze(entry.count, entry.price) + entry.fee;
}

Grosze saleCash(const JournalEntry& entry) {
  return *amountGrosze(entry.count, entry.price) - entry.fee;
}

uint64_t Position::count() const {
  uint64_t total = 0;
  for (const Lot& lot : lots) total += lot.count;
  return total;
}

Grosze Position::cost() const {
  Grosze total = 0;
  for (const Lot& lot : lots) total += lot.cost;
  return total;
}

Grosze shareOfCost(Grosze cost, uint64_t part, uint64_t whole, uint64_t scale) {
  return static_cast<Grosze>(roundedQuotient(static_cast<__int128>(cost) * part * scale, whole));
}

bool applyThrough(const std::vector<JournalEntry>& entries, const std::string& name, Date through,
                  Ledger& ledger, std::string& problem) {
  for (; ledger.applied < entries.size(); ++ledger.applied) {
    const JournalEntry& entry = entries[ledger.applied];
    if (entry.date > through) break;
    if (!apply(entry, name, ledger, problem)) return false;
  }
  return true;
}

bool applyNext(const std::vector<JournalEntry>& entries, const std::string& name, Ledger& ledger,
               std::string& problem) {
  return apply(entries[ledger.applied++], name, ledger, problem);
}

bool applyAll(const std::vector<JournalEntry>& entries, const std::string& name, Ledger& ledger,
              std::string& problem) {
  return applyThrough(entries, name,
                      Date{std::chrono::year::max(), std::chrono::December, std::chrono::day{31}},
                      ledger, problem);
}

const Position* positionOf(const Ledger& ledger, const CompanyCode& code) {
  for (const Position& position : ledger.positions)
    if (sameCode(position.code, code)) return &position;
  return nullptr;
}
