// The year's realized gains as the yearly tax return asks them for shares: FIFO in each account,
// every fee a cost, a sale in the year its trade settles. A check before the broker's yearly
// statement, which decides.
#pragma once

#include <vector>

#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/pictures/text_table.h"
#include "tools/moxdb/portfolio/money.h"

struct YearGains {
  Grosze proceeds = 0;  // Przychod: the sales' count x price
  Grosze costs = 0;     // Koszty uzyskania przychodu: the costs taken and the sale fees
  Grosze income = 0;    // Dochod (Strata when negative)
  // When there is a Dochod: it rounded to a whole zl (50 gr up), and 19% of that rounded to a
  // whole zl, both in grosze.
  Grosze taxBase = 0;
  Grosze tax = 0;
};

constexpr int TAX_PERCENT = 19;

bool inYear(const JournalEntry& entry, int year);
// Whether the sale settles in `year`: its income is due then.
bool settledInYear(const Sale& sale, int year);
YearGains yearGains(const std::vector<Sale>& sales, int year);
// The cash of `entry` when it is a dividend received in `year`, else 0.
Grosze yearDividend(const JournalEntry& entry, int year);
// The dividends received in `year`.
Grosze yearDividends(const std::vector<JournalEntry>& entries, int year);

// A loss of an earlier year and the most of it the law lets the year lower its income by: half
// of it, or for a loss of 2019 on at once up to 5 000 000 zl when that is more.
struct EarlierLoss {
  int year = 0;
  Grosze loss = 0;
  Grosze largest = 0;
};
constexpr int LOSS_YEARS = 5;
constexpr Grosze ONCE_DEDUCTIBLE = 500000000;  // 5 000 000 zl
constexpr int ONCE_SINCE = 2019;

// The losses of the five years before `year`, oldest first; and the year's base and tax after
// the largest deduction they allow in all (no more than the year's income).
struct LossDeduction {
  std::vector<EarlierLoss> losses;
  Grosze deducted = 0;
  Grosze taxBase = 0;
  Grosze tax = 0;
};
LossDeduction lossDeduction(const std::vector<Sale>& sales, int year);
TextTable lossTable(const LossDeduction& deduction);
// Przychod, Koszty uzyskania przychodu, Dochod or Strata, and with a gain the base and the tax,
// each label in the first column and its amount in the second.
TextTable yearGainsTable(const YearGains& gains);
