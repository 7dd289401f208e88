/*
 * Turns the rows of brokers' exports into journal lines and merges them into the text of an
 * existing journal. codeOfShare finds the code of a row's share; mergeIntoJournal then compares
 * rows and journal entries by a text key, keeps the fills the journal lacks and places them by
 * date between its lines, in the columns its header has. soldWithoutHolding replays entries to
 * find sales larger than the holding. An ImportLine points to its BrokerRow and
 * MergedJournal::added points into `lines`, so both must stay in place while the result is used.
 */
#include "tools/moxdb/brokers/broker_import.h"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_map>

#include "reports/holding_line.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/readers/quote_files.h"
#include "tools/moxdb/readers/text_reader.h"

const char* const NEW_JOURNAL_HEADER =
    "Data;Rodzaj;Kod;Liczba;Cena;Prowizja;Kwota;Uwagi;Rachunek;Rozliczenie";

namespace {

// The length is checked before the lookup, so a broker's long name counts as not stored; so does
// every name when there is no database.
bool stored(const QuoteDatabase* db, std::string_view code) {
  return db != nullptr && !code.empty() && code.size() <= static_cast<size_t>(CODE_LENGTH) &&
         lastCompanyNamed(*db, code.data(), code.size()) >= 0;
}

std::string journalCode(std::string_view code) {
  std::string written(code);
  for (char& ch : written)
    if (ch == ' ') ch = '_';
  return written;
}

}  // namespace

// A name the database knows wins over the map. Otherwise the map is asked by ISIN, then by the
// full name, then by the name without its suffix: "CDR.PL" is looked up in the database as "CDR",
// but a map may list either form. nullopt means that the share stays unknown.
std::optional<std::string> codeOfShare(const BrokerRow& row, const QuoteDatabase* db,
                                       const NameMap& map) {
  std::string_view name = row.name;
  const bool suffixed = name.size() > 3 && name[name.size() - 3] == '.' &&
                        mapKey(name.substr(name.size() - 2)) == "PL";
  const std::string_view plain = suffixed ? name.substr(0, name.size() - 3) : name;
  if (stored(db, plain)) return journalCode(plain);
  for (std::string_view key : {std::string_view(row.isin), name, plain}) {
    if (key.empty()) continue;
    const auto found = map.codes.find(mapKey(key));
    if (found != map.codes.end()) return journalCode(found->second);
  }
  return std::nullopt;
}

