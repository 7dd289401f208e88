// The year's realized gains as the yearly tax return asks them for shares: FIFO, every fee a
// cost. A check before the broker's yearly statement, which decides.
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
YearGains yearGains(const std::vector<Sale>& sales, int year);
// The dividends received in `year`, of `code` alone when one is given.
Grosze yearDividends(const std::vector<JournalEntry>& entries, int year,
                     const CompanyCode* code = nullptr);
// Przychod, Koszty uzyskania przychodu, Dochod or Strata, and with a gain the base and the tax,
// each label in the first column and its amount in the second.
TextTable yearGainsTable(const YearGains& gains);
