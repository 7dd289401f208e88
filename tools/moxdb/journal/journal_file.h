// The investor's journal of trades, dividends and splits (transakcje.csv): a text file that a
// spreadsheet and an editor both write, read into plain entries in the order they take effect.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/quote_database.h"
#include "reports/split_prices.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/portfolio/money.h"

// A new kind is a name here and its word below; each choice by kind is a switch without a
// default, so the compiler names every place that must learn it. A receipt (przyjecie) brings
// shares in without a trade, at a cost for tax, as a buy's lot; a delivery (wydanie) takes them
// out of an account as a sale would, without proceeds.
enum class EntryKind { buy, sale, dividend, split, receipt, delivery };
// The word of each kind in the Rodzaj column (folded), in the order of EntryKind.
constexpr const char* KIND_WORDS[] = {"kupno",   "sprzedaz",  "dywidenda",
                                      "podzial", "przyjecie", "wydanie"};

struct JournalEntry {
  Date date;
  int secondOfDay = -1;  // the time `Data` gives, -1 for none (the day's start)
  EntryKind kind = EntryKind::buy;
  CompanyCode code{};  // ten characters, blank-padded, '_' standing for a blank, as the program
  std::string shown;   // the code as written, for messages and tables
  uint64_t count = 0;  // a buy's or sale's shares
  Decimal price;       // zl a share
  Grosze fee = 0;
  Grosze amount = 0;  // a dividend's cash
  SplitRatio ratio{1, 1};
  std::string account;             // Rachunek, trimmed; empty for the default account
  std::string remarks;             // Uwagi, trimmed: an imported line's broker and its id
  std::optional<Date> settlement;  // Rozliczenie, when the line gives it
  int line = 0;                    // in the file, for messages
  int countColumn = 0;             // where Liczba starts, for the refusals that come from the lots
};

// A buy's or sale's count and price times it, in grosze, stay far inside 64 bits so that sums
// of a whole journal cannot overflow.
constexpr uint64_t MAX_JOURNAL_COUNT = 1000000000000ull;  // 10^12 shares
constexpr Grosze MAX_JOURNAL_AMOUNT = 1000000000000ll;    // in grosze: 10^10 zl

// The entries in the order they take effect: by date and time; lines of one date without a time
// in file order, or from the file's end when its dates run newest first (its first line is later
// than its last). False with `problem` set to
// "FILE:LINE:COLUMN: what is wrong" (in Polish) for the first bad line; `name` names the file.
bool parseJournal(std::string_view bytes, const std::string& name,
                  std::vector<JournalEntry>& entries, std::string& problem);

// The code folded as the program compares codes, so that entries of one company meet.
bool sameCode(const CompanyCode& a, const CompanyCode& b);

// A count of shares as the tables and files write it.
std::string sharesText(uint64_t count);