namespace {

// Decimals compared by value: 41.5 and 41.50 are one price.
std::string decimalKey(Decimal decimal) {
  // Drops trailing zeros of the fraction: 4150 with exponent -2 becomes 415 with -1, the key
  // "415E-1". Zero ends at exponent 0, so the loop stops for it too.
  while (decimal.exponent < 0 && decimal.significand % 10 == 0) {
    decimal.significand /= 10;
    ++decimal.exponent;
  }
  return stringFormat("%lldE%d", static_cast<long long>(decimal.significand), decimal.exponent);
}

std::string upperCode(std::string_view code) {
  std::string upper;
  for (char ch : code) upper += storedCodeChar(upperLetter(ch));
  while (!upper.empty() && upper.back() == ' ') upper.pop_back();
  return upper;
}

// The identity of a fill, built alike for journal entries and imported rows; a change to one side
// must be made to the other, or known fills would be added again. The time is part of it, so a
// fill without a time (-1) differs from the same fill with one. Account and settlement date are
// left out. Remarks come last, so a '|' in them cannot shift another part.
std::string lineKey(Date date, int second, EntryKind kind, std::string_view code, uint64_t count,
                    const Decimal& price, Grosze fee, std::string_view remarks) {
  return stringFormat("%s|%d|%d|%s|%llu|%s|%lld|", isoText(date).c_str(), second,
                      static_cast<int>(kind), upperCode(code).c_str(),
                      static_cast<unsigned long long>(count), decimalKey(price).c_str(),
                      static_cast<long long>(fee)) +
         std::string(remarks);
}

std::string entryKey(const JournalEntry& entry) {
  // A dividend has no price, so its amount takes that place: 12345 grosze is the decimal 12345
  // with exponent -2, or 123.45.
  const Decimal price = entry.kind == EntryKind::dividend ? Decimal{entry.amount, -2} : entry.price;
  return lineKey(entry.date, entry.secondOfDay, entry.kind,
                 trimmedText(entry.code.data(), CODE_LENGTH), entry.count, price, entry.fee,
                 entry.remarks);
}

std::string importKey(const ImportLine& line) {
  const BrokerRow& row = *line.row;
  const Decimal price = row.kind == EntryKind::dividend ? Decimal{row.cash, -2} : row.price;
  // Count and fee are zeroed for a dividend because fieldsOf writes neither to its journal line.
  const uint64_t count = row.kind == EntryKind::dividend ? 0 : row.count;
  return lineKey(row.date, row.secondOfDay, row.kind, line.code, count, price,
                 row.kind == EntryKind::dividend ? 0 : row.fee, line.remarks);
}

const char* kindWord(EntryKind kind) {
  switch (kind) {
    case EntryKind::buy:
      return "kupno";
    case EntryKind::sale:
      return "sprzedaz";
    case EntryKind::dividend:
      return "dywidenda";
    case EntryKind::split:
      return "podzial";
    case EntryKind::receipt:
      return "przyjecie";
    case EntryKind::delivery:
      return "wydanie";
  }
  return "";
}

// The order is shared by COLUMN_NAMES, SHOWN_NAMES and NEW_JOURNAL_HEADER, and journalLineText
// writes its fields in it. A new column must take the same place in all of them.
enum Column { DATE, KIND, CODE, COUNT, PRICE, FEE, AMOUNT, REMARKS, ACCOUNT, SETTLEMENT, COLUMNS };
// Folded forms, compared with what TextReader::folded gives for the header's fields; SHOWN_NAMES
// serves messages.
constexpr std::array<const char*, COLUMNS> COLUMN_NAMES = {
    "data",     "rodzaj", "kod",   "liczba",   "cena",
    "prowizja", "kwota",  "uwagi", "rachunek", "rozliczenie"};
constexpr std::array<const char*, COLUMNS> SHOWN_NAMES = {
    "Data",     "Rodzaj", "Kod",   "Liczba",   "Cena",
    "Prowizja", "Kwota",  "Uwagi", "Rachunek", "Rozliczenie"};

std::array<std::string, COLUMNS> fieldsOf(const ImportLine& line) {
  const BrokerRow& row = *line.row;
  std::array<std::string, COLUMNS> fields;
  fields[DATE] = isoText(row.date);
  // Second 32707 gives 09:05:07: 32707 / 3600 is 9, 545 minutes leave 5, and 7 seconds remain. A
  // row without a time gets the date alone.
  if (row.secondOfDay >= 0)
    fields[DATE] += stringFormat(" %02d:%02d:%02d", row.secondOfDay / 3600,
                                 row.secondOfDay / 60 % 60, row.secondOfDay % 60);
  fields[KIND] = kindWord(row.kind);
  fields[CODE] = line.code;
  if (row.kind == EntryKind::dividend) {
    fields[AMOUNT] = moneyText(row.cash);
  } else {
    fields[COUNT] = sharesText(row.count);
    fields[PRICE] = decimalText(row.price, false);
    fields[FEE] = moneyText(row.fee);
  }
  fields[REMARKS] = line.remarks;
  fields[ACCOUNT] = line.account;
  if (row.settlement) fields[SETTLEMENT] = isoText(*row.settlement);
  return fields;
}

// A field as a CSV writes it: in quotes when it holds the separator, a quote or blanks at an end.
std::string csvField(const std::string& text, char separator) {
  const bool quoted = text.find(separator) != std::string::npos ||
                      text.find('"') != std::string::npos ||
                      (!text.empty() && (isTextBlank(text.front()) || isTextBlank(text.back())));
  if (!quoted) return text;
  std::string written = "\"";
  for (char ch : text) {
    // A quote inside the field is doubled, so a"b is written as "a""b".
    if (ch == '"') written += '"';
    written += ch;
  }
  return written + "\"";
}

// The journal's header: which column each field is, -1 for one this import does not write.
struct JournalLayout {
  // In the order of the journal's own header; -1 marks a column with a name unknown here, which
  // lineIn leaves empty but still separates, so later fields keep their places.
  std::vector<int> columns;  // a journal column a field
  char separator = ';';
  int headerLine = 0;
  bool has(Column column) const {
    return std::find(columns.begin(), columns.end(), column) != columns.end();
  }
};

JournalLayout layoutOf(std::string_view existing) {
  JournalLayout layout;
  TextReader lines(existing,
                   {.comments = TextComments::wholeLine, .commentHoldsNoSeparator = true});
  // Text without a header line gives no columns, and mergeIntoJournal then refuses it for lacking
  // the date column.
  if (!lines.next()) return layout;
  layout.separator = lines.separator();
  layout.headerLine = lines.line();
  for (size_t i = 0; i < lines.keptCount(); ++i) {
    const std::string name = lines.folded(lines.field(i));
    const auto known = std::find(COLUMN_NAMES.begin(), COLUMN_NAMES.end(), name);
    layout.columns.push_back(
        known == COLUMN_NAMES.end() ? -1 : static_cast<int>(known - COLUMN_NAMES.begin()));
  }
  return layout;
}

std::string lineIn(const ImportLine& line, const JournalLayout& layout) {
  const std::array<std::string, COLUMNS> fields = fieldsOf(line);
  std::string text;
  for (size_t i = 0; i < layout.columns.size(); ++i) {
    if (i > 0) text += layout.separator;
    if (layout.columns[i] >= 0)
      text += csvField(fields[static_cast<size_t>(layout.columns[i])], layout.separator);
  }
  return text;
}

using Key = std::pair<Date, int>;

// An absent time is -1, so such a row sorts before the timed rows of its day.
Key keyOf(const BrokerRow& row) {
  return {row.date, row.secondOfDay};
}

}  // namespace

