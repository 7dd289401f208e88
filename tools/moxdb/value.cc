// moxdb value: the portfolio file the program values, at the newest session, with changes in
// per cent, weights, and cost and gain where a purchase price is given.
#include <cstdio>
#include <vector>

#include "database/quote_database.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "tools/moxdb/holding_line.h"
#include "tools/moxdb/moxdb.h"
#include "tools/moxdb/output_file.h"
#include "tools/moxdb/stored_quotes.h"
#include "tools/moxdb/text_table.h"

namespace {

QuoteDatabase valueDatabase;  // some 190 KB, too much for a stack

struct Valued {
  int company = -1;
  HoldingLine holding;
  bool hasClose = false;
  double close = 0;
  double value = 0;
  bool hasChange = false;
  double change = 0;
  double before = 0;
};

bool hasText(const char* piece, int length) {
  for (int i = 0; i < length; ++i)
    if (piece[i] != ' ' && piece[i] != '\t' && piece[i] != '\n' && piece[i] != '\r') return true;
  return false;
}

std::string money(double amount) {
  return stringFormat("%.2f", amount);
}
std::string signedMoney(double amount) {
  return stringFormat("%+.2f", amount);
}

}  // namespace

int runValue(const std::vector<std::string>& words) {
  Arguments arguments;
  std::string problem;
  if (!parseArguments(words, {}, {"--db"}, arguments, problem)) return usageError("value", problem);
  if (arguments.positional.size() > 1) return usageError("value", "za duzo argumentow");
  const std::string portfolio =
      arguments.positional.empty() ? "MERKASTO.PFL" : arguments.positional[0];
  const std::string path = arguments.value("--db", "MOX.DAT");
  QuoteDatabase& db = valueDatabase;
  if (!loadQuotes(path, db, problem)) return fail(problem);

  InputFile file;
  if (!openInputFile(file, portfolio.c_str()))
    return fail(stringFormat("nie moge odczytac pliku %s", portfolio.c_str()));

  // Read in the program's pieces of at most 79 characters, so that the same holdings come out;
  // messages count whole lines.
  const int newest = db.sessionCount - 1;
  int status = STATUS_OK;
  std::vector<Valued> holdings;
  char piece[LINE_BUFFER_SIZE];
  int lineNumber = 1;
  int listEnd = 0;  // the line whose piece ended the list
  int length;
  while ((length = readTextLine(file, piece, LINE_BUFFER_SIZE)) > 0) {
    const int line = lineNumber;
    if (piece[length - 1] == '\n') ++lineNumber;
    if (listEnd == 0 && !startsHolding(piece, length)) listEnd = line;
    if (listEnd > 0) {
      // A blank line ends the program's list too, which a user may not expect.
      if (hasText(piece, length)) {
        std::fprintf(stderr,
                     "moxdb: %s:%d: tu program konczy liste akcji (wiersz nie zaczyna sie od "
                     "litery); dalsze wiersze pominiete\n",
                     portfolio.c_str(), listEnd);
        break;
      }
      continue;
    }
    Valued valued;
    valued.holding = readHolding(piece, length);
    const HoldingLine& holding = valued.holding;
    const std::string code = shownText(holding.code.data(), CODE_LENGTH);
    valued.company = lastCompanyWithCode(db, holding.code.data());
    if (valued.company < 0) {
      std::fprintf(stderr, "moxdb: %s:%d: spolka %s nie znajduje sie w bazie\n", portfolio.c_str(),
                   line, code.c_str());
      status = STATUS_FAILED;
      continue;
    }
    if (!holding.countFits) {
      std::fprintf(stderr, "moxdb: %s:%d: liczba akcji spolki %s jest za duza\n", portfolio.c_str(),
                   line, code.c_str());
      status = STATUS_FAILED;
      continue;
    }
    if (!holding.badPurchase.empty()) {
      std::fprintf(stderr, "moxdb: %s:%d: zla cena zakupu \"%s\" (np. 38.50 albo 38,50)\n",
                   portfolio.c_str(), line,
                   shownText(holding.badPurchase.data(), holding.badPurchase.size()).c_str());
      status = STATUS_FAILED;
    }
    const float close = closeAt(db, valued.company, newest);
    const float previous = closeAt(db, valued.company, newest - 1);
    const auto count = static_cast<double>(holding.count);
    if (isPrice(close)) {
      valued.hasClose = true;
      valued.close = close;
      valued.value = count * close;
      if (isPrice(previous)) {
        valued.hasChange = true;
        valued.before = count * previous;
        valued.change = valued.value - valued.before;
      }
    } else {
      std::fprintf(stderr, "moxdb: %s:%d: spolka %s nie ma kursu z sesji %s; pominieta w sumie\n",
                   portfolio.c_str(), line, shownCode(db, valued.company).c_str(),
                   newest >= 0 ? sessionText(db, newest).c_str() : "-");
    }
    holdings.push_back(valued);
  }
  closeInputFile(file);

  double totalValue = 0;
  double totalChange = 0;
  double totalBefore = 0;
  double totalCost = 0;
  double totalGainValue = 0;
  bool anyPurchase = false;
  bool anyRemark = false;
  for (const Valued& v : holdings) {
    if (v.hasClose) totalValue += v.value;
    if (v.hasChange) {
      totalChange += v.change;
      totalBefore += v.before;
    }
    if (v.holding.hasPurchase) anyPurchase = true;
    if (v.holding.hasPurchase && v.hasClose) {
      totalCost += static_cast<double>(v.holding.count) * v.holding.purchase;
      totalGainValue += v.value;
    }
    if (static_cast<uint64_t>(v.holding.programCount) != v.holding.count || !v.hasClose)
      anyRemark = true;
  }

  TextTable table;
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

  const auto percent = [](double part, double whole) {
    return whole > 0 ? stringFormat("%+.2f", part / whole * 100.0) : std::string("-");
  };
  for (const Valued& v : holdings) {
    const HoldingLine& h = v.holding;
    std::vector<Cell> row{{shownCode(db, v.company)},
                          {stringFormat("%llu", static_cast<unsigned long long>(h.count))}};
    if (v.hasClose) {
      row.push_back({priceText(static_cast<float>(v.close))});
      row.push_back({money(v.value)});
    } else {
      row.push_back({"-"});
      row.push_back({"-"});
    }
    if (v.hasChange) {
      row.push_back({signedMoney(v.change), toneOf(v.change)});
      row.push_back({percent(v.change, v.before), toneOf(v.change)});
    } else {
      row.push_back({"-"});
      row.push_back({"-"});
    }
    row.push_back({v.hasClose && totalValue > 0 ? stringFormat("%.2f", v.value / totalValue * 100)
                                                : std::string("-")});
    if (anyPurchase) {
      if (h.hasPurchase) {
        const double cost = static_cast<double>(h.count) * h.purchase;
        row.push_back({priceText(static_cast<float>(h.purchase))});
        row.push_back({money(cost)});
        if (v.hasClose) {
          row.push_back({signedMoney(v.value - cost), toneOf(v.value - cost)});
          row.push_back({percent(v.value - cost, cost), toneOf(v.value - cost)});
        } else {
          row.push_back({"-"});
          row.push_back({"-"});
        }
      } else {
        for (int i = 0; i < 4; ++i) row.push_back({""});
      }
    }
    if (anyRemark) {
      std::string remark;
      if (!v.hasClose) remark = "brak kursu";
      if (static_cast<uint64_t>(h.programCount) != h.count) {
        if (!remark.empty()) remark += "; ";
        remark += stringFormat("program liczy %d", h.programCount);
      }
      row.push_back({remark});
    }
    table.rows.push_back(row);
  }
  std::vector<Cell> total{{"Razem"},
                          {""},
                          {""},
                          {money(totalValue)},
                          {signedMoney(totalChange), toneOf(totalChange)},
                          {percent(totalChange, totalBefore), toneOf(totalChange)},
                          {totalValue > 0 ? "100.00" : "-"}};
  if (anyPurchase) {
    total.push_back({""});
    total.push_back({money(totalCost)});
    total.push_back({signedMoney(totalGainValue - totalCost), toneOf(totalGainValue - totalCost)});
    total.push_back(
        {percent(totalGainValue - totalCost, totalCost), toneOf(totalGainValue - totalCost)});
  }
  table.rows.push_back(total);

  std::string text =
      stringFormat("Portfel %s, sesja %s (baza %s)\n\n", portfolio.c_str(),
                   newest >= 0 ? sessionText(db, newest).c_str() : "-", path.c_str());
  text += table.render(false);
  if (newest >= 0 && programImportLabel(db.sessionLabels[newest])) text += PROGRAM_VALUES_NOTE;
  if (!writeOutput("", text, problem)) return fail(problem);
  return status;
}
