#include "tools/moxdb/journal/journal_file.h"

#include <algorithm>
#include <array>
#include <optional>

#include "reports/holding_line.h"
#include "reports/split_prices.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/journal/split_ratio.h"
#include "tools/moxdb/readers/text_reader.h"

namespace {

enum Column { DATE, KIND, CODE, COUNT, PRICE, FEE, AMOUNT, REMARKS, ACCOUNT, SETTLEMENT, COLUMNS };
// As the header names them, folded: lower case, Polish letters as their plain ones.
constexpr std::array<const char*, COLUMNS> COLUMN_NAMES = {
    "data",     "rodzaj", "kod",   "liczba",   "cena",
    "prowizja", "kwota",  "uwagi", "rachunek", "rozliczenie"};
constexpr int PRICE_DECIMALS = 4;

// A field of a line and where it starts (1-based byte column).
struct Field {
  std::string text;
  int column = 0;
};

// A comment holds no separator, so that a line a spreadsheet starts with an error value is
// refused, not skipped.
constexpr TextOptions OPTIONS = {.comments = TextComments::wholeLine,
                                 .commentHoldsNoSeparator = true};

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

std::optional<LineError> missingOr(const Field& field, const char* what) {
  if (field.text.empty()) return LineError{field.column, stringFormat("brak pola: %s", what)};
  return LineError{field.column,
                   stringFormat("zle pole %s \"%s\"", what, shownField(field.text).c_str())};
}

bool digitsAt(std::string_view text, std::initializer_list<size_t> places) {
  for (size_t at : places)
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
  return true;
}

// `Data` and `Rozliczenie`: RRRR-MM-DD or DD.MM.RRRR, optionally a time after blanks, as
// brokers write it.
std::optional<LineError> readDate(const Field& date, const char* name, Date& result,
                                  int& secondOfDay) {
  const std::string forms =
      stringFormat("%s (RRRR-MM-DD albo DD.MM.RRRR, z godzina GG:MM[:SS] albo bez)", name);
  const std::string_view text = date.text;
  const std::string_view day = text.substr(0, 10);
  const bool iso =
      day.size() == 10 && day[4] == '-' && day[7] == '-' && digitsAt(day, {0, 1, 2, 3, 5, 6, 8, 9});
  const bool dotted =
      day.size() == 10 && day[2] == '.' && day[5] == '.' && digitsAt(day, {0, 1, 3, 4, 6, 7, 8, 9});
  if (!iso && !dotted) return missingOr(date, forms.c_str());
  std::string_view time = text.substr(day.size());
  if (!time.empty()) {
    const size_t start = time.find_first_not_of(" \t");
    if (start == 0 || start == std::string_view::npos) return missingOr(date, forms.c_str());
    time.remove_prefix(start);
    secondOfDay = timeOfDay(time);
    if (secondOfDay < 0)
      return LineError{date.column, stringFormat("zle pole %s \"%s\": zla godzina (GG:MM albo "
                                                 "GG:MM:SS, od 00:00 do 23:59:59)",
                                                 name, shownField(date.text).c_str())};
  }
  const std::optional<Date> parsed = iso ? isoDate(day) : textDate(day);
  if (!parsed)
    return LineError{date.column, stringFormat("zle pole %s \"%s\": nie ma takiego dnia", name,
                                               shownField(date.text).c_str())};
  result = *parsed;
  return std::nullopt;
}

// What a spreadsheet saves for a formula that failed: "#ARG!", "#VALUE!", "#DZIEL/0!",
// "#NAZWA?", "#N/D", "#N/A".
bool spreadsheetError(std::string_view text) {
  if (text.size() < 3 || text[0] != '#') return false;
  if (text == "#N/A" || text == "#N/D") return true;
  const char last = text.back();
  if (last != '!' && last != '?') return false;
  for (char ch : text.substr(1, text.size() - 2))
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '/' || ch == '.' ||
          ch == '_' || static_cast<unsigned char>(ch) >= 0x80))
      return false;
  return true;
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
  std::optional<LineError> readCount(uint64_t& shares) const;
  std::optional<LineError> readPrice(uint64_t shares, Decimal& price, Grosze& amount,
                                     bool zeroAllowed = false) const;
  std::optional<LineError> unused(std::initializer_list<Column> columns) const;
  std::optional<LineError> readTrade(JournalEntry& entry) const;
  std::optional<LineError> readDividend(JournalEntry& entry) const;
  std::optional<LineError> readSplit(JournalEntry& entry) const;

  const Layout& layout_;
  TextReader& lines_;
};