std::string journalLineText(const ImportLine& line) {
  JournalLayout layout;
  for (int column = 0; column < COLUMNS; ++column) layout.columns.push_back(column);
  return lineIn(line, layout);
}

// Sorts `lines` in place. When it returns false, `merged` has not been touched. Each line's `file`
// must be below `files`, since it says which export the line came from and is matched with the
// counters in `merged`.
bool mergeIntoJournal(std::string_view existing, const std::vector<JournalEntry>& entries,
                      std::vector<ImportLine>& lines, size_t files, const std::string& path,
                      MergedJournal& merged, std::string& problem) {
  const bool fresh = existing.empty();
  std::string header;
  if (fresh) header = std::string(NEW_JOURNAL_HEADER) + "\n";
  const JournalLayout layout = layoutOf(fresh ? std::string_view(header) : existing);
  std::vector<Column> needed = {DATE, KIND, CODE, COUNT, PRICE, FEE, REMARKS, ACCOUNT};
  // Settlement and amount are demanded of the header only when some row fills them, so a journal
  // without these columns still takes plain trades.
  if (std::any_of(lines.begin(), lines.end(),
                  [](const ImportLine& line) { return line.row->settlement.has_value(); }))
    needed.push_back(SETTLEMENT);
  if (std::any_of(lines.begin(), lines.end(),
                  [](const ImportLine& line) { return line.row->kind == EntryKind::dividend; }))
    needed.push_back(AMOUNT);
  for (Column column : needed)
    if (!layout.has(column)) {
      problem = stringFormat(
          "%s: naglowek dziennika bez kolumny %s, ktora import wypelnia "
          "(dopisz ja do naglowka); nic nie zapisano",
          path.c_str(), SHOWN_NAMES[column]);
      return false;
    }

  // What the journal holds, counted: the same fill may be there twice. Each file is one
  // broker's history, in part or whole, so a fill is new where a file holds it more often than
  // the journal and the files before it: two overlapping exports in one run add it once.
  std::unordered_map<std::string, int> held;
  for (const JournalEntry& entry : entries) ++held[entryKey(entry)];
  // Must come before `adds` and `merged.added`, which refer to lines by index and by address.
  // Being stable, it keeps rows of the same moment in the order they were given.
  std::stable_sort(lines.begin(), lines.end(), [](const ImportLine& a, const ImportLine& b) {
    return keyOf(*a.row) < keyOf(*b.row);
  });
  merged.addedOf.assign(files, 0);
  merged.duplicateOf.assign(files, 0);
  merged.added.clear();
  std::vector<bool> adds(lines.size(), false);
  for (size_t file = 0; file < files; ++file) {
    std::unordered_map<std::string, int> inFile;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].file != file) continue;
      const std::string key = importKey(lines[i]);
      // With one such fill in the journal and two in the first file, 1 > 1 fails and 2 > 1 adds
      // the second. `held` then becomes 2, so a second file with the same two adds nothing.
      adds[i] = ++inFile[key] > held[key];
      ++(adds[i] ? merged.addedOf : merged.duplicateOf)[file];
    }
    // Raised only once the file is done, so that its own repeats are measured against the earlier
    // sources; max keeps the journal's count when the file holds fewer.
    for (const auto& [key, times] : inFile) held[key] = std::max(held[key], times);
  }
  // A separate pass in date order, because the loop above goes file by file.
  for (size_t i = 0; i < lines.size(); ++i)
    if (adds[i]) merged.added.push_back(&lines[i]);

  // The journal's physical lines, each with its end.
  std::vector<std::string> physical;
  // Existing lines are kept with their ends and copied unchanged, comments and blank lines
  // included.
  const std::string_view source = fresh ? std::string_view(header) : existing;
  for (size_t at = 0; at < source.size();) {
    const size_t end = source.find('\n', at);
    const size_t next = end == std::string_view::npos ? source.size() : end + 1;
    physical.emplace_back(source.substr(at, next - at));
    at = next;
  }
  const std::string ending = source.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";

  // The file's own order: oldest first, or newest first when its last line is the earlier.
  std::vector<const JournalEntry*> inFile;
  for (const JournalEntry& entry : entries) inFile.push_back(&entry);
  std::sort(inFile.begin(), inFile.end(),
            [](const JournalEntry* a, const JournalEntry* b) { return a->line < b->line; });
  auto entryOrder = [](const JournalEntry* entry) { return Key{entry->date, entry->secondOfDay}; };
  // A single entry, or a first and last entry of the same moment, counts as oldest first.
  const bool newestFirst =
      inFile.size() > 1 && entryOrder(inFile.back()) < entryOrder(inFile.front());
  // After which physical line (from 1) each new line goes.
  const int beforeFirst =
      inFile.empty() ? static_cast<int>(physical.size()) : inFile.front()->line - 1;
  std::map<int, std::vector<const ImportLine*>> after;
  for (const ImportLine* line : merged.added) {
    const Key key = keyOf(*line->row);
    int place = beforeFirst;
    for (const JournalEntry* entry : inFile)
      if (newestFirst ? entryOrder(entry) >= key : entryOrder(entry) <= key) place = entry->line;
    after[place].push_back(line);
  }
  merged.text.clear();
  auto insert = [&](int place) {
    auto found = after.find(place);
    if (found == after.end()) return;
    std::vector<const ImportLine*> group = found->second;
    // Added lines are oldest first, so a newest-first journal needs each group turned round.
    if (newestFirst) std::reverse(group.begin(), group.end());
    for (const ImportLine* line : group) merged.text += lineIn(*line, layout) + ending;
  };
  insert(0);
  for (size_t i = 0; i < physical.size(); ++i) {
    merged.text += physical[i];
    const int place = static_cast<int>(i) + 1;
    // The last line may lack its line end; without one here the first inserted line would be glued
    // to it. When nothing follows, the text stays as it was.
    if (after.count(place) > 0 && (physical[i].empty() || physical[i].back() != '\n'))
      merged.text += ending;
    insert(place);
  }
  return true;
}

