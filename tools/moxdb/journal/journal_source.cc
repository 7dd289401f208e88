/*
 * Loads a journal file in three steps, reading, parsing and replaying, and answers questions about
 * the result against the quote database. A failure in the first two steps fails the read even with
 * `mayStop`; a replay alone may stop early and still count as read. Views take the figures at the
 * newest session through ledgerAtNewest, which hides whether a second ledger had to be kept.
 */
#include "tools/moxdb/journal/journal_source.h"

#include <unordered_set>

#include "database/quote_database.h"
#include "tools/moxdb/common/bounded_input.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/journal/holdings_value.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/lots.h"

namespace {

// The reason is in journal.stopped either way; without leave to stop it also becomes the caller's
// problem.
bool stopped(const Journal& journal, std::string& problem, bool mayStop) {
  if (mayStop) return true;
  problem = journal.stopped;
  return false;
}

}  // namespace

bool readJournal(const std::string& path, Journal& journal, std::string& problem, bool mayStop,
                 std::optional<Date> newest) {
  journal.path = path;
  std::vector<uint8_t> bytes;
  if (!readInputFile(path, INPUT_LIMIT, bytes, problem)) return false;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!parseJournal(text, path, journal.entries, problem)) return false;
  // One replay: stopped at the newest session for a copy, then on through the later lines.
  if (newest) {
    if (!applyThrough(journal.entries, path, *newest, journal.ledger, journal.stopped))
      return stopped(journal, problem, mayStop);
    // Without later lines the whole replay is the one at the newest session.
    if (journal.ledger.applied < journal.entries.size()) journal.atNewest = journal.ledger;
  }
  if (applyAll(journal.entries, path, journal.ledger, journal.stopped)) return true;
  return stopped(journal, problem, mayStop);
}

const Ledger& ledgerAtNewest(const Journal& journal) {
  return journal.atNewest ? *journal.atNewest : journal.ledger;
}

std::vector<PortfolioProblem> missingCompanies(const QuoteDatabase& db, const Journal& journal) {
  std::vector<PortfolioProblem> problems;
  // Folded, so that a journal of many codes stays linear.
  const auto folded = [](const CompanyCode& code) {
    std::string key(code.data(), CODE_LENGTH);
    for (char& ch : key) ch = upperLetter(ch);
    return key;
  };
  std::unordered_set<std::string> held, named;
  for (const CompanyCode& code : codesHeldInWindow(db, journal.entries)) held.insert(folded(code));
  for (const JournalEntry& entry : journal.entries) {
    if (lastCompanyWithCode(db, entry.code.data()) >= 0) continue;
    const std::string key = folded(entry.code);
    // A code outside `held` is passed over before `named` is touched. The insert fails for a code
    // already reported, so the earliest entry gives the line.
    if (held.count(key) == 0 || !named.insert(key).second) continue;
    problems.push_back(missingCompany(journal.path, entry.line, entry.shown));
  }
  return problems;
}

std::string amountsTooLarge(const Journal& journal) {
  return stringFormat("%s: kwoty nie mieszcza sie w zakresie liczb moxdb", journal.path.c_str());
}

int reportedYear(const QuoteDatabase& db, const Journal& journal) {
  // Rows are searched from the newest back, past labels that are no date. The result is 0 when
  // there is neither a dated session nor an entry.
  for (int row = db.sessionCount - 1; row >= 0; --row)
    if (auto date = labelDate(db.sessionLabels[static_cast<size_t>(row)]))
      return static_cast<int>(date->year());
  if (journal.entries.empty()) return 0;
  return static_cast<int>(journal.entries.back().date.year());
}
