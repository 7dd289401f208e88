// moxdb check: whether the program will load a database, and if not, why; then advice on a
// good one: sessions that name the same day, and with --jumps closes that look like a split.
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "database/format.h"
#include "database/quote_database.h"
#include "platform/files.h"
#include "tools/moxdb/commands/handlers.h"
#include "tools/moxdb/common/bounded_input.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/damage.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/run_databases.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/import/codes_and_labels.h"
#include "tools/moxdb/journal/split_jumps.h"
#include "tools/moxdb/view/view.h"

namespace {

QuoteDatabase& fileDatabase = runDatabase(DatabaseSlot::first);

// Nothing stops the same day's files being imported twice, each time as a new session.
void warnRepeatedDates(const QuoteDatabase& db) {
  std::map<std::chrono::sys_days, std::vector<int>> rowsByDay;
  for (int row = 0; row < db.sessionCount; ++row) {
    const std::optional<Date> date = labelDate(db.sessionLabels[static_cast<size_t>(row)]);
    if (date) rowsByDay[std::chrono::sys_days(*date)].push_back(row);
  }
  for (const auto& [day, rows] : rowsByDay) {
    if (rows.size() < 2) continue;
    std::string sessions;
    for (int row : rows)
      sessions += stringFormat("%s%d (%s)", sessions.empty() ? "" : ", ", sessionNumber(db, row),
                               escapedLabel(db.sessionLabels[static_cast<size_t>(row)]).c_str());
    const Date date{day};
    std::printf("uwaga: sesje %s to ten sam dzien %s\n", sessions.c_str(), isoText(date).c_str());
  }
}

// A close that moves by nearly one of these factors, up or down, is more likely a split than
// trade: daily moves on the exchange stay far inside a factor of two.
constexpr int SPLIT_FACTORS[] = {2, 3, 4, 5, 10};

// The factor k when `later` / `earlier` is within the tolerance of k or 1/k: k > 0 for a rise,
// -k for a fall; 0 otherwise.
int splitFactor(double earlier, double later) {
  const double rise = later / earlier;
  const double size = rise >= 1 ? rise : 1 / rise;
  for (int factor : SPLIT_FACTORS)
    if (std::fabs(size / factor - 1) <= JUMP_TOLERANCE) return rise >= 1 ? factor : -factor;
  return 0;
}

void listJumps(const QuoteDatabase& db) {
  int found = 0;
  for (int c = 0; c < db.companyCount; ++c) {
    const CompanyRecord& record = db.companies[static_cast<size_t>(c)];
    const auto& prices = db.priceTable[static_cast<size_t>(c)];
    int previous = -1;  // the last row with a price; rows without one (0) are passed over
    for (int row = record.firstSession - 1; row < record.firstSession - 1 + record.sessionSpan;
         ++row) {
      if (!isPrice(prices[static_cast<size_t>(row)])) continue;
      const double price = prices[static_cast<size_t>(row)];
      const int factor =
          previous < 0 ? 0 : splitFactor(prices[static_cast<size_t>(previous)], price);
      if (factor != 0) {
        const int session = sessionNumber(db, previous);
        std::printf(
            "skok: %s (%d): sesja %d (%s) %s -> sesja %d (%s) %s, czynnik %s%d"
            " (niezapisany split? moxdb split %d %d %s%d)\n",
            escapedCode(db, c).c_str(), FIRST_COMPANY_NUMBER + c, session,
            escapedLabel(db.sessionLabels[static_cast<size_t>(previous)]).c_str(),
            priceText(prices[static_cast<size_t>(previous)]).c_str(), sessionNumber(db, row),
            escapedLabel(db.sessionLabels[static_cast<size_t>(row)]).c_str(),
            priceText(prices[static_cast<size_t>(row)]).c_str(), factor < 0 ? "1/" : "",
            std::abs(factor), FIRST_COMPANY_NUMBER + c, session, factor > 0 ? "1/" : "",
            std::abs(factor));
        ++found;
      }
      previous = row;
    }
  }
  if (found == 0) std::printf("skoki cen: brak\n");
}

}  // namespace

int runCheck(const Arguments& arguments) {
  const std::string path = arguments.operand(0);
  std::string problem;

  std::vector<uint8_t> bytes;
  if (!readInputFile(path, INPUT_LIMIT, bytes, problem)) return fail(problem);
  // The program opens its database without following a link, so such a name is refused there.
  if (existsButIsNotRegular(path.c_str())) {
    std::printf("%s: program go nie wczyta: to dowiazanie, a nie zwykly plik\n", path.c_str());
    return STATUS_FAILED;
  }
  DatabaseCheck result = parseDatabase(bytes.data(), bytes.size(), fileDatabase);
  if (result.damage != DatabaseDamage::none) {
    std::printf("%s: uszkodzony: %s\n", path.c_str(),
                describeDamage(result, fileDatabase, bytes.size()).c_str());
    return STATUS_FAILED;
  }
  const QuoteDatabase& db = fileDatabase;
  std::printf("%s: poprawny: %s, %s", path.c_str(),
              counted(db.companyCount, "spolka", "spolki", "spolek").c_str(),
              counted(db.sessionCount, "sesja", "sesje", "sesji").c_str());
  if (db.sessionCount > 0)
    std::printf(" (numery %d..%d)", sessionNumber(db, 0), sessionNumber(db, db.sessionCount - 1));
  size_t extra = bytes.size() - result.used;
  if (extra > 0)
    std::printf(", %s za danymi (program je pomija)",
                counted(static_cast<long long>(extra), "bajt", "bajty", "bajtow").c_str());
  std::printf("\n");
  warnRepeatedDates(db);
  if (arguments.has("--jumps")) {
    listJumps(db);
    if (const auto journal = foundJournal(arguments, path)) checkJournalSplits(*journal, db);
  }
  return STATUS_OK;
}