std::optional<LineError> LineReader::readKind(JournalEntry& entry) const {
  const Field kind = field(KIND);
  std::string word;
  const int place = layout_.place[KIND];
  if (static_cast<size_t>(place) < lines_.fieldCount())
    if (auto error = foldedName(lines_, lines_.field(static_cast<size_t>(place)), word))
      return error;
  std::string words;
  for (size_t k = 0; k < std::size(KIND_WORDS); ++k) {
    if (word == KIND_WORDS[k]) {
      entry.kind = static_cast<EntryKind>(k);
      return std::nullopt;
    }
    words += (k == 0 ? "" : ", ") + std::string(KIND_WORDS[k]);
  }
  if (kind.text.empty()) return missingOr(kind, "Rodzaj");
  return LineError{kind.column, stringFormat("nieznany rodzaj \"%s\" (%s)",
                                             shownField(kind.text).c_str(), words.c_str())};
}

// Any code the database can hold: up to ten bytes, none a control; '_' stands for a blank, as
// in the portfolio file, whose words cannot hold one.
std::optional<LineError> LineReader::readCode(JournalEntry& entry) const {
  const Field code = field(CODE);
  if (code.text.empty()) return missingOr(code, "Kod");
  bool good = code.text.size() <= static_cast<size_t>(CODE_LENGTH);
  entry.code.fill(' ');
  entry.code[CODE_LENGTH] = '\0';
  for (size_t i = 0; good && i < code.text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(code.text[i]);
    good = byte > ' ' && byte != 0x7f;
    entry.code[i] = storedCodeChar(code.text[i]);
  }
  if (!good)
    return LineError{code.column, stringFormat("zly kod \"%s\" (do 10 znakow bez spacji; _ "
                                               "zamiast spacji)",
                                               shownField(code.text).c_str())};
  entry.shown = code.text;
  return std::nullopt;
}

// Refuses a field the line's kind has no use for, naming the column as the header would.
std::optional<LineError> LineReader::unused(std::initializer_list<Column> columns) const {
  for (Column column : columns) {
    const Field given = field(column);
    if (given.text.empty()) continue;
    std::string name = COLUMN_NAMES[column];
    name[0] = upperLetter(name[0]);
    return LineError{given.column,
                     stringFormat("pole %s nie dotyczy rodzaju %s (zostaw je puste)", name.c_str(),
                                  shownField(field(KIND).text).c_str())};
  }
  return std::nullopt;
}

std::optional<LineError> LineReader::readCount(uint64_t& shares) const {
  const Field count = field(COUNT);
  shares = 0;
  bool digits = !count.text.empty() && count.text.size() <= 13;
  for (char ch : count.text) {
    if (ch < '0' || ch > '9') digits = false;
    if (digits) shares = shares * 10 + static_cast<uint64_t>(ch - '0');
  }
  if (!digits) return missingOr(count, "Liczba (cala liczba akcji)");
  if (shares == 0) return LineError{count.column, "liczba akcji musi byc dodatnia"};
  if (shares > MAX_JOURNAL_COUNT) return LineError{count.column, "za duza liczba akcji"};
  return std::nullopt;
}

// The price a share, and the count times it in grosze.
std::optional<LineError> LineReader::readPrice(uint64_t shares, Decimal& price, Grosze& amount,
                                               bool zeroAllowed) const {
  const Field given = field(PRICE);
  const std::optional<Decimal> value = journalDecimal(given.text, layout_, PRICE_DECIMALS);
  if (!value) return missingOr(given, "Cena (zl za akcje, do 4 miejsc po przecinku)");
  if (value->significand < 0 || (value->significand == 0 && !zeroAllowed))
    return LineError{given.column, "cena musi byc dodatnia"};
  price = *value;
  const std::optional<Grosze> grosze = amountGrosze(shares, *value);
  if (!grosze || *grosze > MAX_JOURNAL_AMOUNT)
    return LineError{given.column, "kwota transakcji nie miesci sie w zakresie"};
  amount = *grosze;
  return std::nullopt;
}

