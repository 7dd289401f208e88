#include "tools/moxdb/journal/journal_file.h"

#include <algorithm>
#include <array>
#include <optional>

#include "reports/holding_line.h"
#include "reports/split_prices.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/common/split_ratio.h"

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

// How the file writes its text: UTF-8 (with or without a BOM), else CP1250, the code page a
// Polish spreadsheet saves in.
bool validUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    const size_t length = lead < 0x80         ? 1
                          : (lead >> 5) == 6  ? 2
                          : (lead >> 4) == 14 ? 3
                          : (lead >> 3) == 30 ? 4
                                              : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<uint8_t>(bytes[i + k]) >> 6) != 2) return false;
    i += length;
  }
  return true;
}

// The Polish letters, lower and upper case, in both encodings, and the plain letter each folds to.
struct PolishLetter {
  const char* utf8Lower;
  const char* utf8Upper;
  uint8_t cp1250Lower, cp1250Upper;
  char plain;
};
constexpr PolishLetter POLISH_LETTERS[] = {
    {"\xC4\x85", "\xC4\x84", 0xB9, 0xA5, 'a'}, {"\xC4\x87", "\xC4\x86", 0xE6, 0xC6, 'c'},
    {"\xC4\x99", "\xC4\x98", 0xEA, 0xCA, 'e'}, {"\xC5\x82", "\xC5\x81", 0xB3, 0xA3, 'l'},
    {"\xC5\x84", "\xC5\x83", 0xF1, 0xD1, 'n'}, {"\xC3\xB3", "\xC3\x93", 0xF3, 0xD3, 'o'},
    {"\xC5\x9B", "\xC5\x9A", 0x9C, 0x8C, 's'}, {"\xC5\xBA", "\xC5\xB9", 0x9F, 0x8F, 'z'},
    {"\xC5\xBC", "\xC5\xBB", 0xBF, 0xAF, 'z'}};

// A header name or a kind as compared: lower case, Polish letters plain, blanks trimmed. Other
// bytes above 7Fh stay, so that they match nothing.
std::string foldedName(std::string_view text, bool utf8) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    char letter = 0;
    for (const PolishLetter& polish : POLISH_LETTERS) {
      if (utf8 && i + 1 < text.size() &&
          (text.substr(i, 2) == polish.utf8Lower || text.substr(i, 2) == polish.utf8Upper)) {
        letter = polish.plain;
        ++i;
      } else if (!utf8 && (byte == polish.cp1250Lower || byte == polish.cp1250Upper)) {
        letter = polish.plain;
      }
      if (letter) break;
    }
    plain += letter ? letter : lowerLetter(text[i]);
  }
  return trimmedText(plain.data(), plain.size());
}

std::string trimmedField(const std::string& text) {
  return trimmedText(text.data(), text.size());
}

