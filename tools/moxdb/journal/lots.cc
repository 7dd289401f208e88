/*
 * Replays journal entries one by one into a ledger of the lots still open in each company and
 * account. applyThrough, applyNext and applyAll feed entries to apply, which finds the position
 * and then adds a lot, takes from the oldest ones or rescales them for a split. ledger.applied
 * marks the next entry, so a replay can be carried on later with the same entries, which must be
 * in date order. The maps keep indices rather than pointers, so a ledger can be copied and its
 * vectors can grow.
 */
#include "tools/moxdb/journal/lots.h"

#include "database/quote_database.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/portfolio/money.h"

namespace {

// The code as the companies' index keys it: folded as sameCode compares.
std::string codeKey(const CompanyCode& code) {
  std::string key(code.data(), CODE_LENGTH);
  for (char& ch : key) ch = upperLetter(ch);
  return key;
}

// The code part has a fixed length, so two different pairs cannot give the same key, whatever the
// account contains.
std::string holderKey(const CompanyCode& code, const std::string& account) {
  return codeKey(code) + '\n' + account;
}

// The map gets the index the new position is about to have, so the push_back must follow at once.
// The reference holds until another company is added.
Position& positionFor(Ledger& ledger, const JournalEntry& entry) {
  const auto [place, added] =
      ledger.companies.try_emplace(codeKey(entry.code), ledger.positions.size());
  if (added) ledger.positions.push_back({entry.code, entry.shown, {}});
  return ledger.positions[place->second];
}

AccountLots& lotsFor(Ledger& ledger, Position& position, const JournalEntry& entry) {
  // The index comes from the address, so `position` must be an element of ledger.positions, not a
  // copy.
  const size_t company = static_cast<size_t>(&position - ledger.positions.data());
  const auto [place, added] = ledger.holders.try_emplace(holderKey(entry.code, entry.account),
                                                         company, position.accounts.size());
  if (added) position.accounts.push_back({entry.account, {}, 0, 0});
  return position.accounts[place->second.second];
}

bool refuse(const std::string& name, const JournalEntry& entry, const std::string& what,
            std::string& problem) {
  problem = stringFormat("%s:%d:%d: %s", name.c_str(), entry.line, entry.countColumn, what.c_str());
  return false;
}

std::string inAccount(const std::string& account) {
  return account.empty() ? "" : " na rachunku " + account;
}

// A sale or a delivery: the account's oldest lots first.
bool takeLots(const JournalEntry& entry, const std::string& name, AccountLots& holder,
              std::vector<Sale>& into, std::string& problem) {
  if (entry.count > holder.count)
    return refuse(
        name, entry,
        stringFormat("%s %llu akcji %s, a w dniu %s jest ich %llu%s",
                     entry.kind == EntryKind::sale ? "sprzedaz" : "wydanie",
                     static_cast<unsigned long long>(entry.count), entry.shown.c_str(),
                     isoText(entry.date).c_str(), static_cast<unsigned long long>(holder.count),
                     inAccount(holder.account).c_str()),
        problem);
  Sale sale;
  sale.entry = &entry;
  if (entry.kind == EntryKind::sale) sale.proceeds = *amountGrosze(entry.count, entry.price);
  // holder.count is the sum of its lots, so after the check above the queue cannot run out before
  // `left` reaches 0.
  uint64_t left = entry.count;
  while (left > 0) {
    Lot& lot = holder.lots.front();
    const uint64_t part = left < lot.count ? left : lot.count;
    // The last shares of a lot take what is left of its cost, so it is used up exactly.
    Grosze taken = lot.cost;
    if (part < lot.count) {
      // The part is reckoned from the whole purchase, not from what is left, so roundings do not
      // build on each other. Take 10 shares bought for 1000: one sold takes 100; after a 1/3 split
      // the other 9 are 3, the lot as bought is 10/3 shares, and one of them takes 1000 x 1 x 3 /
      // 10 = 300.
      taken = shareOfCost(lot.bought, part, lot.sharesNumerator, lot.sharesDenominator);
      // Four shares bought for 2 grosze and sold singly: 0.5 rounds up to 1 twice, so the third
      // sale is cut to 0.
      if (taken > lot.cost) taken = lot.cost;  // cheap lots of many shares round up so far
    }
    sale.taken.push_back({lot.date, lot.line, part, taken});
    sale.cost += taken;
    lot.count -= part;
    lot.cost -= taken;
    holder.count -= part;
    holder.cost -= taken;
    left -= part;
    if (lot.count == 0) holder.lots.pop_front();
  }
  if (entry.kind == EntryKind::sale) sale.gain = saleCash(entry) - sale.cost;
  into.push_back(sale);
  return true;
}

struct Fraction {
  unsigned __int128 numerator, denominator;
};

// Euclid's algorithm: `a` ends as the greatest common divisor, so the two may not both be zero.
// 30/12 gives 5/2.
Fraction reduced(unsigned __int128 numerator, unsigned __int128 denominator) {
  unsigned __int128 a = numerator, b = denominator;
  while (b != 0) {
    const unsigned __int128 rest = a % b;
    a = b;
    b = rest;
  }
  return {numerator / a, denominator / a};
}

// A split is the company's, in every account.
bool applySplit(const JournalEntry& entry, const std::string& name, Position& position,
                std::string& problem) {
  const auto newShares = static_cast<unsigned __int128>(entry.ratio.newShares);
  const auto oldShares = static_cast<unsigned __int128>(entry.ratio.oldShares);
  // Every lot is checked before the second pass changes one, so a refused split leaves the lots as
  // they were. 5 shares at 3/2 would give 7.5 and are refused.
  for (const AccountLots& holder : position.accounts)
    for (const Lot& lot : holder.lots) {
      const unsigned __int128 scaled = lot.count * newShares;
      if (scaled % oldShares != 0)
        return refuse(
            name, entry,
            stringFormat("podzial %ld/%ld zostawilby ulamek akcji z %llu akcji kupionych "
                         "%s",
                         entry.ratio.newShares, entry.ratio.oldShares,
                         static_cast<unsigned long long>(lot.count), isoText(lot.date).c_str()),
            problem);
      // The lot as bought need not be a whole number of new shares, as part of it may be sold
      // already, but both terms must stay in range for the product in shareOfCost.
      const Fraction shares =
          reduced(lot.sharesNumerator * newShares, lot.sharesDenominator * oldShares);
      if (scaled / oldShares > MAX_JOURNAL_COUNT || shares.numerator > MAX_JOURNAL_COUNT ||
          shares.denominator > MAX_JOURNAL_COUNT)
        return refuse(name, entry, "po podziale liczba akcji nie miesci sie w zakresie", problem);
    }
  for (AccountLots& holder : position.accounts) {
    holder.count = 0;
    for (Lot& lot : holder.lots) {
      lot.count = static_cast<uint64_t>(lot.count * newShares / oldShares);
      const Fraction shares =
          reduced(lot.sharesNumerator * newShares, lot.sharesDenominator * oldShares);
      lot.sharesNumerator = static_cast<uint64_t>(shares.numerator);
      lot.sharesDenominator = static_cast<uint64_t>(shares.denominator);
      holder.count += lot.count;
    }
  }
  return true;
}

bool apply(const JournalEntry& entry, const std::string& name, Ledger& ledger,
           std::string& problem) {
  // Every line names its account, a dividend's too, whose cash the export books there.
  if (ledger.accountNames.insert(entry.account).second) ledger.accounts.push_back(entry.account);
  // Splits and dividends make a position too, so one in the ledger need not have held shares. The
  // reference stays good through lotsFor, which adds accounts and not positions.
  Position& position = positionFor(ledger, entry);
  switch (entry.kind) {
    case EntryKind::buy:
    case EntryKind::receipt: {
      AccountLots& holder = lotsFor(ledger, position, entry);
      const Grosze cost = buyCash(entry);
      // The cost is stored twice: `cost` shrinks as shares are taken, `bought` stays. The shares
      // as bought start as count / 1.
      holder.lots.push_back({entry.date, entry.line, entry.count, cost, cost, entry.count, 1});
      holder.count += entry.count;
      holder.cost += cost;
      return true;
    }
    case EntryKind::sale:
      return takeLots(entry, name, lotsFor(ledger, position, entry), ledger.sales, problem);
    case EntryKind::delivery:
      return takeLots(entry, name, lotsFor(ledger, position, entry), ledger.deliveries, problem);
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
  for (const AccountLots& holder : accounts) total += holder.count;
  return total;
}

Grosze Position::cost() const {
  Grosze total = 0;
  for (const AccountLots& holder : accounts) total += holder.cost;
  return total;
}

// Compares the front lot of each account, its oldest, and keeps the smallest line; 0 also marks
// that none is found yet.
int Position::firstLine() const {
  int first = 0;
  for (const AccountLots& holder : accounts)
    if (!holder.lots.empty() && (first == 0 || holder.lots.front().line < first))
      first = holder.lots.front().line;
  return first;
}

Grosze shareOfCost(Grosze cost, uint64_t part, uint64_t whole, uint64_t scale) {
  return static_cast<Grosze>(roundedQuotient(static_cast<__int128>(cost) * part * scale, whole));
}

bool applyThrough(const std::vector<JournalEntry>& entries, const std::string& name, Date through,
                  Ledger& ledger, std::string& problem) {
  for (; ledger.applied < entries.size(); ++ledger.applied) {
    const JournalEntry& entry = entries[ledger.applied];
    // Stopping at the first later date relies on the date order. `applied` moves on after success,
    // so on failure it still names the refused entry.
    if (entry.date > through) break;
    if (!apply(entry, name, ledger, problem)) return false;
  }
  return true;
}

bool applyNext(const std::vector<JournalEntry>& entries, const std::string& name, Ledger& ledger,
               std::string& problem) {
  // Needs an entry left to apply. Unlike applyThrough, it counts the entry even when it is
  // refused.
  return apply(entries[ledger.applied++], name, ledger, problem);
}

bool applyAll(const std::vector<JournalEntry>& entries, const std::string& name, Ledger& ledger,
              std::string& problem) {
  return applyThrough(entries, name,
                      Date{std::chrono::year::max(), std::chrono::December, std::chrono::day{31}},
                      ledger, problem);
}

const Position* positionOf(const Ledger& ledger, const CompanyCode& code) {
  // A company sold out keeps its position, so the one found may hold no shares. The pointer is
  // good until a company is added.
  const auto found = ledger.companies.find(codeKey(code));
  return found == ledger.companies.end() ? nullptr : &ledger.positions[found->second];
}

const AccountLots* accountLotsOf(const Ledger& ledger, const CompanyCode& code,
                                 const std::string& account) {
  const auto found = ledger.holders.find(holderKey(code, account));
  if (found == ledger.holders.end()) return nullptr;
  return &ledger.positions[found->second.first].accounts[found->second.second];
}
