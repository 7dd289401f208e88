// A broker's export of trades, read into plain rows: what every broker's reader yields, the
// reasons a row is left out, and the table through which `moxdb journal --import` finds the
// reader of a file. A reader only says what its columns mean; lines, encodings, separators,
// quotes and numbers come from the one text reader (readers/text_reader.h) through the helpers
// below.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/portfolio/money.h"
#include "tools/moxdb/readers/text_reader.h"

// One fill on the Warsaw exchange in zl, as the broker wrote it. `kind` is a buy or a sale; a
// reader of a cash history may also yield a dividend (its cash in `cash`, the gross and the tax
// in `remarks`).
struct BrokerRow {
  Date date;
  int secondOfDay = -1;            // the time of the trade, -1 when the file gives none
  std::optional<Date> settlement;  // when the file gives it
  EntryKind kind = EntryKind::buy;
  std::string name;  // the broker's name for the share: "PKNORLEN", "CDR.PL", a fund's name
  std::string isin;  // empty when the file gives none
  uint64_t count = 0;
  Decimal price;
  Grosze fee = 0;
  Grosze cash = 0;      // the row's value as the file gives it (a dividend's cash)
  std::string id;       // the broker's order or transaction number, empty when it has none
  std::string remarks;  // more for Uwagi, after the broker and its id; usually empty
  int line = 0;         // in the file, for messages
};

// Why a row that is not a Warsaw trade in zl was left out; each is counted, none is silent.
enum class SkipReason {
  otherExchange,  // by the exchange column or the ticker's suffix
  otherCurrency,
  cancelled,
  footer,  // sums, totals, the lines after the table
  cash,    // deposits, withdrawals, interest, taxes: money without shares
  SKIP_REASONS
};
constexpr size_t SKIP_REASONS = static_cast<size_t>(SkipReason::SKIP_REASONS);
// The reason as the summary says it, in Polish: "inna gielda".
const char* skipReasonText(SkipReason reason);

struct BrokerFile {
  std::string broker;  // "mBank": the default account, and the first word of each line's Uwagi
  std::string form;    // the form detected, for the summary: "historia transakcji"
  std::vector<BrokerRow> rows;  // in file order; the import sorts them
  int rowsRead = 0;             // the table's rows, kept or skipped
  std::array<int, SKIP_REASONS> skipped{};
  // True when the file has no dividends, so that the summary reminds where they are.
  bool withoutDividends = true;

  void skip(SkipReason reason) { ++skipped[static_cast<size_t>(reason)]; }
};

// A broker's reader. `detects` looks at the file's own header lines (or its shape, or the
// members of a workbook), never at its name, and is cheap: every reader is asked in turn.
// `read` fills `file` or returns false with `problem` set to "NAME:LINE:COLUMN: what is wrong"
// (in Polish); `name` names the file in messages.
struct BrokerReader {
  const char* broker;
  // What a file of this broker starts with, for the refusal of a file that none knows:
  // "mBank: wiersz naglowka Czas transakcji;Papier;Gielda;K/S;...".
  const char* expected;
  bool (*detects)(std::string_view bytes);
  bool (*read)(std::string_view bytes, const std::string& name, BrokerFile& file,
               std::string& problem);
};

// Every broker's reader, in the order they are asked. A new broker: its reader in a file of its
// own (brokers/NAME.cc, listed in tools/CMakeLists.txt) defining `const BrokerReader NAME_READER`,
// a line in the table of brokers/broker_readers.cc, a fuzz target (fuzz/fuzz_broker_NAME.cc).
const std::vector<BrokerReader>& brokerReaders();

// --- What the readers share ---

// A table's header found by its names: the field of each name, folded (lower case, Polish
// letters plain) as TextReader::folded makes them.
class BrokerHeader {
 public:
  // Reads `lines` up to and including the first line, among the first `withinLines`, whose
  // folded fields hold every one of `required`; false when none does (the reader is then at the
  // end or further on).
  bool find(TextReader& lines, const std::vector<std::string_view>& required, int withinLines = 60);
  // The field of the `occurrence`-th column (from 0) so named, -1 when none: mBank names three
  // columns "Waluta", each after its amount.
  int column(std::string_view foldedName, int occurrence = 0) const;
  // The field right after the named one (an unnamed column beside its amount), -1 when none.
  int after(std::string_view foldedName) const;
  int line() const { return line_; }
  size_t size() const { return names_.size(); }

 private:
  std::vector<std::string> names_;
  int line_ = 0;
};

// True when a line among the first `withinLines` of `bytes` holds every one of `required` as
// folded header names: the test most `detects` make. A file with a preamble declares its
// separator in `options`: the preamble's first line cannot tell it.
bool headerWithin(std::string_view bytes, const std::vector<std::string_view>& required,
                  int withinLines = 60, const TextOptions& options = {});

// The next line of a broker's table; false at the end, and false with `problem` set for a line
// whose quote is not closed.
bool nextBrokerLine(TextReader& lines, const std::string& name, std::string& problem);

// A field of the current line read for a reader; the text empty when the line is shorter.
std::string_view brokerField(const TextReader& lines, int field);

// Numbers as brokers write them: the file's decimal mark, thousands by blanks or no-break spaces
// (both encodings), an optional sign. nullopt for anything else.
std::optional<Decimal> brokerDecimal(TextReader& lines, std::string_view text);
// A whole positive count of shares ("1 200", "1200,00" is refused unless its decimals are 0).
std::optional<uint64_t> brokerCount(TextReader& lines, std::string_view text);
// Zl rounded to the grosz once; a negative amount kept negative.
std::optional<Grosze> brokerGrosze(TextReader& lines, std::string_view text);
// "DD.MM.RRRR", "RRRR-MM-DD", with an optional " HH:MM[:SS]" after it (set in `secondOfDay`,
// -1 when absent). nullopt for anything else.
std::optional<Date> brokerDate(std::string_view text, int& secondOfDay);

// "NAME:LINE:COLUMN: what", the form of every reader's refusal; `field` < 0 names the line.
std::string brokerProblem(const std::string& name, const TextReader& lines, int field,
                          const std::string& what);
