/*
 * Reads the portfolio file into holdings and works out their worth at a given session. Problems in
 * single lines are collected beside the holdings and do not stop the reading. Valuing then prices
 * each holding, compares it with the session before and with its cost, and adds it to the total.
 * An amount that overflows becomes 0 and clears the valuation's fits flag, so that flag has to be
 * checked before any figure is relied on.
 */
#include "tools/moxdb/portfolio/portfolio.h"

#include "platform/files.h"
#include "platform/text_file.h"
#include "reports/holding_line.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/common/stored_quotes.h"

namespace {

bool hasText(const char* piece, int length) {
  for (int i = 0; i < length; ++i)
    if (piece[i] != ' ' && piece[i] != '\t' && piece[i] != '\n' && piece[i] != '\r') return true;
  return false;
}

// Adds `amount` to `total`, or marks the valuation unsound.
void addAmount(Valuation& valuation, Grosze& total, Grosze amount) {
  const auto sum = sumGrosze(total, amount);
  if (!sum) valuation.fits = false;
  // After an overflow the total starts again from 0 and later amounts are still added, so it may
  // look plausible; fits stays false.
  total = sum.value_or(0);
}

// One piece of the holding list: a holding, or the problem that leaves it out. A bad purchase
// price is named and the holding kept.
void takeHolding(const std::string& path, const QuoteDatabase& db, const char* piece, int length,
                 int line, std::vector<Holding>& holdings,
                 std::vector<PortfolioProblem>& problems) {
  Holding entry;
  entry.line = line;
  entry.holding = readHolding(piece, length);
  const HoldingLine& holding = entry.holding;
  const std::string code = shownText(holding.code.data(), CODE_LENGTH);
  entry.company = lastCompanyWithCode(db, holding.code.data());
  // The company is checked first, so a line with an unknown code gets this one message even if its
  // count or price is bad too.
  if (entry.company < 0) {
    problems.push_back(missingCompany(path, line, code));
    return;
  }
  // The count is 0 in this case, and keeping the holding would value it at nothing.
  if (!holding.countFits) {
    problems.push_back({stringFormat("%s:%d: liczba akcji spolki %s jest za duza", path.c_str(),
                                     line, code.c_str())});
    return;
  }
  // The holding goes on without a purchase price, so it is valued but gets no cost or gain.
  if (!holding.badPurchase.empty())
    problems.push_back(
        {stringFormat("%s:%d: zla cena zakupu \"%s\" (np. 38.50 albo 38,50)", path.c_str(), line,
                      shownText(holding.badPurchase.data(), holding.badPurchase.size()).c_str())});
  holdings.push_back(entry);
}

}  // namespace

bool readPortfolio(const std::string& path, const QuoteDatabase& db, std::vector<Holding>& holdings,
                   std::vector<PortfolioProblem>& problems, std::string& problem) {
  InputFile file;
  if (!openInputFile(file, path.c_str())) {
    problem = stringFormat("nie moge odczytac pliku %s", path.c_str());
    return false;
  }
  // Read in the program's pieces of at most 79 characters, so that the same holdings come out;
  // messages count whole lines.
  char piece[LINE_BUFFER_SIZE];
  int lineNumber = 1;
  int listEnd = 0;  // the line whose piece ended the list
  int length;
  while ((length = readTextLine(file, piece, LINE_BUFFER_SIZE)) > 0) {
    // A line longer than the buffer comes in several pieces; all carry the same number, because
    // the counter moves only at a piece with the line end.
    const int line = lineNumber;
    if (piece[length - 1] == '\n') ++lineNumber;
    // Tested on each piece, not each line: if the rest of an overlong line does not start a
    // holding, it ends the list. Once set, listEnd stays, and reading goes on only to look for
    // text.
    if (listEnd == 0 && !startsHolding(piece, length)) listEnd = line;
    if (listEnd == 0) {
      takeHolding(path, db, piece, length, line, holdings, problems);
      continue;
    }
    // A blank line ends the program's list too, which a user may not expect.
    if (hasText(piece, length)) {
      problems.push_back({stringFormat("%s:%d: tu program konczy liste akcji (wiersz nie "
                                       "zaczyna sie od litery); dalsze wiersze pominiete",
                                       path.c_str(), listEnd),
                          false});
      break;
    }
  }
  closeInputFile(file);
  // True means only that the file was opened; the caller still has to look at problems.
  return true;
}

PortfolioProblem missingCompany(const std::string& path, int line, const std::string& code) {
  return {
      stringFormat("%s:%d: spolka %s nie znajduje sie w bazie", path.c_str(), line, code.c_str())};
}

