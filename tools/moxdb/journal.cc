// moxdb journal: checks the journal and shows its holdings at the newest session; with
// --write-pfl it writes them as the program's portfolio file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/quote_database.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "reports/holding_line.h"
#include "tools/moxdb/commands.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/database_change.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/gains.h"
#include "tools/moxdb/journal/holdings_table.h"
#include "tools/moxdb/journal/holdings_value.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/journal_source.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/journal/split_jumps.h"
#include "tools/moxdb/pictures/text_table.h"
#include "tools/moxdb/portfolio/holding_line.h"
#include "tools/moxdb/portfolio/money.h"

namespace {

QuoteDatabase journalDatabase;  // too large for a stack

// The holdings as the program's portfolio file: "CODE COUNT AVERAGE" a line, each read back by
// the program's own rules, so that a count the program would wrap is refused, not written.
bool portfolioText(const QuoteDatabase& db, const Ledger& ledger, const std::string& path,
                   std::string& text, std::string& problem) {
  for (const Position& position : ledger.positions) {
    if (position.count() == 0) continue;
    // The program ends its valuation at a code the database lacks, valuing nothing.
    if (companyOf(db, position) < 0) {
      problem = stringFormat(
          "%s: spolki %s nie ma w bazie, program nie wyceni takiego portfela; "
          "nic nie zapisano",
          path.c_str(), position.shown.c_str());
      return false;
    }
    std::string code = trimmedText(position.code.data(), CODE_LENGTH);
    for (char& ch : code)
      if (ch == ' ') ch = '_';
    // The program stops reading its portfolio at a line that does not start with a letter, and
    // cuts a code at a byte other than a letter, a digit, '-' or '_'.
    CompanyCode cut{};
    const int codeLength = static_cast<int>(code.size());
    if (!startsHolding(code.data(), codeLength) ||
        cutHoldingCode(code.data(), codeLength, cut) != codeLength) {
      problem = stringFormat(
          "%s: kodu %s nie zapisze plik portfela programu (kod musi zaczynac sie od litery i "
          "miec tylko litery, cyfry, - i _); nic nie zapisano",
          path.c_str(), position.shown.c_str());
      return false;
    }
    const std::string line =
        code + " " + sharesText(position.count()) + " " + averageCostText(position) + "\r\n";
    const int length = static_cast<int>(line.size());
    const HoldingLine read = readHolding(line.data(), length);
    if (length >= LINE_BUFFER_SIZE || !startsHolding(line.data(), length) ||
        read.programCount < 0 || static_cast<uint64_t>(read.programCount) != position.count()) {
      problem = stringFormat(
          "%s: %s akcji spolki %s program nie odczyta (najwyzej 32767 w "
          "wierszu); nic nie zapisano",
          path.c_str(), sharesText(position.count()).c_str(), position.shown.c_str());
      return false;
    }
    text += line;
  }
  return true;
}

// With more than one account, what each holds of each company (the table above adds them up).
std::string accountsText(const Ledger& ledger) {
  if (ledger.accounts.size() < 2) return "";
  TextTable table;
  table.rightAligned = {false, false, true, true};
  table.rows.push_back({{"Rachunek"}, {"Kod"}, {"L. akcji"}, {"Koszt"}});
  std::unordered_map<std::string, size_t> order;
  for (const std::string& account : ledger.accounts) order.emplace(account, order.size());
  std::vector<std::pair<size_t, std::vector<Cell>>> rows;
  for (const Position& position : ledger.positions)
    for (const AccountLots& holder : position.accounts)
      if (holder.count > 0)
        rows.push_back({order.at(holder.account),
                        {{holder.account.empty() ? "(domyslny)" : shownField(holder.account)},
                         {position.shown},
                         {sharesText(holder.count)},
                         {moneyText(holder.cost)}}});
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& row : rows) table.rows.push_back(std::move(row.second));
  return "\nRachunki:\n" + table.render(false);
}

// Each wydanie with the cost its lots took, which a przyjecie on the receiving account carries
// (Cena 0 and that cost as Prowizja keep it to the grosz).
std::string deliveriesText(const Ledger& ledger) {
  if (ledger.deliveries.empty()) return "";
  TextTable table;
  table.rightAligned = {false, false, false, true, true, true};
  table.rows.push_back({{"Data"}, {"Rachunek"}, {"Kod"}, {"Liczba"}, {"Koszt"}, {"Koszt akcji"}});
  for (const Sale& delivery : ledger.deliveries) {
    const JournalEntry& entry = *delivery.entry;
    table.rows.push_back({{isoText(entry.date)},
                          {shownField(entry.account)},
                          {entry.shown},
                          {sharesText(entry.count)},
                          {moneyText(delivery.cost)},
                          {moneyText(shareOfCost(delivery.cost, 1, entry.count))}});
  }
  return "\nWydania i koszt ich akcji (do przyjecia na innym rachunku):\n" + table.render(false);
}

int writePortfolio(const QuoteDatabase& db, const Ledger& ledger, const std::string& path) {
  std::string text, problem;
  if (!portfolioText(db, ledger, path, text, problem)) return fail(problem);
  DatabaseChange change = changeOf(path);
  if (!lockFolderOf(path, problem)) return fail(problem);
  change.existed = fileExists(path.c_str());
  if (!saveChangedFile(change, std::vector<uint8_t>(text.begin(), text.end()), problem))
    return fail(problem);
  std::printf("Zapisano %s z dziennika%s\n", path.c_str(),
              fileExists(change.backup.c_str())
                  ? stringFormat(" (poprzedni w %s)", change.backup.c_str()).c_str()
                  : "");
  return STATUS_OK;
}

}  // namespace

int runJournal(const Arguments& arguments) {
  if (arguments.has("--import")) return runJournalImport(arguments);
  const std::string path = arguments.text("--db");
  Journal journal;
  std::string problem;
  QuoteDatabase& db = journalDatabase;
  if (!loadWithJournal(arguments, db, journal, problem)) return fail(problem);
  Ledger ledger;
  applyAll(journal.entries, journal.path, ledger, problem);
  if (arguments.has("--write-pfl")) return writePortfolio(db, ledger, arguments.operand(0));
  const int status = printProblems(missingCompanies(db, journal));

  for (const std::string& warning : splitJumpWarnings(db, journal))
    std::fprintf(stderr, "moxdb: uwaga: %s\n", warning.c_str());
  const int year = reportedYear(path, journal);
  const std::optional<TextTable> table = journalHoldingsTable(db, journal.entries, ledger, year);
  if (!table) return fail(amountsTooLarge(journal));
  std::string text = stringFormat(
      "Dziennik %s: %s; posiadane akcje na sesji %s (baza "
      "%s), zyski i dywidendy roku %d\n\n",
      journal.path.c_str(),
      counted(static_cast<long long>(journal.entries.size()), "wiersz", "wiersze", "wierszy")
          .c_str(),
      db.sessionCount > 0 ? sessionText(db, db.sessionCount - 1).c_str() : "-", path.c_str(), year);
  text += table->render(false) + accountsText(ledger) + deliveriesText(ledger);
  if (!writeOutput("", text, {}, problem)) return fail(problem);
  return status;
}
