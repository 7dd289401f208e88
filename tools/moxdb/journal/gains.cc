#include "tools/moxdb/journal/gains.h"

#include "database/quote_database.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/portfolio/money.h"

namespace {

// Grosze rounded to whole zl, half a zl up.
Grosze wholeZl(Grosze amount) {
  return static_cast<Grosze>(roundedQuotient(amount, 100) * 100);
}

}  // namespace

bool inYear(const JournalEntry& entry, int year) {
  return static_cast<int>(entry.date.year()) == year;
}

YearGains yearGains(const std::vector<Sale>& sales, int year) {
  YearGains gains;
  for (const Sale& sale : sales) {
    if (!inYear(*sale.entry, year)) continue;
    gains.proceeds += sale.proceeds;
    gains.costs += sale.cost + sale.entry->fee;
  }
  gains.income = gains.proceeds - gains.costs;
  if (gains.income > 0) {
    gains.taxBase = wholeZl(gains.income);
    gains.tax = wholeZl(gains.taxBase * TAX_PERCENT / 100);
  }
  return gains;
}

Grosze yearDividends(const std::vector<JournalEntry>& entries, int year, const CompanyCode* code) {
  Grosze sum = 0;
  for (const JournalEntry& entry : entries)
    if (entry.kind == EntryKind::dividend && inYear(entry, year) &&
        (code == nullptr || sameCode(entry.code, *code)))
      sum += entry.amount;
  return sum;
}

TextTable yearGainsTable(const YearGains& gains) {
  TextTable table;
  table.rightAligned = {false, true};
  table.rows.push_back({{"Przychod"}, {moneyText(gains.proceeds)}});
  table.rows.push_back({{"Koszty uzyskania przychodu"}, {moneyText(gains.costs)}});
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
