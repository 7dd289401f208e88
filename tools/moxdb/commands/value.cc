// moxdb value: the portfolio file the program values, at the newest session, with changes in
// per cent, weights, and cost and gain where a purchase price is given.
#include "tools/moxdb/commands/value.h"

#include <cstdio>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/commands/handlers.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/portfolio/holding_line.h"
#include "tools/moxdb/portfolio/money.h"
#include "tools/moxdb/portfolio/portfolio.h"
#include "tools/moxdb/view/view.h"

namespace {

// A share of the whole, unsigned ("2.45"); "-" without a whole.
std::string weightText(Grosze part, Grosze whole) {
  // The per cent comes in hundredths, so a part of 245 in a whole of 10000 is written as 2.45.
  const auto percent = percentOf(part, whole);
  return percent ? hundredthsText(*percent, false) : "-";
}

// An amount and its per cent of `base`, signed and toned; dashes when there is none.
void changeCells(bool has, Grosze amount, Grosze base, std::vector<Cell>& row) {
  // Both branches push exactly two cells, so the cells after them stay under their headings.
  if (!has) {
    row.push_back({"-"});
    row.push_back({"-"});
    return;
  }
  // Both cells take their tone from the amount, so the two cannot disagree on the direction of the
  // change.
  row.push_back({signedMoneyText(amount), toneOf(amount)});
  row.push_back({percentText(amount, base), toneOf(amount)});
}

// The optional columns: cost and gain when some holding has a purchase price, remarks when
// some holding has no price or a count the program reads otherwise.
struct ValueColumns {
  // Set by a single purchase price; it adds four columns to the whole table.
  bool purchase = false;
  bool remark = false;
};

// The cast makes the comparison unsigned: a programCount of -1 becomes 18446744073709551615 and so
// differs from any ordinary count.
bool countDiffers(const HoldingLine& holding) {
  return static_cast<uint64_t>(holding.programCount) != holding.count;
}

// Valued at an earlier close than the newest session's.
bool stale(const QuoteDatabase& db, const ValuedHolding& v) {
  // Rows count from 0: with 250 sessions the newest row is 249, and a holding priced at row 248 is
  // stale. An unpriced holding is not stale, whatever its priceRow holds.
  return v.priced && v.priceRow != db.sessionCount - 1;
}

// Settles the optional columns once, before any row is built, because the heading, the holdings
// and the totals must agree on them. Relies on valuation.lines having one entry per holding, in
// the same order.
ValueColumns columnsOf(const QuoteDatabase& db, const std::vector<Holding>& holdings,
                       const Valuation& valuation) {
  ValueColumns columns;
  for (size_t i = 0; i < holdings.size(); ++i) {
    const ValuedHolding& v = valuation.lines[i];
    if (holdings[i].holding.purchase) columns.purchase = true;
    // These are the three cases for which remarkOf writes something; a new remark there needs its
    // condition here too, or the column may be left out.
    if (countDiffers(holdings[i].holding) || !v.priced || stale(db, v)) columns.remark = true;
  }
  return columns;
}

// An empty database gives -1 as the newest row, which must not reach sessionText.
std::string newestSessionText(const QuoteDatabase& db) {
  const int newest = db.sessionCount - 1;
  return newest >= 0 ? sessionText(db, newest) : "-";
}

// Fills table.rightAligned together with the headings, so that each column has its alignment:
// seven at first, eleven with purchases, twelve with remarks as well. The order here is the one in
// which holdingRow pushes its cells.
std::vector<Cell> headingRow(ValueColumns columns, TextTable& table) {
  table.rightAligned = {false, true, true, true, true, true, true};
  std::vector<Cell> heading{{"Spolka"}, {"L. akcji"}, {"Kurs"},    {"Wartosc"},
                            {"Zmiana"}, {"Zm. %"},    {"Udzial %"}};
  if (columns.purchase) {
    for (const char* title : {"Cena zak.", "Koszt", "Zysk", "Zysk %"}) {
      heading.push_back({title});
      table.rightAligned.push_back(true);
    }
  }
  if (columns.remark) {
    heading.push_back({"Uwagi"});
    table.rightAligned.push_back(false);
  }
  return heading;
}

// The first two remarks exclude each other, since stale needs a price; the count can join the one
// or stand alone, as in "brak kursu; program liczy 500".
std::string remarkOf(const QuoteDatabase& db, const HoldingLine& h, const ValuedHolding& v) {
  std::string remark;
  if (!v.priced) remark = "brak kursu";
  if (stale(db, v)) remark = "kurs z " + sessionMark(db, v.priceRow);
  if (countDiffers(h)) {
    if (!remark.empty()) remark += "; ";
    remark += stringFormat("program liczy %d", h.programCount);
  }
  return remark;
}

// Pushes a cell for each heading in every branch, blank or dashed where there is nothing to show;
// a cell left out would move the rest of the row under the wrong headings.
std::vector<Cell> holdingRow(const QuoteDatabase& db, const Holding& holding,
                             const ValuedHolding& v, const Worth& whole, ValueColumns columns) {
  const HoldingLine& h = holding.holding;
  std::vector<Cell> row{{shownCode(db, holding.company)},
                        {stringFormat("%llu", static_cast<unsigned long long>(h.count))}};
  if (v.priced) {
    row.push_back({decimalText(v.price, false)});
    row.push_back({moneyText(v.value)});
  } else {
    row.push_back({"-"});
    row.push_back({"-"});
  }
  // The change has a flag of its own, so a priced holding still shows dashes here when hasChange
  // is false.
  changeCells(v.hasChange, v.change, v.before, row);
  row.push_back({v.priced ? weightText(v.value, whole.value) : "-"});
  if (columns.purchase) {
    if (h.purchase) {
      row.push_back({decimalText(*h.purchase, false)});
      row.push_back({moneyText(v.cost)});
      // The gain needs a close, while the purchase price and the cost above are shown even without
      // one.
      changeCells(v.priced, v.gain, v.cost, row);
    } else {
      // Blank rather than dashed, as no purchase price was given; four cells keep the remark in
      // its column.
      for (int k = 0; k < 4; ++k) row.push_back({""});
    }
  }
  if (columns.remark) row.push_back({remarkOf(db, h, v)});
  return row;
}

// Without any holding that has a close at the session before there is no change to sum.
std::vector<Cell> totalRow(const Worth& sum, ValueColumns columns) {
  std::vector<Cell> total{{"Razem"}, {""}, {""}, {moneyText(sum.value)}};
  changeCells(sum.hasChange, sum.change, sum.before, total);
  // Fixed text and not the sum of the rows, whose rounding would show: three equal holdings have
  // 33.33 each, which adds up to 99.99.
  total.push_back({sum.value > 0 ? "100.00" : "-"});
  if (columns.purchase) {
    total.push_back({""});
    total.push_back({moneyText(sum.cost)});
    changeCells(true, sum.gain, sum.cost, total);
  }
  return total;
}

}  // namespace

