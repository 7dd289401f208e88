#include "tools/moxdb/journal/journal_source.h"

#include "database/quote_database.h"
#include "platform/files.h"
#include "tools/moxdb/common/bounded_input.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/common/view.h"
#include "tools/moxdb/journal/holdings_value.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/lots.h"

namespace {

QuoteDatabase yearDatabase;  // too large for a stack

}  // namespace

bool readJournal(const std::string& path, Journal& journal, std::string& problem) {
  journal.path = path;
  std::vector<uint8_t> bytes;
  if (!readInputFile(path, INPUT_LIMIT, bytes, problem)) return false;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!parseJournal(text, path, journal.entries, problem)) return false;
  Ledger ledger;
  return applyAll(journal.entries, path, ledger, problem);
}

bool loadWithJournal(const Arguments& arguments, QuoteDatabase& db, Journal& journal,
                     std::string& problem) {
  const std::string path = arguments.text("--db");
  return loadQuotes(path, db, problem) &&
         readJournal(journalPath(arguments, path), journal, problem);
}

std::vector<PortfolioProblem> missingCompanies(const QuoteDatabase& db, const Journal& journal) {
  std::vector<PortfolioProblem> problems;
  std::vector<CompanyCode> named;
  const std::vector<CompanyCode> held = codesHeldInWindow(db, journal.entries);
  for (const JournalEntry& entry : journal.entries) {
    if (lastCompanyWithCode(db, entry.code.data()) >= 0) continue;
    bool inWindow = false;
    for (const CompanyCode& code : held) inWindow = inWindow || sameCode(code, entry.code);
    if (!inWindow) continue;
    bool seen = false;
    for (const CompanyCode& code : named) seen = seen || sameCode(code, entry.code);
    if (seen) continue;
    named.push_back(entry.code);
    problems.push_back(missingCompany(journal.path, entry.line, entry.shown));
  }
  return problems;
}

std::string amountsTooLarge(const Journal& journal) {
  return stringFormat("%s: kwoty nie mieszcza sie w zakresie liczb moxdb", journal.path.c_str());
}

int reportedYear(const std::string& databasePath, const Journal& journal) {
  std::string problem;
  if (fileExists(databasePath.c_str()) && loadQuotes(databasePath, yearDatabase, problem))
    for (int row = yearDatabase.sessionCount - 1; row >= 0; --row)
      if (auto date = labelDate(yearDatabase.sessionLabels[static_cast<size_t>(row)]))
        return static_cast<int>(date->year());
  if (journal.entries.empty()) return 0;
  return static_cast<int>(journal.entries.back().date.year());
}