int printProblems(const std::vector<PortfolioProblem>& problems) {
  int status = STATUS_OK;
  for (const PortfolioProblem& p : problems) {
    fail(p.text);
    // All problems are printed, but only one marked as an error changes the status, and nothing
    // later sets it back.
    if (p.error) status = STATUS_FAILED;
  }
  return status;
}

std::optional<ValuingClose> valuingClose(const QuoteDatabase& db, int c, int row, bool& fits) {
  // Goes back to the latest session with a price. A negative row, as valueChange passes for the
  // first session, skips the loop and gives nullopt.
  for (int priceRow = row; priceRow >= 0; --priceRow) {
    const float close = closeAt(db, c, priceRow);
    if (!isPrice(close)) continue;
    // A close too large to be shown in 18 digits makes the valuation unsound.
    const auto shown = shownDecimal(close);
    if (!shown) fits = false;
    // Still returned with a price of 0 when it cannot be shown, so an older close is not used in
    // its place.
    return ValuingClose{priceRow, shown.value_or(Decimal{})};
  }
  return std::nullopt;
}

Grosze worthAt(const ValuingClose& close, uint64_t count, bool& fits) {
  const auto value = amountGrosze(count, close.price);
  if (!value) fits = false;
  return value.value_or(0);
}

std::optional<HoldingWorth> holdingValue(const QuoteDatabase& db, int c, uint64_t count, int row,
                                         bool& fits) {
  const auto close = valuingClose(db, c, row, fits);
  if (!close) return std::nullopt;
  return HoldingWorth{worthAt(*close, count, fits), *close};
}

namespace {

// The holding's value at the session before (by the same rule) and the change since.
void valueChange(const Holding& entry, const QuoteDatabase& db, int row, ValuedHolding& line,
                 Valuation& valuation) {
  // If the session has no price, both searches find the same older close: with none at row 4, rows
  // 4 and 3 both use row 3's price and the change is 0.
  const auto before = holdingValue(db, entry.company, entry.holding.count, row - 1, valuation.fits);
  // Without an earlier price hasChange stays false, so the holding adds nothing to the total's
  // change.
  if (!before) return;
  const auto change = differenceGrosze(line.value, before->value);
  if (!change) valuation.fits = false;
  line.hasChange = true;
  line.before = before->value;
  line.change = change.value_or(0);
}

ValuedHolding valueHolding(const Holding& entry, const QuoteDatabase& db, int row,
                           Valuation& valuation) {
  const HoldingLine& holding = entry.holding;
  ValuedHolding line;
  // Done before pricing, so a holding without any close still carries its cost.
  if (holding.purchase) {
    const auto cost = amountGrosze(holding.count, *holding.purchase);
    if (!cost) valuation.fits = false;
    line.hasCost = true;
    line.cost = cost.value_or(0);
  }
  const auto worth = holdingValue(db, entry.company, holding.count, row, valuation.fits);
  if (!worth) return line;
  line.priced = true;
  // May be earlier than the row asked for, when that session has no price.
  line.priceRow = worth->close.row;
  line.price = worth->close.price;
  line.value = worth->value;
  valueChange(entry, db, row, line, valuation);
  if (line.hasCost) {
    const auto gain = differenceGrosze(line.value, line.cost);
    if (!gain) valuation.fits = false;
    line.gain = gain.value_or(0);
  }
  return line;
}

// The line's amounts added to the whole's.
void addToTotal(const ValuedHolding& line, Valuation& valuation) {
  Worth& total = valuation.total;
  if (line.priced) addAmount(valuation, total.value, line.value);
  // A holding without an earlier price counts in total.value but not in total.before, so
  // total.change need not equal their difference.
  if (line.hasChange) {
    total.hasChange = true;
    addAmount(valuation, total.before, line.before);
    addAmount(valuation, total.change, line.change);
  }
  // Cost is added only with a gain to match. For one holding worth 100 that cost 80 and another
  // worth 50 with no cost, the total is value 150, cost 80 and gain 20, not 70.
  if (line.hasCost && line.priced) {
    total.hasCost = true;
    addAmount(valuation, total.cost, line.cost);
    addAmount(valuation, total.gain, line.gain);
  }
}

}  // namespace

Valuation valueHoldings(const std::vector<Holding>& holdings, const QuoteDatabase& db, int row) {
  Valuation valuation;
  for (const Holding& entry : holdings) {
    // The valuation is passed along because an overflow inside a single line has to clear the
    // shared fits flag too.
    const ValuedHolding line = valueHolding(entry, db, row, valuation);
    addToTotal(line, valuation);
    valuation.lines.push_back(line);
  }
  return valuation;
}
