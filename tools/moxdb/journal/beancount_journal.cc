#include "tools/moxdb/journal/beancount_journal.h"

#include "database/quote_database.h"
#include "platform/files.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/commodity_name.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/common/view.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/portfolio/money.h"

namespace {

const char* const SHARES = "Assets:Maklerski:Akcje";
const char* const CASH = "Assets:Maklerski:Gotowka";
const char* const FEES = "Expenses:Prowizje";
// The tax counts every fee in the cost (a buy's in its lot, a sale's in its gain), so each fee
// shown in FEES comes back from here and the books still balance.
const char* const FEES_IN_COST = "Equity:Prowizje:WKoszcie";
const char* const GAINS = "Income:Zyski:Gains";
const char* const DIVIDENDS = "Income:Zyski:Dywidendy";
const char* const OPENED[] = {SHARES, CASH, FEES, FEES_IN_COST, GAINS, DIVIDENDS};

std::string posting(const char* account, Grosze amount) {
  return stringFormat("  %s  %s PLN\n", account, moneyText(amount).c_str());
}

// A lot as beancount names it: the buy's date and line.
std::string lotName(const Lot& lot) {
  return stringFormat("%s, \"%d\"", isoText(lot.date).c_str(), lot.line);
}

std::string lotPosting(const std::string& commodity, const Lot& lot) {
  return stringFormat("  %s  %s %s {{%s PLN, %s}}\n", SHARES, sharesText(lot.count).c_str(),
                      commodity.c_str(), moneyText(lot.cost).c_str(), lotName(lot).c_str());
}

// A lot taken out whole (at its cost), to be put back with what is left of it.
std::string lotRemoved(const std::string& commodity, const Lot& lot, const std::string& price) {
  return stringFormat("  %s  -%s %s {%s}%s\n", SHARES, sharesText(lot.count).c_str(),
                      commodity.c_str(), lotName(lot).c_str(), price.c_str());
}

std::string feePostings(Grosze fee) {
  return fee == 0 ? "" : posting(FEES, fee) + posting(FEES_IN_COST, -fee);
}

const Lot* lotOfLine(const std::vector<Lot>& lots, int line) {
  for (const Lot& lot : lots)
    if (lot.line == line) return &lot;
  return nullptr;
}

// One entry after it was applied: `before` holds its company's lots as they were.
std::string transaction(const JournalEntry& entry, const std::string& commodity,
                        const std::vector<Lot>& before, const Position& after,
                        const Ledger& ledger) {
  const std::string date = isoText(entry.date);
  const std::string price = decimalText(entry.price, false);
  switch (entry.kind) {
    case EntryKind::buy: {
      std::string text =
          stringFormat("%s * \"kupno %s %s po %s\"\n", date.c_str(),
                       sharesText(entry.count).c_str(), commodity.c_str(), price.c_str());
      text += lotPosting(commodity, after.lots.back());
      return text + posting(CASH, -after.lots.back().cost) + feePostings(entry.fee);
    }
    case EntryKind::sale: {
      const Sale& sale = ledger.sales.back();
      std::string text =
          stringFormat("%s * \"sprzedaz %s %s po %s\"\n", date.c_str(),
                       sharesText(entry.count).c_str(), commodity.c_str(), price.c_str());
      for (const LotTaken& taken : sale.taken) {
        text += lotRemoved(commodity, *lotOfLine(before, taken.lotLine), " @ " + price + " PLN");
        if (const Lot* left = lotOfLine(after.lots, taken.lotLine))
          text += lotPosting(commodity, *left);
      }
      text += posting(CASH, sale.proceeds - entry.fee) + posting(GAINS, -sale.gain);
      return text + feePostings(entry.fee);
    }
    case EntryKind::split: {
      if (before.empty()) return "";
      std::string text =
          stringFormat("%s * \"podzial %s %ld/%ld\"\n", date.c_str(), commodity.c_str(),
                       entry.ratio.newShares, entry.ratio.oldShares);
      for (size_t i = 0; i < before.size(); ++i)
        text += lotRemoved(commodity, before[i], "") + lotPosting(commodity, after.lots[i]);
      return text;
    }
    case EntryKind::dividend:
      return stringFormat("%s * \"dywidenda %s\"\n", date.c_str(), commodity.c_str()) +
             posting(CASH, entry.amount) + posting(DIVIDENDS, -entry.amount);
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
  text += "\n; " + journal.path + "\noption \"booking_method\" \"FIFO\"\n";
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
    const Position* position = positionOf(ledger, entry.code);
    const std::vector<Lot> before = position ? position->lots : std::vector<Lot>{};
    applyNext(journal.entries, journal.path, ledger, problem);
    const std::string one =
        transaction(entry, *commodity, before, *positionOf(ledger, entry.code), ledger);
    if (!one.empty()) text += "\n" + one;
  }
  return true;
}

bool appendJournalBeancount(const Arguments& arguments, const PriceCommodities& prices,
                            const std::string& databasePath, std::string& text, int& status,
                            std::string& problem) {
  const std::string path = journalPath(arguments, databasePath);
  // Without a journal of its own beside the database, the export is the prices alone.
  if (!arguments.has("--journal") && !fileExists(path.c_str())) return true;
  Journal journal;
  if (!readJournal(path, journal, problem)) return false;
  if (printProblems(missingCompanies(prices.db, journal)) != STATUS_OK) status = STATUS_FAILED;
  return journalBeancount(journal, prices, text, problem);
}
