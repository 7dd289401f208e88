#include "tools/moxdb/journal/journal_file.h"

#include <algorithm>
#include <array>
#include <optional>

#include "reports/holding_line.h"
#include "reports/split_prices.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/common/split_ratio.h"
#include "tools/moxdb/readers/text_reader.h"

namespace {

enum Column { DATE, KIND, CODE, COUNT, PRICE, FEE, AMOUNT, REMARKS, COLUMNS };
// As the header names them, folded: lower case, Polish letters as their plain ones.
constexpr std::array<const char*, COLUMNS> COLUMN_NAMES = {"data", "rodzaj",   "kod",   "liczba",
                                                           "cena", "prowizja", "kwota", "uwagi"};
constexpr int PRICE_DECIMALS = 4;

// A field of a line and where it starts (1-based byte column).
struct Field {
  std::string text;
  int column = 0;
};

constexpr TextOptions OPTIONS = {.comments = TextComments::wholeLine};

// What reading one line needs to know of the file.
struct Layout {
  TextReader* lines;
  std::array<int, COLUMNS> place;  // the field of each column, -1 when the header lacks it
};

struct LineError {
  int column;
  std::string what;
};

// A name as compared: lower case, Polish letters plain. A byte that is not text in a UTF-8 file
// is refused where it stands, rather than read as a letter of another encoding.
std::optional<LineError> foldedName(TextReader& lines, const TextField& field, std::string& name) {
  int stray = 0;
  name = lines.folded(field, &stray);
  if (stray != 0) return LineError{stray, "bajt spoza UTF-8 (plik jest w UTF-8)"};
  return std::nullopt;
}

std::optional<Date> journalDate(std::string_view text) {
  if (auto iso = isoDate(text)) return iso;
  if (text.size() == 10 && text[2] == '.' && text[5] == '.') return textDate(text);
  return std::nullopt;
}

// A decimal of at most `decimals` places, the separator the file's own (a ',' only in files
// whose fields are separated by ';').
std::optional<Decimal> journalDecimal(const std::string& text, const Layout& layout, int decimals) {
  const std::optional<std::string_view> plain = layout.lines->numberText(text);
  if (!plain) return std::nullopt;
  const std::optional<Decimal> decimal = decimalFromText(*plain);
  if (!decimal || -decimal->exponent > decimals) return std::nullopt;
  return decimal;
}

// Grosze of a non-negative amount of zl; nullopt when malformed or too large.
std::optional<Grosze> journalMoney(const std::string& text, const Layout& layout) {
  const std::optional<Decimal> decimal = journalDecimal(text, layout, 2);
  if (!decimal) return std::nullopt;
  const std::optional<Grosze> grosze = priceGrosze(*decimal);
  if (!grosze || *grosze > MAX_JOURNAL_AMOUNT) return std::nullopt;
  return grosze;
}

class LineReader {
 public:
  explicit LineReader(const Layout& layout) : layout_(layout), lines_(*layout.lines) {}

  Field field(Column column) const {
    const int place = layout_.place[column];
    if (place < 0 || static_cast<size_t>(place) >= lines_.fieldCount())
      return {"", lines_.endColumn()};
    const TextField& field = lines_.field(static_cast<size_t>(place));
    return {std::string(field.text), field.column};
  }

  std::optional<LineError> read(JournalEntry& entry) const;

 private:
  std::optional<LineError> readKind(JournalEntry& entry) const;
  std::optional<LineError> readCode(JournalEntry& entry) const;
  std::optional<LineError> readTrade(JournalEntry& entry) const;
  std::optional<LineError> readDividend(JournalEntry& entry) const;
  std::optional<LineError> readSplit(JournalEntry& entry) const;

