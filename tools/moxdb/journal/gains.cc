/*
 * Sums sales into a year's proceeds, costs and tax, and lowers that tax by losses of earlier
 * years. yearGains picks the sales by settlement year, and lossDeduction runs it again for each
 * earlier year and for the year itself. Dividends are summed apart, by the entry's own date, and
 * do not enter the income. All amounts stay in grosze until the two table functions turn them into
 * text.
 */
#include "tools/moxdb/journal/gains.h"

#include <algorithm>
#include <string>

#include "database/quote_database.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/settlement.h"
#include "tools/moxdb/portfolio/money.h"

namespace {

// Grosze rounded to whole zl, half a zl up.
Grosze wholeZl(Grosze amount) {
  return static_cast<Grosze>(roundedQuotient(amount, 100) * 100);
}

// Callers pass a base already in whole zl, so the division by 100 drops nothing and the tax is
// rounded once: 12400 gives 2356, then 2400.
Grosze taxOf(Grosze base) {
  return wholeZl(base * TAX_PERCENT / 100);
}

}  // namespace

bool inYear(const JournalEntry& entry, int year) {
  return static_cast<int>(entry.date.year()) == year;
}

bool settledInYear(const Sale& sale, int year) {
  return static_cast<int>(settledOn(*sale.entry).year()) == year;
}

YearGains yearGains(const std::vector<Sale>& sales, int year) {
  YearGains gains;
  for (const Sale& sale : sales) {
    if (!settledInYear(sale, year)) continue;
    gains.proceeds += sale.proceeds;
    gains.costs += sale.cost + sale.entry->fee;
  }
  gains.income = gains.proceeds - gains.costs;
  if (gains.income > 0) {
    gains.taxBase = wholeZl(gains.income);
    gains.tax = taxOf(gains.taxBase);
  }
  return gains;
}

Grosze yearDividend(const JournalEntry& entry, int year) {
  return entry.kind == EntryKind::dividend && inYear(entry, year) ? entry.amount : 0;
}

Grosze yearDividends(const std::vector<JournalEntry>& entries, int year) {
  Grosze sum = 0;
  for (const JournalEntry& entry : entries) sum += yearDividend(entry, year);
  return sum;
}

LossDeduction lossDeduction(const std::vector<Sale>& sales, int year) {
  LossDeduction deduction;
  Grosze allowed = 0;
  for (int earlier = year - LOSS_YEARS; earlier < year; ++earlier) {
    const YearGains gains = yearGains(sales, earlier);
    if (gains.income >= 0) continue;
    EarlierLoss loss{earlier, -gains.income, -gains.income / 2};
    // The smaller of the loss and the limit keeps the deduction within the loss: a 2019 loss of
    // 600000000 allows 500000000 instead of its half, 300000000.
    if (earlier >= ONCE_SINCE)
      loss.largest = std::max(loss.largest, std::min(loss.loss, ONCE_DEDUCTIBLE));
    allowed += loss.largest;
    deduction.losses.push_back(loss);
  }
  const Grosze income = yearGains(sales, year).income;
  if (income > 0) {
    // The cap keeps the base from going below zero; income 100000 with 30000 allowed leaves a base
    // of 70000 and a tax of 13300.
    deduction.deducted = std::min(allowed, income);
    deduction.taxBase = wholeZl(income - deduction.deducted);
    deduction.tax = taxOf(deduction.taxBase);
  }
  return deduction;
}

TextTable lossTable(const LossDeduction& deduction) {
  TextTable table;
  table.rightAligned = {false, true, true};
  table.rows.push_back({{"Strata roku"}, {"Strata"}, {"Najwyzej do odliczenia"}});
  for (const EarlierLoss& loss : deduction.losses)
    table.rows.push_back(
        {{std::to_string(loss.year)}, {moneyText(loss.loss)}, {moneyText(loss.largest)}});
  return table;
}

TextTable yearGainsTable(const YearGains& gains) {
  TextTable table;
  table.rightAligned = {false, true};
  table.rows.push_back({{"Przychod"}, {moneyText(gains.proceeds)}});
  table.rows.push_back({{"Koszty uzyskania przychodu"}, {moneyText(gains.costs)}});
  // A year that breaks even shows a Dochod of zero and gets no base or tax rows.
  if (gains.income >= 0) {
    table.rows.push_back({{"Dochod"}, {moneyText(gains.income)}});
  } else {
    table.rows.push_back({{"Strata"}, {moneyText(-gains.income)}});
  }
  if (gains.income > 0) {
    table.rows.push_back({{"Podstawa opodatkowania"}, {moneyText(gains.taxBase)}});
    table.rows.push_back({{"Podatek 19%"}, {moneyText(gains.tax)}});
  }
  return table;
}
