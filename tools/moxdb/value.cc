// moxdb value: the portfolio file the program values, at the newest session, with changes in
// per cent, weights, and cost and gain where a purchase price is given.
#include "tools/moxdb/value.h"

#include <cstdio>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/money.h"
#include "tools/moxdb/moxdb.h"
#include "tools/moxdb/output_file.h"
#include "tools/moxdb/portfolio.h"
#include "tools/moxdb/stored_quotes.h"

namespace {

QuoteDatabase valueDatabase;  // some 190 KB, too much for a stack

// A share of the whole, unsigned ("2.45"); "-" without a whole.
std::string weightText(Grosze part, Grosze whole) {
  // percentOf can come back empty, which is why its result is tested before it is dereferenced; a
  // holding worth 245 in a whole of 10000 shows as "2.45".
  const auto percent = percentOf(part, whole);
  return percent ? hundredthsText(*percent, false) : "-";
}

// An amount and its per cent of `base`, signed and toned; dashes when there is none.
void changeCells(bool has, Grosze amount, Grosze base, std::vector<Cell>& row) {
  // Both branches add exactly two cells, so the columns after the pair keep their places whether
  // or not there is an amount.
  if (!has) {
    row.push_back({"-"});
    row.push_back({"-"});
    return;
  }
  row.push_back({signedMoneyText(amount), toneOf(amount)});
  row.push_back({percentText(amount, base), toneOf(amount)});
}

}  // namespace

// The first pass over the holdings only decides which optional columns exist, the second builds
// the rows under the same two flags. Rows have 7 cells, 4 more when some holding has a purchase
// price and 1 more when some holding has a remark. valuation.lines is indexed by holding without a
// check, so it must hold one line per holding in the same order.
TextTable valueTable(const QuoteDatabase& db, const std::vector<Holding>& holdings,
                     const Valuation& valuation) {
  bool anyPurchase = false;
  bool anyRemark = false;
  for (size_t i = 0; i < holdings.size(); ++i) {
    const Holding& h = holdings[i];
    if (h.holding.purchase) anyPurchase = true;
    // Compared as unsigned 64-bit numbers: a programCount of -1 turns into 18446744073709551615
    // and so differs from an ordinary count.
    if (static_cast<uint64_t>(h.holding.programCount) != h.holding.count) anyRemark = true;
    if (!valuation.lines[i].priced) anyRemark = true;
  }

  TextTable table;
  // One entry per column; each optional heading pushed below pushes its alignment too, to keep the
  // two lists in step.
  table.rightAligned = {false, true, true, true, true, true, true};
  std::vector<Cell> heading{{"Spolka"}, {"L. akcji"}, {"Kurs"},    {"Wartosc"},
                            {"Zmiana"}, {"Zm. %"},    {"Udzial %"}};
  if (anyPurchase) {
    for (const char* title : {"Cena zak.", "Koszt", "Zysk", "Zysk %"}) {
      heading.push_back({title});
      table.rightAligned.push_back(true);
    }
  }
  if (anyRemark) {
    heading.push_back({"Uwagi"});
    table.rightAligned.push_back(false);
  }
  table.rows.push_back(heading);

  for (size_t i = 0; i < holdings.size(); ++i) {
    const HoldingLine& h = holdings[i].holding;
    const ValuedHolding& v = valuation.lines[i];
    std::vector<Cell> row{{shownCode(db, holdings[i].company)},
                          {stringFormat("%llu", static_cast<unsigned long long>(h.count))}};
    if (v.priced) {
      row.push_back({decimalText(v.price, false)});
      row.push_back({moneyText(v.value)});
    } else {
      row.push_back({"-"});
      row.push_back({"-"});
    }
    changeCells(v.hasChange, v.change, v.before, row);
    row.push_back({v.priced ? weightText(v.value, valuation.total.value) : "-"});
    if (anyPurchase) {
      // A holding without a purchase price still gets four cells, empty ones, or its remark would
      // slide under "Cena zak.".
      if (h.purchase) {
        row.push_back({decimalText(*h.purchase, false)});
        row.push_back({moneyText(v.cost)});
        // The cost is known without a quote but the gain is not, so an unpriced holding shows its
        // cost followed by two dashes.
        changeCells(v.priced, v.gain, v.cost, row);
      } else {
        for (int k = 0; k < 4; ++k) row.push_back({""});
      }
    }
    if (anyRemark) {
      std::string remark;
      if (!v.priced) remark = "brak kursu";
      // Both remarks can apply at once: an unpriced holding of 500 with a programCount of 300
      // reads "brak kursu; program liczy 300".
      if (static_cast<uint64_t>(h.programCount) != h.count) {
        if (!remark.empty()) remark += "; ";
        remark += stringFormat("program liczy %d", h.programCount);
      }
      row.push_back({remark});
    }
    table.rows.push_back(row);
  }
  // Without any holding that has a close at the session before there is no change to sum.
  const Worth& sum = valuation.total;
  // Counts and prices of different companies do not add up, so those cells stay blank. The row has
  // no cell for "Uwagi" and is then one shorter than the heading.
  std::vector<Cell> total{{"Razem"}, {""}, {""}, {moneyText(sum.value)}};
  changeCells(sum.hasChange, sum.change, sum.before, total);
  // Written out rather than summed from the rounded shares above, which need not add up to exactly
  // 100.00.
  total.push_back({sum.value > 0 ? "100.00" : "-"});
  if (anyPurchase) {
    total.push_back({""});
    total.push_back({moneyText(sum.cost)});
    changeCells(true, sum.gain, sum.cost, total);
  }
  table.rows.push_back(total);
  return table;
}