  const Layout& layout_;
  TextReader& lines_;
};

std::optional<LineError> missingOr(const Field& field, const char* what) {
  if (field.text.empty()) return LineError{field.column, stringFormat("brak pola: %s", what)};
  return LineError{field.column,
                   stringFormat("zle pole %s \"%s\"", what, shownField(field.text).c_str())};
}

std::optional<LineError> LineReader::readKind(JournalEntry& entry) const {
  const Field kind = field(KIND);
  std::string word;
  const int place = layout_.place[KIND];
  if (static_cast<size_t>(place) < lines_.fieldCount())
    if (auto error = foldedName(lines_, lines_.field(static_cast<size_t>(place)), word))
      return error;
  if (word == "kupno") {
    entry.kind = EntryKind::buy;
  } else if (word == "sprzedaz") {
    entry.kind = EntryKind::sale;
  } else if (word == "dywidenda") {
    entry.kind = EntryKind::dividend;
  } else if (word == "podzial") {
    entry.kind = EntryKind::split;
  } else if (kind.text.empty()) {
    return missingOr(kind, "Rodzaj");
  } else {
    return LineError{kind.column,
                     stringFormat("nieznany rodzaj \"%s\" (kupno, sprzedaz, dywidenda, podzial)",
                                  shownField(kind.text).c_str())};
  }
  return std::nullopt;
}

// A code as the portfolio file holds it, cut by the program's own rule, so that every code of
// the journal can be written there and names the same company.
std::optional<LineError> LineReader::readCode(JournalEntry& entry) const {
  const Field code = field(CODE);
  const int length = static_cast<int>(code.text.size());
  if (code.text.empty()) return missingOr(code, "Kod");
  if (length > CODE_LENGTH || !startsHolding(code.text.data(), length) ||
      cutHoldingCode(code.text.data(), length, entry.code) != length)
    return LineError{code.column, stringFormat("zly kod \"%s\" (do 10 liter, cyfr, - i _, od "
                                               "litery; _ zamiast spacji)",
                                               shownField(code.text).c_str())};
  entry.shown = code.text;
  return std::nullopt;
}

std::optional<LineError> LineReader::readTrade(JournalEntry& entry) const {
  const Field count = field(COUNT);
  entry.countColumn = count.column;
  uint64_t shares = 0;
  bool digits = !count.text.empty() && count.text.size() <= 13;
  for (char ch : count.text) {
    if (ch < '0' || ch > '9') digits = false;
    if (digits) shares = shares * 10 + static_cast<uint64_t>(ch - '0');
  }
  if (!digits) return missingOr(count, "Liczba (cala liczba akcji)");
  if (shares == 0) return LineError{count.column, "liczba akcji musi byc dodatnia"};
  if (shares > MAX_JOURNAL_COUNT) return LineError{count.column, "za duza liczba akcji"};
  entry.count = shares;

  const Field price = field(PRICE);
  const std::optional<Decimal> value = journalDecimal(price.text, layout_, PRICE_DECIMALS);
  if (!value) return missingOr(price, "Cena (zl za akcje, do 4 miejsc po przecinku)");
  if (value->significand <= 0) return LineError{price.column, "cena musi byc dodatnia"};
  entry.price = *value;
  const std::optional<Grosze> amount = amountGrosze(shares, *value);
  if (!amount || *amount > MAX_JOURNAL_AMOUNT)
    return LineError{price.column, "kwota transakcji nie miesci sie w zakresie"};

  const Field fee = field(FEE);
  if (fee.text.empty()) return std::nullopt;
  const std::optional<Grosze> grosze = journalMoney(fee.text, layout_);
  if (!grosze) return missingOr(fee, "Prowizja (zl, do 2 miejsc po przecinku)");
  entry.fee = *grosze;
  return std::nullopt;
}

std::optional<LineError> LineReader::readDividend(JournalEntry& entry) const {
  const Field amount = field(AMOUNT);
  const std::optional<Grosze> grosze = journalMoney(amount.text, layout_);
  if (!grosze) return missingOr(amount, "Kwota (zl, do 2 miejsc po przecinku)");
  if (*grosze == 0) return LineError{amount.column, "kwota dywidendy musi byc dodatnia"};
  entry.amount = *grosze;
  return std::nullopt;
}

std::optional<LineError> LineReader::readSplit(JournalEntry& entry) const {
  const Field ratio = field(COUNT);
  entry.countColumn = ratio.column;
  const std::optional<SplitRatio> parsed = parseSplitRatio(ratio.text);
  if (!parsed) return missingOr(ratio, "Liczba (nowe akcje na stara: 10, 3/2, 1/10)");
  if (parsed->newShares == parsed->oldShares)
    return LineError{ratio.column, "podzial w stosunku 1 nic nie zmienia"};
  entry.ratio = *parsed;
  return std::nullopt;
}

std::optional<LineError> LineReader::read(JournalEntry& entry) const {
  const Field date = field(DATE);
  const std::optional<Date> day = journalDate(date.text);
  if (!day) return missingOr(date, "Data (RRRR-MM-DD albo DD.MM.RRRR)");
  entry.date = *day;
  if (auto error = readKind(entry)) return error;
  if (auto error = readCode(entry)) return error;
  switch (entry.kind) {
    case EntryKind::buy:
    case EntryKind::sale:
      return readTrade(entry);
    case EntryKind::dividend:
      return readDividend(entry);
    case EntryKind::split:
      return readSplit(entry);
  }
  return std::nullopt;
}

// The header: each known column once, in any order; the columns a line cannot do without.
std::optional<LineError> readHeader(Layout& layout) {
  TextReader& lines = *layout.lines;
  layout.place.fill(-1);
  for (size_t i = 0; i < lines.keptCount(); ++i) {
    const TextField& field = lines.field(i);
    std::string name;
    if (auto error = foldedName(lines, field, name)) return error;
    const auto known = std::find_if(COLUMN_NAMES.begin(), COLUMN_NAMES.end(),
                                    [&](const char* column) { return name == column; });
    if (known == COLUMN_NAMES.end())
      return LineError{field.column,
                       stringFormat("nieznana kolumna \"%s\" (Data, Rodzaj, Kod, Liczba, Cena, "
                                    "Prowizja, Kwota, Uwagi)",
                                    shownField(field.text).c_str())};
    const auto column = static_cast<size_t>(known - COLUMN_NAMES.begin());
    if (layout.place[column] >= 0)
      return LineError{field.column, stringFormat("kolumna %s drugi raz", *known)};
    layout.place[column] = static_cast<int>(i);
  }
  for (Column needed : {DATE, KIND, CODE})
    if (layout.place[needed] < 0)
      return LineError{1, stringFormat("naglowek bez kolumny %s", COLUMN_NAMES[needed])};
  return std::nullopt;
}

bool refuse(const std::string& name, int line, const LineError& error, std::string& problem) {
  problem = stringFormat("%s:%d:%d: %s", name.c_str(), line, error.column, error.what.c_str());
  return false;
}

}  // namespace

