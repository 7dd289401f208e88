// moxdb journal: checks the journal and shows its holdings at the newest session; with
// --write-pfl it writes them as the program's portfolio file.
#include <cstdio>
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
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/gains.h"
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

// A position's figures in the table, and their sums.
struct PositionLine {
  const Position* position = nullptr;
  PositionWorth worth;
  Grosze realized = 0;   // gains of this year's sales
  Grosze dividends = 0;  // received this year
};

std::vector<PositionLine> positionLines(const QuoteDatabase& db, const Journal& journal,
                                        const Ledger& ledger, int year, bool& fits) {
  std::vector<PositionLine> lines;
  for (const Position& position : ledger.positions) {
    PositionLine line{
        &position, positionWorth(db, journal.entries, ledger, position, db.sessionCount - 1, fits)};
    for (const Sale& sale : ledger.sales)
      if (inYear(*sale.entry, year) && sameCode(sale.entry->code, position.code))
        line.realized += sale.gain;
    for (const JournalEntry& entry : journal.entries)
      if (entry.kind == EntryKind::dividend && inYear(entry, year) &&
          sameCode(entry.code, position.code))
        line.dividends += entry.amount;
    if (position.count() > 0 || line.realized != 0 || line.dividends != 0) lines.push_back(line);
  }
  return lines;
}

// The average cost a share, to the grosz; "-" for none.
std::string averageText(const Position& position) {
  const uint64_t count = position.count();
  return count == 0 ? "-" : moneyText(shareOfCost(position.cost(), 1, count));
}

void addRow(TextTable& table, const QuoteDatabase& db, const PositionLine& line) {
  const Position& position = *line.position;
  std::vector<Cell> row{{position.shown},
                        {sharesText(position.count())},
                        {averageText(position)},
                        {moneyText(position.cost())}};
  if (line.worth.priced) {
    const Grosze gain = line.worth.value - position.cost();
    row.push_back({moneyText(line.worth.value)});
    row.push_back({signedMoneyText(gain), toneOf(gain)});
  } else {
    row.push_back({"-"});
    row.push_back({"-"});
  }
  row.push_back({signedMoneyText(line.realized), toneOf(line.realized)});
  row.push_back({moneyText(line.dividends)});
  const bool earlier = line.worth.priced && line.worth.close.row != db.sessionCount - 1;
  row.push_back({earlier ? "kurs z " + sessionText(db, line.worth.close.row)
                 : line.worth.priced || position.count() == 0 ? ""
                                                              : "brak kursu"});
  table.rows.push_back(row);
}

// The value in the total is the holdings' worth, summed with its bounds checked.
TextTable holdingsTable(const QuoteDatabase& db, const std::vector<PositionLine>& lines,
                        Grosze value) {
  TextTable table;
  table.rightAligned = {false, true, true, true, true, true, true, true, false};
  table.rows.push_back({{"Kod"},
                        {"L. akcji"},
                        {"Sr. koszt"},
                        {"Koszt"},
                        {"Wartosc"},
                        {"Zysk niezr."},
                        {"Zysk zreal."},
                        {"Dywidendy"},
                        {"Uwagi"}});
  Grosze cost = 0, pricedCost = 0, realized = 0, dividends = 0;
  for (const PositionLine& line : lines) {
    addRow(table, db, line);
    cost += line.position->cost();
    if (line.worth.priced) pricedCost += line.position->cost();
    realized += line.realized;
    dividends += line.dividends;
  }
  const Grosze unrealized = value - pricedCost;
  table.rows.push_back({{"Razem"},
                        {""},
                        {""},
                        {moneyText(cost)},
                        {moneyText(value)},
                        {signedMoneyText(unrealized), toneOf(unrealized)},
                        {signedMoneyText(realized), toneOf(realized)},
                        {moneyText(dividends)}});
  return table;
}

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
        code + " " + sharesText(position.count()) + " " + averageText(position) + "\r\n";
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
  const std::string path = arguments.text("--db");
  Journal journal;
  std::string problem;
  QuoteDatabase& db = journalDatabase;
  if (!loadWithJournal(arguments, db, journal, problem)) return fail(problem);
  Ledger ledger;
  applyAll(journal.entries, journal.path, ledger, problem);
  if (arguments.has("--write-pfl")) return writePortfolio(db, ledger, arguments.operand(0));

  for (const std::string& warning : splitJumpWarnings(db, journal))
    std::fprintf(stderr, "moxdb: uwaga: %s\n", warning.c_str());
  const int year = reportedYear(path, journal);
  bool fits = true;
  const std::vector<PositionLine> lines = positionLines(db, journal, ledger, year, fits);
  const HoldingsWorth whole = holdingsWorth(db, journal.entries, ledger, db.sessionCount - 1);
  if (!fits || !whole.fits) return fail(amountsTooLarge(journal));
  std::string text = stringFormat(
      "Dziennik %s: %zu wierszy; posiadane akcje na sesji %s (baza "
      "%s), zyski i dywidendy roku %d\n\n",
      journal.path.c_str(), journal.entries.size(),
      db.sessionCount > 0 ? sessionText(db, db.sessionCount - 1).c_str() : "-", path.c_str(), year);
  text += holdingsTable(db, lines, whole.value).render(false);
  if (!writeOutput("", text, {}, problem)) return fail(problem);
  return STATUS_OK;
}