// Keeps the order of the holdings and starts each message with the file and the holding's line in
// it, as in "portfel.txt:3:".
std::vector<PortfolioProblem> unpricedProblems(const std::string& portfolio,
                                               const QuoteDatabase& db,
                                               const std::vector<Holding>& holdings,
                                               const Valuation& valuation) {
  std::vector<PortfolioProblem> problems;
  for (size_t i = 0; i < holdings.size(); ++i) {
    if (valuation.lines[i].priced) continue;
    problems.push_back(
        {stringFormat("%s:%d: spolka %s nie ma kursu do sesji %s; pominieta w sumie",
                      portfolio.c_str(), holdings[i].line,
                      shownCode(db, holdings[i].company).c_str(), newestSessionText(db).c_str()),
         false});
  }
  return problems;
}

// Values the holdings again at the newest session, so a caller needs no Valuation of its own.
void printUnpriced(const std::string& portfolio, const QuoteDatabase& db,
                   const std::vector<Holding>& holdings) {
  // Amounts that do not fit are the view's own failure, said by it.
  const Valuation valuation = valueHoldings(holdings, db, db.sessionCount - 1);
  if (valuation.fits) printProblems(unpricedProblems(portfolio, db, holdings, valuation));
}

TextTable valueTable(const QuoteDatabase& db, const std::vector<Holding>& holdings,
                     const Valuation& valuation) {
  const ValueColumns columns = columnsOf(db, holdings, valuation);
  TextTable table;
  // headingRow also sets the alignment in `table`, so it has to be given this table and not a
  // copy.
  table.rows.push_back(headingRow(columns, table));
  for (size_t i = 0; i < holdings.size(); ++i)
    table.rows.push_back(holdingRow(db, holdings[i], valuation.lines[i], valuation.total, columns));
  table.rows.push_back(totalRow(valuation.total, columns));
  return table;
}

// Opens the view, values the holdings and prints the advice before the table. Each failure returns
// before any of the table is written.
int runValue(const Arguments& arguments) {
  View view;
  if (!openView(arguments, {.holdings = HoldingsSource::portfolio}, view)) return view.status;
  const QuoteDatabase& db = view.db;
  const int newest = db.sessionCount - 1;
  const Valuation valuation = valueHoldings(view.holdings, db, newest);
  // Checked before the amounts are used for the advice, the table or the totals.
  if (!valuation.fits) return holdingsTooLarge(view);
  printProblems(unpricedProblems(view.holdingsPath, db, view.holdings, valuation));

  std::string text = stringFormat("Portfel %s, sesja %s (baza %s)\n\n", view.holdingsPath.c_str(),
                                  newestSessionText(db).c_str(), view.databasePath.c_str());
  text += valueTable(db, view.holdings, valuation).render(false);
  // The test of `newest` comes first, because an empty database has no label to index.
  if (newest >= 0 && programImportLabel(db.sessionLabels[newest])) text += PROGRAM_VALUES_NOTE;
  std::string problem;
  if (!writeOutput("", text, view.read, problem)) return fail(problem);
  // Passes on the status openView left in the view instead of assuming success.
  return view.status;
}