// The fields of a line: separated by `separator`, a field in double quotes may hold it (and a
// doubled quote stands for one). Returns the column of a quote left open, else 0.
int splitFields(std::string_view line, char separator, std::vector<Field>& fields) {
  fields.clear();
  Field field{"", 1};
  bool quoted = false;
  int opened = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    if (quoted) {
      if (ch != '"') {
        field.text += ch;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        field.text += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (ch == '"' && trimmedField(field.text).empty()) {
      quoted = true;
      opened = static_cast<int>(i) + 1;
    } else if (ch == separator) {
      fields.push_back(field);
      field = {"", static_cast<int>(i) + 2};
    } else {
      field.text += ch;
    }
  }
  fields.push_back(field);
  return quoted ? opened : 0;
}

// What reading one line needs to know of the file.
struct Layout {
  const std::string* name;
  char separator = ',';
  bool utf8 = true;
  std::array<int, COLUMNS> place;  // the field of each column, -1 when the header lacks it
};

struct LineError {
  int column;
  std::string what;
};

std::optional<Date> journalDate(std::string_view text) {
  if (auto iso = isoDate(text)) return iso;
  if (text.size() == 10 && text[2] == '.' && text[5] == '.') return textDate(text);
  return std::nullopt;
}

// A decimal of at most `decimals` places, the separator the file's own (a ',' only in files
// whose fields are separated by ';').
std::optional<Decimal> journalDecimal(const std::string& text, const Layout& layout, int decimals) {
  if (layout.separator == ',' && text.find(',') != std::string::npos) return std::nullopt;
  const std::optional<Decimal> decimal = decimalFromText(text);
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
  LineReader(const Layout& layout, const std::vector<Field>& fields)
      : layout_(layout), fields_(fields) {}

  Field field(Column column) const {
    const int place = layout_.place[column];
    if (place < 0 || static_cast<size_t>(place) >= fields_.size()) return {"", lastColumn()};
    Field field = fields_[static_cast<size_t>(place)];
    field.text = trimmedField(field.text);
    return field;
  }

  std::optional<LineError> read(JournalEntry& entry) const;

 private:
  int lastColumn() const {
    return fields_.back().column + static_cast<int>(fields_.back().text.size());
  }
  std::optional<LineError> readKind(JournalEntry& entry) const;
  std::optional<LineError> readCode(JournalEntry& entry) const;
  std::optional<LineError> readTrade(JournalEntry& entry) const;
  std::optional<LineError> readDividend(JournalEntry& entry) const;
  std::optional<LineError> readSplit(JournalEntry& entry) const;

  const Layout& layout_;
  const std::vector<Field>& fields_;
};

std::optional<LineError> missingOr(const Field& field, const char* what) {
  if (field.text.empty()) return LineError{field.column, stringFormat("brak pola: %s", what)};
  return LineError{field.column,
                   stringFormat("zle pole %s \"%s\"", what, shownField(field.text).c_str())};
}

std::optional<LineError> LineReader::readKind(JournalEntry& entry) const {
  const Field kind = field(KIND);
  const std::string word = foldedName(kind.text, layout_.utf8);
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
  // A delivery's shares leave at their lots' cost: it has no price of its own.
  if (entry.kind == EntryKind::delivery) return std::nullopt;

  const Field price = field(PRICE);
  const std::optional<Decimal> value = journalDecimal(price.text, layout_, PRICE_DECIMALS);
  if (!value) return missingOr(price, "Cena (zl za akcje, do 4 miejsc po przecinku)");
  // Received shares may have cost nothing for tax (bonus shares, free rights).
  if (value->significand < 0 || (value->significand == 0 && entry.kind != EntryKind::receipt))
    return LineError{price.column, "cena musi byc dodatnia"};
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
  entry.account = field(ACCOUNT).text;
  const Field settlement = field(SETTLEMENT);
  if (!settlement.text.empty()) {
    entry.settlement = journalDate(settlement.text);
    if (!entry.settlement || (entry.kind != EntryKind::buy && entry.kind != EntryKind::sale))
      return entry.settlement
                 ? LineError{settlement.column, "Rozliczenie tylko przy kupnie i sprzedazy"}
                 : *missingOr(settlement, "Rozliczenie (RRRR-MM-DD albo DD.MM.RRRR)");
    if (*entry.settlement < entry.date)
      return LineError{settlement.column, "rozliczenie przed data transakcji"};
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
std::optional<LineError> readHeader(const std::vector<Field>& fields, Layout& layout) {
  layout.place.fill(-1);
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string name = foldedName(fields[i].text, layout.utf8);
    const auto known = std::find_if(COLUMN_NAMES.begin(), COLUMN_NAMES.end(),
                                    [&](const char* column) { return name == column; });
    if (known == COLUMN_NAMES.end())
      return LineError{fields[i].column,
                       stringFormat("nieznana kolumna \"%s\" (Data, Rodzaj, Kod, Liczba, Cena, "
                                    "Prowizja, Kwota, Uwagi, Rachunek, Rozliczenie)",
                                    shownField(fields[i].text).c_str())};
    const auto column = static_cast<size_t>(known - COLUMN_NAMES.begin());
    if (layout.place[column] >= 0)
      return LineError{fields[i].column, stringFormat("kolumna %s drugi raz", *known)};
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
  Layout layout;
  layout.name = &name;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  layout.utf8 = validUtf8(bytes);
  bool headerRead = false;
  size_t columns = 0;
  std::vector<Field> fields;
  int line = 0;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view text = bytes.substr(start, end - start);
    start = end + 1;
    ++line;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const std::string plain = trimmedText(text.data(), text.size());
    if (plain.empty() || plain[0] == '#') continue;
    if (!headerRead) layout.separator = text.find(';') != std::string_view::npos ? ';' : ',';
    if (const int opened = splitFields(text, layout.separator, fields))
      return refuse(name, line, {opened, "niezamkniety cudzyslow"}, problem);
    if (!headerRead) {
      if (auto error = readHeader(fields, layout)) return refuse(name, line, *error, problem);
      headerRead = true;
      columns = fields.size();
      continue;
    }
    // A decimal comma in a file of commas shifts every field after it.
    if (fields.size() > columns)
      return refuse(name, line,
                    {fields[columns].column,
                     layout.separator == ','
                         ? "pole poza naglowkiem (czy to przecinek dziesietny w pliku "
                           "rozdzielanym przecinkami? rozdziel pola znakiem ; albo pisz kropke)"
                         : "pole poza naglowkiem"},
                    problem);
    JournalEntry entry;
    entry.line = line;
    if (auto error = LineReader(layout, fields).read(entry))
      return refuse(name, line, *error, problem);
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
