// moxdb split: records a share split the menu cannot (3:2, reverse splits) by dividing a
// company's stored prices up to the last session before it, as the menu's split does.
#include "tools/moxdb/commands/split.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <vector>

#include "database/quote_database.h"
#include "reports/split_prices.h"
#include "tools/moxdb/commands/handlers.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/database_change.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/run_databases.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/import/codes_and_labels.h"
#include "tools/moxdb/journal/split_ratio.h"

namespace {

QuoteDatabase& splitDatabase = runDatabase(DatabaseSlot::first);

std::string ratioText(SplitRatio ratio) {
  if (ratio.oldShares == 1) return stringFormat("%ld", ratio.newShares);
  return stringFormat("%ld/%ld", ratio.newShares, ratio.oldShares);
}

std::string companyList(const QuoteDatabase& db) {
  std::string list;
  for (int c = 0; c < db.companyCount; ++c)
    list += stringFormat("%s%s (%d)", c > 0 ? ", " : "", escapedCode(db, c).c_str(),
                         FIRST_COMPANY_NUMBER + c);
  return list.empty() ? "baza nie ma spolek" : "spolki w bazie: " + list;
}

// The company's table index, or -1 with `problem` set. A code names the company it names in
// every view (an earlier one of the same code is reached by its number); a number 101.. names
// the company by its place in the table, as the menu's split does.
int findCompany(const QuoteDatabase& db, const std::string& typed, std::string& problem) {
  const int named = lastCompanyNamed(db, typed.data(), typed.size());
  if (named >= 0) return named;
  const std::optional<long> number = splitPart(typed);
  if (number && *number >= FIRST_COMPANY_NUMBER && *number < FIRST_COMPANY_NUMBER + db.companyCount)
    return static_cast<int>(*number - FIRST_COMPANY_NUMBER);
  problem = stringFormat("nie ma spolki %s; %s", typed.c_str(), companyList(db).c_str());
  return -1;
}

std::string sessionRange(const QuoteDatabase& db) {
  if (db.sessionCount == 0) return "baza nie ma sesji";
  return stringFormat("sesje w bazie: %d..%d", sessionNumber(db, 0),
                      sessionNumber(db, db.sessionCount - 1));
}

// A DATE of digits only names a session by its number; any other names a day.
bool namesSessionNumber(const std::string& typed) {
  return !typed.empty() &&
         std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// How many stored sessions, oldest first, end at the named one; 0 with `problem` set. DATE has
// passed splitOperandsFit.
int rowsThrough(const QuoteDatabase& db, const std::string& typed, std::string& problem) {
  if (namesSessionNumber(typed)) {
    // A number too large for an int names no session.
    unsigned session = 0;
    const auto read = std::from_chars(typed.data(), typed.data() + typed.size(), session);
    if (read.ec != std::errc() || session > INT_MAX) session = 0;
    const int rows = static_cast<int>(session) - db.droppedCount;
    if (rows >= 1 && rows <= db.sessionCount) return rows;
    problem = stringFormat("nie ma sesji numer %s; %s", typed.c_str(), sessionRange(db).c_str());
    return 0;
  }
  const Date date = textDate(typed).value();
  std::vector<int> rows;
  for (int row = 0; row < db.sessionCount; ++row)
    if (labelDate(db.sessionLabels[static_cast<size_t>(row)]) == date) rows.push_back(row + 1);
  if (rows.size() == 1) return rows[0];
  if (rows.empty()) {
    problem = stringFormat("zadna sesja nie ma daty %s; podaj numer sesji (%s)",
                           isoText(date).c_str(), sessionRange(db).c_str());
  } else {
    std::string numbers;
    for (int row : rows) numbers += stringFormat(" %d", sessionNumber(db, row - 1));
    problem = stringFormat("date %s maja sesje%s; podaj numer sesji", isoText(date).c_str(),
                           numbers.c_str());
  }
  return 0;
}

}  // namespace

bool splitOperandsFit(const std::vector<std::string>& operands, std::string& problem) {
  const std::string& sessionWord = operands[1];
  const std::string& ratioWord = operands[2];
  const std::optional<SplitRatio> ratio = parseSplitRatio(ratioWord);
  if (!ratio) {
    problem = stringFormat("zly stosunek \"%s\": liczba lub ulamek N/M, calkowite od 1 do %ld",
                           ratioWord.c_str(), MAX_SPLIT_PART);
    return false;
  }
  // Saving an unchanged database would only replace the backup, the undo of the last change.
  if (ratio->newShares == ratio->oldShares) {
    problem = stringFormat("stosunek %s nic nie zmienia", ratioWord.c_str());
    return false;
  }
  if (!namesSessionNumber(sessionWord) && !textDate(sessionWord)) {
    problem =
        stringFormat("\"%s\" nie jest ani data RRRR-MM-DD, ani numerem sesji", sessionWord.c_str());
    return false;
  }
  return true;
}

int runSplit(const Arguments& arguments) {
  std::string problem;
  const std::string& code = arguments.positional[0];
  const SplitRatio ratio = parseSplitRatio(arguments.positional[2]).value();

  DatabaseChange change = changeOf(arguments.text("--db"));
  QuoteDatabase& db = splitDatabase;
  if (!lockAndLoad(change, db, false, problem)) return fail(problem);
  const int company = findCompany(db, code, problem);
  if (company < 0) return fail(problem);
  const int rows = rowsThrough(db, arguments.positional[1], problem);
  if (rows == 0) return fail(problem);

  const std::string who =
      stringFormat("%s (%d)", escapedCode(db, company).c_str(), FIRST_COMPANY_NUMBER + company);
  const int lastSession = sessionNumber(db, rows - 1);
  const int divided = splitPrices(db, company, rows, ratio);
  if (divided == 0)
    return fail(stringFormat("spolka %s nie ma cen do sesji %d wlacznie; nic nie zmieniono",
                             who.c_str(), lastSession));

  if (!saveChange(change, db, problem)) return fail(problem);
  std::printf("Split %s: ceny %d sesji (numery %d..%d, do \"%s\") podzielone przez %s.\n",
              who.c_str(), divided, lastSession - divided + 1, lastSession,
              escapedLabel(db.sessionLabels[static_cast<size_t>(rows - 1)]).c_str(),
              ratioText(ratio).c_str());
  std::printf("Poprzednia baza: %s\n", change.backup.c_str());
  return STATUS_OK;
}
