// moxdb journal: checks the journal and shows its holdings at the newest session; with
// --write-pfl it writes them as the program's portfolio file.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/quote_database.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "reports/holding_line.h"
#include "tools/moxdb/commands/handlers.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/database_change.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/gains.h"
#include "tools/moxdb/journal/holdings_table.h"
#include "tools/moxdb/journal/holdings_value.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/journal_source.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/journal/returns.h"
#include "tools/moxdb/journal/split_jumps.h"
#include "tools/moxdb/pictures/text_table.h"
#include "tools/moxdb/portfolio/holding_line.h"
#include "tools/moxdb/portfolio/money.h"
#include "tools/moxdb/view/view.h"

namespace {

// The holdings as the program's portfolio file: "CODE COUNT AVERAGE" a line, each read back by
// the program's own rules, so that a count the program would wrap is refused, not written.
bool portfolioText(const QuoteDatabase& db, const Journal& journal, const std::string& path,
                   std::string& text, std::string& problem) {
  for (const Position& position : journal.ledger.positions) {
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
    for (char& ch : code) ch = typedCodeChar(ch);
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
        holdingText(portfolioHolding(db, journal.entries, journal.ledger, position)->holding) +
        "\r\n";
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

// Written as every output is, refusing the database's files and the journal just read; the
// portfolio replaced stays as PORTFOLIO.OLD.
int writePortfolio(const Arguments& arguments, const QuoteDatabase& db, const Journal& journal,
                   bool laterLines) {
  const std::string databasePath = arguments.text("--db");
  const std::string path = portfolioPath(arguments, databasePath);
  std::string text, problem;
  if (!portfolioText(db, journal, path, text, problem)) return fail(problem);
  if (!lockFolderHolding(path, problem)) return fail(problem);
  ReadFiles read = userFiles(arguments, databasePath);
  // The user's portfolio and its backup are what this write replaces when it is the target.
  const std::string own = besideDatabase(databasePath, PORTFOLIO_FILE);
  if (leadsToFile(path.c_str(), own.c_str()))
    std::erase_if(read.others, [&](const ReadFiles::Other& other) {
      return other.path == own || other.path == changeOf(own).backup;
    });
  std::string backup;
  if (!writeFile(path, text, read, true, problem, &backup)) return fail(problem);
  std::printf("Zapisano %s z dziennika%s\n", path.c_str(),
              backup.empty() ? "" : stringFormat(" (poprzedni w %s)", backup.c_str()).c_str());
  if (laterLines) {
    const std::optional<Date> newest = newestSessionDate(db);
    std::printf(
        "Akcje po wszystkich wierszach dziennika, takze tych po ostatniej sesji bazy (%s)\n",
        newest ? isoText(*newest).c_str() : "-");
  }
  return STATUS_OK;
}

}  // namespace

int runJournal(const Arguments& arguments) {
  if (arguments.has("--import")) return runJournalImport(arguments);
  View view;
  if (!openView(arguments, {.journal = JournalUse::required}, view)) return view.status;
  const QuoteDatabase& db = view.db;
  const Journal& journal = *view.journal;
  const std::string late = lateLinesText(db, journal.entries, false);
  // What is held now, which the lines after the newest session are part of.
  if (arguments.has("--write-pfl")) return writePortfolio(arguments, db, journal, !late.empty());
  // The figures are at the newest session: the lines after it wait for its quotes.
  const Ledger& ledger = ledgerAtNewest(journal);
  const int status = printProblems(missingCompanies(db, journal));

  printJournalNotes(db, journal, {});
  const int year = reportedYear(db, journal);
  const std::optional<TextTable> table = journalHoldingsTable(db, journal.entries, ledger, year);
  if (!table) return fail(amountsTooLarge(journal));
  std::string text = stringFormat(
      "Dziennik %s: %s; posiadane akcje na sesji %s (baza "
      "%s), zyski i dywidendy roku %d\n\n",
      journal.path.c_str(),
      counted(static_cast<long long>(journal.entries.size()), "wiersz", "wiersze", "wierszy")
          .c_str(),
      db.sessionCount > 0 ? sessionText(db, db.sessionCount - 1).c_str() : "-",
      view.databasePath.c_str(), year);
  text += table->render(false) + accountsText(ledger) + deliveriesText(ledger);
  std::string problem;
  if (!writeOutput("", text, {}, problem)) return fail(problem);
  return status;
}
