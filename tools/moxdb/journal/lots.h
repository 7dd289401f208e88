// The journal replayed: FIFO lots of each company in each account, the sales with the cost each
// took, the dividends. Holdings at a date are the lots after every entry dated on or before it.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/portfolio/money.h"

struct Lot {
  Date date;  // of the buy
  int line = 0;
  uint64_t count = 0;  // in today's units: every split since the buy applied
  Grosze cost = 0;     // what is left of count x price + fee
  // The lot as bought, which every sale's part is taken of: `bought` for `shares`, the shares
  // in today's units a fraction (the splits since multiply it), kept in lowest terms.
  Grosze bought = 0;
  uint64_t sharesNumerator = 1, sharesDenominator = 1;
};

// Lots oldest first, the used ones dropped from the front in constant time on average: a vector
// with a start, as a deque for each of a million companies would cost far more memory.
class LotQueue {
 public:
  using const_iterator = std::vector<Lot>::const_iterator;
  const_iterator begin() const { return lots_.begin() + static_cast<std::ptrdiff_t>(head_); }
  const_iterator end() const { return lots_.end(); }
  std::vector<Lot>::iterator begin() { return lots_.begin() + static_cast<std::ptrdiff_t>(head_); }
  std::vector<Lot>::iterator end() { return lots_.end(); }
  bool empty() const { return head_ == lots_.size(); }
  size_t size() const { return lots_.size() - head_; }
  const Lot& operator[](size_t i) const { return lots_[head_ + i]; }
  Lot& front() { return lots_[head_]; }
  const Lot& front() const { return lots_[head_]; }
  const Lot& back() const { return lots_.back(); }
  void push_back(const Lot& lot) { lots_.push_back(lot); }
  void pop_front() {
    if (++head_ * 2 > lots_.size()) {
      lots_.erase(lots_.begin(), lots_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
  }

 private:
  std::vector<Lot> lots_;
  size_t head_ = 0;
};

// One account's lots of a company: the tax takes them FIFO within the account alone.
struct AccountLots {
  std::string account;  // as the journal's Rachunek writes it; empty for the default account
  LotQueue lots;        // oldest first; a lot used up is removed
  uint64_t count = 0;   // the sums of the lots, kept as they change
  Grosze cost = 0;
};

// A company over every account: the views add the accounts up.
struct Position {
  CompanyCode code{};
  std::string shown;                  // as the first entry of the company writes it
  std::vector<AccountLots> accounts;  // in the order they first hold it
  uint64_t count() const;
  Grosze cost() const;
  int firstLine() const;  // the line of the oldest lot still held, 0 when none
};

// What one sale took from one lot: k shares of a lot bought as n (in today's units) for C take
// C x k / n rounded to the grosz; the shares that use it up take what is left of C.
struct LotTaken {
  Date lotDate;
  int lotLine = 0;     // the buy's line, which names the lot
  uint64_t count = 0;  // in the units of the sale's date
  Grosze cost = 0;
};

// A sale, or a delivery (wydanie), which takes its lots the same way with no proceeds.
struct Sale {
  const JournalEntry* entry = nullptr;
  Grosze proceeds = 0;  // count x price
  Grosze cost = 0;      // the cost taken from the lots
  Grosze gain = 0;      // proceeds - fee - cost
  std::vector<LotTaken> taken;
};

struct Ledger {
  std::vector<Position> positions;    // in the order the companies first appear
  std::vector<Sale> sales;            // in date order
  std::vector<Sale> deliveries;       // the wydanie lines, in date order
  std::vector<std::string> accounts;  // every account named so far, in order
  size_t applied = 0;                 // entries applied so far
  // Where each company (its folded code) and each of its accounts is, so that a journal of many
  // companies and accounts replays in time linear in its lines.
  std::unordered_map<std::string, size_t> companies;
  std::unordered_map<std::string, std::pair<size_t, size_t>> holders;
  std::unordered_set<std::string> accountNames;
};

// Applies the entries dated on or before `through` that are not applied yet. False with
// `problem` set ("FILE:LINE:COLUMN: what", in Polish) for a sale of more shares than are held
// or a split that would leave a fraction of a share.
bool applyThrough(const std::vector<JournalEntry>& entries, const std::string& name, Date through,
                  Ledger& ledger, std::string& problem);
// The next entry alone.
bool applyNext(const std::vector<JournalEntry>& entries, const std::string& name, Ledger& ledger,
               std::string& problem);
// All of them.
bool applyAll(const std::vector<JournalEntry>& entries, const std::string& name, Ledger& ledger,
              std::string& problem);

// The position of `code`, or nullptr; and the lots of `code` in `account`, or nullptr.
const Position* positionOf(const Ledger& ledger, const CompanyCode& code);
const AccountLots* accountLotsOf(const Ledger& ledger, const CompanyCode& code,
                                 const std::string& account);

// `cost` x `part` x `scale` / `whole`, rounded to the grosz half away from zero; the journal's
// limits keep each factor below 2^41, so the product fits in 128 bits.
Grosze shareOfCost(Grosze cost, uint64_t part, uint64_t whole, uint64_t scale = 1);
