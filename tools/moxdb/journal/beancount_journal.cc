#include "tools/moxdb/journal/beancount_journal.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/commodity_name.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/portfolio/money.h"

namespace {

// The default account's names; a named Rachunek gets its own pair under Assets:Maklerski.
const char* const SHARES = "Assets:Maklerski:Akcje";
const char* const CASH = "Assets:Maklerski:Gotowka";
const char* const FEES = "Expenses:Prowizje";
// The tax counts every fee in the cost (a buy's in its lot, a sale's in its gain), so each fee
// shown in FEES comes back from here and the books still balance.
const char* const FEES_IN_COST = "Equity:Prowizje:WKoszcie";
const char* const GAINS = "Income:Zyski:Gains";
const char* const DIVIDENDS = "Income:Zyski:Dywidendy";
// Shares received or delivered without a trade, at their cost: a transfer between two of the
// journal's accounts leaves it at zero.
const char* const TRANSFERS = "Equity:Przeniesienia";
const char* const OPENED[] = {FEES, FEES_IN_COST, GAINS, DIVIDENDS, TRANSFERS};

struct BookAccounts {
  std::string shares, cash;
};

// A Rachunek as an account name's component: its ASCII letters and digits, the rest as '-',
// starting with a capital; a number after it where two would meet.
std::string accountComponent(const std::string& account, std::unordered_set<std::string>& taken) {
  std::string component;
  for (char ch : account) {
    const bool plain =
        (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
    if (plain)
      component += ch;
    else if (!component.empty() && component.back() != '-')
      component += '-';
  }
  while (!component.empty() && component.back() == '-') component.pop_back();
  if (component.empty() || !((component[0] >= 'A' && component[0] <= 'Z') ||
                             (component[0] >= '0' && component[0] <= '9'))) {
    if (!component.empty() && component[0] >= 'a' && component[0] <= 'z')
      component[0] = static_cast<char>(component[0] - 'a' + 'A');
    else
      component = "R" + component;
  }
  std::string unique = component;
  for (int n = 2; !taken.insert(unique).second; ++n) unique = component + "-" + std::to_string(n);
  return unique;
}

std::string posting(const std::string& account, Grosze amount) {
  return stringFormat("  %s  %s PLN\n", account.c_str(), moneyText(amount).c_str());
}

// A lot as beancount names it: the buy's date and line.
std::string lotName(Date date, int line) {
  return stringFormat("%s, \"%d\"", isoText(date).c_str(), line);
}

std::string lotPosting(const BookAccounts& book, const std::string& commodity, const Lot& lot) {
  return stringFormat("  %s  %s %s {{%s PLN, %s}}\n", book.shares.c_str(),
                      sharesText(lot.count).c_str(), commodity.c_str(), moneyText(lot.cost).c_str(),
                      lotName(lot.date, lot.line).c_str());
}

// A lot taken out whole (at its cost), to be put back with what is left of it.
std::string lotRemoved(const BookAccounts& book, const std::string& commodity, uint64_t count,
                       Date date, int line, const std::string& price) {
  return stringFormat("  %s  -%s %s {%s}%s\n", book.shares.c_str(), sharesText(count).c_str(),
                      commodity.c_str(), lotName(date, line).c_str(), price.c_str());
}

std::string feePostings(Grosze fee) {
  return fee == 0 ? "" : posting(FEES, fee) + posting(FEES_IN_COST, -fee);
}

// The lots a sale or a delivery took, each out whole and what is left of the last put back:
// the lots before are not kept, as a copy for every sale would make the export quadratic.
std::string takenPostings(const BookAccounts& book, const std::string& commodity, const Sale& sale,
                          const AccountLots& after, const std::string& price) {
  std::string text;
  for (const LotTaken& taken : sale.taken) {
    const Lot* left = !after.lots.empty() && after.lots.front().line == taken.lotLine &&
                              &taken == &sale.taken.back()
                          ? &after.lots.front()
                          : nullptr;
    text += lotRemoved(book, commodity, taken.count + (left ? left->count : 0), taken.lotDate,
                       taken.lotLine, price);
    if (left) text += lotPosting(book, commodity, *left);
  }
  return text;
}

// One entry after it was applied; a split's `before` holds the company's lots as they were.
std::string transaction(const JournalEntry& entry, const std::string& commodity,
                        const std::vector<std::vector<Lot>>& before, const Ledger& ledger,
                        const std::unordered_map<std::string, BookAccounts>& books) {
  const std::string date = isoText(entry.date);
  const std::string price = decimalText(entry.price, false);
  const Position& position = *positionOf(ledger, entry.code);
  const AccountLots* after = accountLotsOf(ledger, entry.code, entry.account);
  const BookAccounts& book = books.at(entry.account);
  switch (entry.kind) {
    case EntryKind::buy:
    case EntryKind::receipt: {
      const bool buy = entry.kind == EntryKind::buy;
      std::string text =
          stringFormat("%s * \"%s %s %s po %s\"\n", date.c_str(), buy ? "kupno" : "przyjecie",
                       sharesText(entry.count).c_str(), commodity.c_str(), price.c_str());
      text += lotPosting(book, commodity, after->lots.back());
      return text + posting(buy ? book.cash : TRANSFERS, -after->lots.back().cost) +
             feePostings(entry.fee);
    }
    case EntryKind::sale: {
      const Sale& sale = ledger.sales.back();
      std::string text =
          stringFormat("%s * \"sprzedaz %s %s po %s\"\n", date.c_str(),
                       sharesText(entry.count).c_str(), commodity.c_str(), price.c_str());
      text += takenPostings(book, commodity, sale, *after, " @ " + price + " PLN");
      text += posting(book.cash, saleCash(entry)) + posting(GAINS, -sale.gain);
      return text + feePostings(entry.fee);
    }
    case EntryKind::delivery: {
      const Sale& delivery = ledger.deliveries.back();
      std::string text = stringFormat("%s * \"wydanie %s %s\"\n", date.c_str(),
                                      sharesText(entry.count).c_str(), commodity.c_str());
      text += takenPostings(book, commodity, delivery, *after, "");
      return text + posting(TRANSFERS, delivery.cost);
    }
    case EntryKind::split: {
      std::string text;
      for (size_t a = 0; a < position.accounts.size(); ++a) {
        const AccountLots& holder = position.accounts[a];
        for (size_t i = 0; i < before[a].size(); ++i)
          text += lotRemoved(books.at(holder.account), commodity, before[a][i].count,
                             before[a][i].date, before[a][i].line, "") +
                  lotPosting(books.at(holder.account), commodity, holder.lots[i]);
      }
      if (text.empty()) return "";
      return stringFormat("%s * \"podzial %s %ld/%ld\"\n", date.c_str(), commodity.c_str(),
                          entry.ratio.newShares, entry.ratio.oldShares) +
             text;
    }
    case EntryKind::dividend:
      return stringFormat("%s * \"dywidenda %s\"\n", date.c_str(), commodity.c_str()) +
             posting(book.cash, entry.amount) + posting(DIVIDENDS, -entry.amount);
  }
  return "";
}

// The commodity of each code of the journal, at the code's first entry.
struct JournalCommodity {
  const JournalEntry* first;
  std::string name;
};

// A code's commodity when it is no other code's, of the prices or of the journal: the two would
// be booked as one. False with `problem` set.
bool commodityOwned(const PriceCommodities& prices, std::vector<JournalCommodity>& seen,
                    const JournalEntry& entry, const std::string& commodity,
                    const std::string& path, std::string& problem) {
  for (const JournalCommodity& one : seen)
    if (sameCode(one.first->code, entry.code)) return true;
  std::optional<std::string> other;
  for (int c = 0; c < prices.db.companyCount && !other; ++c) {
    const auto index = static_cast<size_t>(c);
    if (index < prices.names.size() && prices.names[index] == commodity &&
        !sameCode(prices.db.companyCodes[index], entry.code))
      other = shownCode(prices.db, c);
  }
  for (const JournalCommodity& one : seen)
    if (!other && one.name == commodity) other = one.first->shown;
  if (other) {
    problem = stringFormat("%s:%d: kody %s i %s mialyby ten sam kod %s", path.c_str(), entry.line,
                           other->c_str(), entry.shown.c_str(), commodity.c_str());
    return false;
  }
  seen.push_back({&entry, commodity});
  return true;
}

}  // namespace

bool journalBeancount(const Journal& journal, const PriceCommodities& prices, std::string& text,
                      std::string& problem) {
  if (journal.entries.empty()) return true;
  const std::string opened = isoText(journal.entries.front().date);
  // Costs are whole grosze, but beancount divides a lot's total cost by its shares: a split of
  // a lot whose cost its new count does not divide is off by far less than half a grosz.
  text += "\n; " + journal.path +
          "\noption \"booking_method\" \"FIFO\"\n"
          "option \"inferred_tolerance_default\" \"PLN:0.005\"\n";
  // Every account the journal names, opened on its first day, in the order they appear: the
  // whole replay of the read has named them all.
  std::unordered_map<std::string, BookAccounts> books;
  std::unordered_set<std::string> taken;
  for (const std::string& account : journal.ledger.accounts) {
    BookAccounts book{SHARES, CASH};
    if (!account.empty()) {
      const std::string component = accountComponent(account, taken);
      book = {"Assets:Maklerski:" + component + ":Akcje",
              "Assets:Maklerski:" + component + ":Gotowka"};
      text += "; Rachunek " + shownField(account) + ": Assets:Maklerski:" + component + "\n";
    }
    text += opened + " open " + book.shares + "\n" + opened + " open " + book.cash + "\n";
    books.emplace(account, book);
  }
  for (const char* account : OPENED) text += opened + " open " + account + "\n";
  Ledger ledger;
  std::vector<JournalCommodity> seen;
  for (const JournalEntry& entry : journal.entries) {
    const std::optional<std::string> commodity =
        beancountCommodity(trimmedText(entry.code.data(), CODE_LENGTH));
    if (!commodity) {
      problem = stringFormat("%s:%d: kodu %s nie da sie zapisac jako nazwy towaru",
                             journal.path.c_str(), entry.line, entry.shown.c_str());
      return false;
    }
    if (!commodityOwned(prices, seen, entry, *commodity, journal.path, problem)) return false;
    std::vector<std::vector<Lot>> before;
    if (entry.kind == EntryKind::split)
      if (const Position* position = positionOf(ledger, entry.code))
        for (const AccountLots& holder : position->accounts)
          before.emplace_back(holder.lots.begin(), holder.lots.end());
    applyNext(journal.entries, journal.path, ledger, problem);
    const std::string one = transaction(entry, *commodity, before, ledger, books);
    if (!one.empty()) text += "\n" + one;
  }
  return true;
}

bool appendJournalBeancount(const std::string& path, const PriceCommodities& prices,
                            std::string& text, int& status, std::string& problem) {
  Journal journal;
  if (!readJournal(path, journal, problem)) return false;
  if (printProblems(missingCompanies(prices.db, journal)) != STATUS_OK) status = STATUS_FAILED;
  return journalBeancount(journal, prices, text, problem);
}
