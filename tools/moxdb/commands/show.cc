// moxdb show: one line per company and one for WIG: the latest close, its changes, and the
// range over the stored window.

#include "tools/moxdb/commands/show.h"

#include <cstdio>
#include <functional>

#include "tools/moxdb/commands/handlers.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/portfolio/money.h"
#include "tools/moxdb/view/view.h"

namespace {

// The change from the close at `earlier` to `close`, in zl when `money` (with as many decimals
// as the prices show) or else in per cent, exact on the prices as shown; "-" without a close
// at `earlier`.
Cell changeCell(const std::function<float(int)>& value, int earlier, float close, bool money) {
  const auto from =
      earlier >= 0 && isPrice(value(earlier)) ? shownDecimal(value(earlier)) : std::nullopt;
  const auto to = shownDecimal(close);
  const auto change = from && to ? decimalDifference(*to, *from) : std::nullopt;
  if (!change) return {"-"};
  const int tone = toneOf(change->significand);
  return {money ? decimalText(*change, true) : percentText(*change, *from), tone};
}

// A company not quoted at the newest session shows its own latest close and that session's
// date, so a suspended share keeps its last price and says how old it is.
std::vector<Cell> seriesRow(const QuoteDatabase& db, const std::string& code,
                            const std::string& name, const std::function<float(int)>& value,
                            int sessions) {
  std::vector<Cell> row{{code}, {name}};
  int latest = db.sessionCount - 1;
  while (latest >= 0 && !isPrice(value(latest))) --latest;
  if (latest < 0) {
    for (int i = 0; i < 7; ++i) row.push_back({"-"});
    return row;
  }
  const float close = value(latest);
  row.push_back({sessionText(db, latest)});
  row.push_back({priceText(close)});
  row.push_back(changeCell(value, latest - 1, close, true));
  row.push_back(changeCell(value, latest - 1, close, false));
  row.push_back(sessions > 0 ? changeCell(value, latest - sessions, close, false) : Cell{"-"});

  float highest = value(latest);
  float lowest = highest;
  for (int r = 0; r < db.sessionCount; ++r) {
    const float v = value(r);
    if (!isPrice(v)) continue;
    if (v > highest) highest = v;
    if (v < lowest) lowest = v;
  }
  row.push_back({priceText(highest)});
  row.push_back({priceText(lowest)});
  return row;
}

// A company whose code a later one has too: the code names the later one in every view.
std::string shadowNotes(const QuoteDatabase& db) {
  std::string notes;
  for (int c = 0; c < db.companyCount; ++c) {
    const char* code = db.companyCodes[c].data();
    const int named = lastCompanyNamed(db, code, unpaddedLength(code, CODE_LENGTH));
    if (named == c) continue;
    notes += stringFormat(
        "Kod %s nazywa spolke %d; spolka %d o tym samym kodzie jest przeslonieta.\n",
        shownCode(db, c).c_str(), db.companies[named].companyNumber, db.companies[c].companyNumber);
  }
  return notes;
}

}  // namespace

TextTable showTable(const QuoteDatabase& db, int sessions) {
  // With fewer stored sessions the change reaches back as far as they do.
  if (sessions > db.sessionCount - 1) sessions = db.sessionCount - 1;
  TextTable table;
  table.rightAligned = {false, false, false, true, true, true, true, true, true};
  table.rows.push_back({{"Kod"},
                        {"Nazwa"},
                        {"Sesja"},
                        {"Kurs"},
                        {"Zmiana"},
                        {"Zm. %"},
                        // One session reaches back to none.
                        {sessions > 0 ? stringFormat("%d ses. %%", sessions) : "- ses. %"},
                        {"Maks."},
                        {"Min."}});
  table.rows.push_back(seriesRow(
      db, "WIG", "indeks", [&](int row) { return wigAt(db, row); }, sessions));
  for (int c = 0; c < db.companyCount; ++c)
    table.rows.push_back(seriesRow(
        db, shownCode(db, c), shownName(db, c), [&, c](int row) { return closeAt(db, c, row); },
        sessions));
  return table;
}

int runShow(const Arguments& arguments) {
  const int sessions = arguments.number("--sessions");
  View view;
  if (!openView(arguments, {.terminal = true}, view)) return view.status;
  const QuoteDatabase& db = view.db;
  if (db.sessionCount == 0) {
    std::printf("%s: brak sesji\n", view.databasePath.c_str());
    return STATUS_OK;
  }
  std::string text = showTable(db, sessions).render(view.terminal.colour) + shadowNotes(db);
  if (programImportLabel(db.sessionLabels[db.sessionCount - 1])) text += PROGRAM_PRICES_NOTE;
  std::string problem;
  if (!writeOutput("", text, view.read, problem)) return fail(problem);
  return STATUS_OK;
}