// A buy's or sale's `Kwota`, when given, is its cash: what a decimal comma in a file of commas
// shifts into it is caught here, not booked as a fee.
std::optional<LineError> LineReader::readTrade(JournalEntry& entry) const {
  entry.countColumn = field(COUNT).column;
  Grosze value = 0;
  if (auto error = readCount(entry.count)) return error;
  // A delivery's shares leave at their lots' cost: it has no price, fee or cash of its own.
  if (entry.kind == EntryKind::delivery) return unused({PRICE, FEE, AMOUNT});
  // Received shares may have cost nothing for tax (bonus shares, free rights).
  const bool receipt = entry.kind == EntryKind::receipt;
  if (auto error = readPrice(entry.count, entry.price, value, receipt)) return error;
  if (receipt)
    if (auto error = unused({AMOUNT})) return error;

  const Field fee = field(FEE);
  if (!fee.text.empty()) {
    const std::optional<Grosze> grosze = journalMoney(fee.text, layout_);
    if (!grosze) return missingOr(fee, "Prowizja (zl, do 2 miejsc po przecinku)");
    entry.fee = *grosze;
  }
  const Field amount = field(AMOUNT);
  if (amount.text.empty()) return std::nullopt;
  const std::optional<Grosze> given = journalMoney(amount.text, layout_);
  if (!given) return missingOr(amount, "Kwota (zl, do 2 miejsc po przecinku)");
  const bool buy = entry.kind == EntryKind::buy;
  const Grosze cash = buy ? value + entry.fee : value - entry.fee;
  if (*given != cash)
    return LineError{
        amount.column,
        stringFormat("Kwota %s zl rozna od Liczba x Cena %s Prowizja = %s zl",
                     moneyText(*given).c_str(), buy ? "+" : "-", moneyText(cash).c_str())};
  return std::nullopt;
}

// A dividend's cash: `Kwota`, or the shares and zl a share (`Liczba`, `Cena`), or both agreeing.
std::optional<LineError> LineReader::readDividend(JournalEntry& entry) const {
  if (auto error = unused({FEE})) return error;
  const Field amount = field(AMOUNT);
  const bool perShare = !field(COUNT).text.empty() || !field(PRICE).text.empty();
  Grosze computed = 0;
  if (perShare) {
    uint64_t shares = 0;
    Decimal price;
    if (auto error = readCount(shares)) return error;
    if (auto error = readPrice(shares, price, computed)) return error;
    if (computed == 0) return LineError{field(PRICE).column, "kwota dywidendy musi byc dodatnia"};
    if (amount.text.empty()) {
      entry.amount = computed;
      return std::nullopt;
    }
  }
  const std::optional<Grosze> grosze = journalMoney(amount.text, layout_);
  if (!grosze) return missingOr(amount, "Kwota (zl, do 2 miejsc po przecinku)");
  if (*grosze == 0) return LineError{amount.column, "kwota dywidendy musi byc dodatnia"};
  if (perShare && *grosze != computed)
    return LineError{amount.column,
                     stringFormat("Kwota %s zl rozna od Liczba x Cena = %s zl",
                                  moneyText(*grosze).c_str(), moneyText(computed).c_str())};
  entry.amount = *grosze;
  return std::nullopt;
}

std::optional<LineError> LineReader::readSplit(JournalEntry& entry) const {
  if (auto error = unused({PRICE, FEE, AMOUNT})) return error;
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
  // A spreadsheet's error value stands where a figure or a date failed: never read as one.
  for (size_t i = 0; i < lines_.keptCount(); ++i) {
    const TextField& given = lines_.field(i);
    if (static_cast<int>(i) != layout_.place[REMARKS] && spreadsheetError(given.text))
      return LineError{given.column,
                       stringFormat("blad arkusza \"%s\" zamiast wartosci (popraw formule i "
                                    "zapisz plik ponownie)",
                                    shownField(given.text).c_str())};
  }
  if (auto error = readDate(field(DATE), "Data", entry.date, entry.secondOfDay)) return error;
  if (auto error = readKind(entry)) return error;
  if (auto error = readCode(entry)) return error;
  entry.account = field(ACCOUNT).text;
  entry.remarks = field(REMARKS).text;
  const Field settlement = field(SETTLEMENT);
  if (!settlement.text.empty()) {
    if (entry.kind != EntryKind::buy && entry.kind != EntryKind::sale)
      return LineError{settlement.column, "Rozliczenie tylko przy kupnie i sprzedazy"};
    Date settled;
    int unusedTime = -1;
    if (auto error = readDate(settlement, "Rozliczenie", settled, unusedTime)) return error;
    if (settled < entry.date)
      return LineError{settlement.column, "rozliczenie przed data transakcji"};
    entry.settlement = settled;
  }
  switch (entry.kind) {
    case EntryKind::buy:
    case EntryKind::sale:
    case EntryKind::receipt:
    case EntryKind::delivery:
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
                                    "Prowizja, Kwota, Uwagi, Rachunek, Rozliczenie)",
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
  // A broker lists the newest first: such a file is read from its end, so that the lines of one
  // day without a time keep the order in which they were made.
  auto earlier = [](const JournalEntry& a, const JournalEntry& b) {
    return a.date != b.date ? a.date < b.date : a.secondOfDay < b.secondOfDay;
  };
  if (!entries.empty() && earlier(entries.back(), entries.front()))
    std::reverse(entries.begin(), entries.end());
  std::stable_sort(entries.begin(), entries.end(), earlier);
  return true;
}