// Keeps a running count for each code and account in the order of `entries`, so they must come
// oldest first, or a sale could be met before its purchase.
std::vector<std::string> soldWithoutHolding(const std::vector<JournalEntry>& entries) {
  std::map<std::string, std::map<std::string, uint64_t>> held;  // code, account: shares
  std::set<std::string> named;
  std::vector<std::string> found;
  for (const JournalEntry& entry : entries) {
    const std::string code = upperCode(trimmedText(entry.code.data(), CODE_LENGTH));
    auto& accounts = held[code];
    uint64_t& shares = accounts[entry.account];
    switch (entry.kind) {
      case EntryKind::buy:
      case EntryKind::receipt:
        shares += entry.count;
        break;
      case EntryKind::sale:
      case EntryKind::delivery:
        // Compared before subtracting, since the unsigned count would wrap round below zero.
        if (entry.count > shares) {
          // A code is reported once, at its first excess, even when several accounts have one.
          if (named.insert(code).second)
            found.push_back(
                stringFormat("%s (rachunek %s, %s: %s %s, posiadane %s)", entry.shown.c_str(),
                             entry.account.empty() ? "domyslny" : shownField(entry.account).c_str(),
                             isoText(entry.date).c_str(), kindWord(entry.kind),
                             sharesText(entry.count).c_str(), sharesText(shares).c_str()));
          // Later purchases then count from zero rather than against the shortfall.
          shares = 0;
        } else {
          shares -= entry.count;
        }
        break;
      case EntryKind::split:
        // A split changes the code's shares in every account seen so far. Multiplying first keeps
        // precision, and the division rounds down: 7 shares at 3 new for 2 old become 10.
        for (auto& [account, count] : accounts)
          count = count * static_cast<uint64_t>(entry.ratio.newShares) /
                  static_cast<uint64_t>(entry.ratio.oldShares);
        break;
      case EntryKind::dividend:
        break;
    }
  }
  return found;
}