int runValue(const std::vector<std::string>& words) {
  Arguments arguments;
  std::string problem;
  if (!parseArguments(words, {}, {"--db"}, arguments, problem)) return usageError("value", problem);
  if (arguments.positional.size() > 1) return usageError("value", "za duzo argumentow");
  const std::string portfolio =
      arguments.positional.empty() ? "MERKASTO.PFL" : arguments.positional[0];
  const std::string path = arguments.value("--db", "MOX.DAT");
  QuoteDatabase& db = valueDatabase;
  // The quotes come first because readPortfolio and the valuation both work against the loaded
  // database.
  if (!loadQuotes(path, db, problem)) return fail(problem);

  std::vector<Holding> holdings;
  std::vector<PortfolioProblem> problems;
  if (!readPortfolio(portfolio, db, holdings, problems, problem)) return fail(problem);
  // Problems that did not stop the reading still let the table appear; their status is kept and
  // returned at the very end.
  const int status = printProblems(problems);

  // -1 for a database without sessions, hence the tests of newest before a session is named or its
  // label looked up.
  const int newest = db.sessionCount - 1;
  const Valuation valuation = valueHoldings(holdings, db, newest, MissingPrice::leftOut);
  if (!valuation.fits)
    return fail(stringFormat("%s: kwoty portfela nie mieszcza sie w zakresie liczb moxdb",
                             portfolio.c_str()));
  // These warnings go to stderr, apart from the table, and leave the exit status as it was.
  for (size_t i = 0; i < holdings.size(); ++i) {
    if (valuation.lines[i].priced) continue;
    std::fprintf(stderr, "moxdb: %s:%d: spolka %s nie ma kursu z sesji %s; pominieta w sumie\n",
                 portfolio.c_str(), holdings[i].line, shownCode(db, holdings[i].company).c_str(),
                 newest >= 0 ? sessionText(db, newest).c_str() : "-");
  }
  const TextTable table = valueTable(db, holdings, valuation);

  std::string text =
      stringFormat("Portfel %s, sesja %s (baza %s)\n\n", portfolio.c_str(),
                   newest >= 0 ? sessionText(db, newest).c_str() : "-", path.c_str());
  text += table.render(false);
  if (newest >= 0 && programImportLabel(db.sessionLabels[newest])) text += PROGRAM_VALUES_NOTE;
  if (!writeOutput("", text, problem)) return fail(problem);
  return status;
}