std::string sharesText(uint64_t count) {
  return stringFormat("%llu", static_cast<unsigned long long>(count));
}

bool sameCode(const CompanyCode& a, const CompanyCode& b) {
  return sameLetters(a.data(), b.data(), CODE_LENGTH);
}

bool parseJournal(std::string_view bytes, const std::string& name,
                  std::vector<JournalEntry>& entries, std::string& problem) {
  entries.clear();
  TextReader lines(bytes, OPTIONS);
  Layout layout{&lines, {}};
  bool headerRead = false;
  size_t columns = 0;
  while (lines.next()) {
    const int line = lines.line();
    if (const int opened = lines.openQuote())
      return refuse(name, line, {opened, "niezamkniety cudzyslow"}, problem);
    if (!headerRead) {
      if (auto error = readHeader(layout)) return refuse(name, line, *error, problem);
      headerRead = true;
      columns = lines.fieldCount();
      continue;
    }
    // A decimal comma in a file of commas shifts every field after it.
    if (lines.fieldCount() > columns)
      return refuse(name, line,
                    {lines.field(columns).column,
                     lines.separator() == ','
                         ? "pole poza naglowkiem (czy to przecinek dziesietny w pliku "
                           "rozdzielanym przecinkami? rozdziel pola znakiem ; albo pisz kropke)"
                         : "pole poza naglowkiem"},
                    problem);
    JournalEntry entry;
    entry.line = line;
    if (auto error = LineReader(layout).read(entry)) return refuse(name, line, *error, problem);
    entries.push_back(entry);
  }
  if (!headerRead) {
    problem = stringFormat("%s: brak naglowka (Data;Rodzaj;Kod;Liczba;Cena;Prowizja;Kwota;Uwagi)",
                           name.c_str());
    return false;
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const JournalEntry& a, const JournalEntry& b) { return a.date < b.date; });
  return true;
}
