// moxdb journal: checks the journal and shows its holdings at the newest session; with
// --write-pfl it writes them as the program's portfolio file.
#include <cstdio>
#include <optional>
#include <string>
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

int writePortfolio(const QuoteDatabase& db, const Ledger& ledger, const std::string& path,
                   bool laterLines) {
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
  const std::string path = arguments.text("--db");
  Journal journal;
  std::string problem;
  QuoteDatabase& db = journalDatabase;
  if (!loadWithJournal(arguments, db, journal, problem)) return fail(problem);
  Ledger ledger;
  const std::string late = lateLinesText(db, journal.entries, false);
  if (arguments.has("--write-pfl")) {
    // What is held now, which the lines after the newest session are part of.
    applyAll(journal.entries, journal.path, ledger, problem);
    return writePortfolio(db, ledger, arguments.operand(0), !late.empty());
  }
  // The figures are at the newest session: the lines after it wait for its quotes.
  if (const std::optional<Date> newest = newestSessionDate(db))
    applyThrough(journal.entries, journal.path, *newest, ledger, problem);
  else
    applyAll(journal.entries, journal.path, ledger, problem);
  const int status = printProblems(missingCompanies(db, journal));

  printJournalNotes(db, journal, {});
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
  text += table->render(false);
  if (!writeOutput("", text, {}, problem)) return fail(problem);
  return status;
}
