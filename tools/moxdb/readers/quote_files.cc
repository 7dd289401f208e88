#include "tools/moxdb/readers/quote_files.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "database/quote_database.h"
#include "reports/holding_line.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/shown_text.h"

namespace {

enum class DateForm { text, compact };

// A layout as its header names it: the header's fields in lower case, joined by commas, and
// where the wanted columns are (counted from 0; -1 when the layout has none).
struct HeaderLayout {
  const char* header;
  QuoteLayout layout;
  int ticker;
  int period;
  int date;
  int close;
  int volume;
  DateForm form;
};

constexpr HeaderLayout HEADERS[] = {
    {"data,otwarcie,najwyzszy,najnizszy,zamkniecie,wolumen", QuoteLayout::daily, -1, -1, 0, 4, 5,
     DateForm::text},
    {"data,otwarcie,najwyzszy,najnizszy,zamkniecie", QuoteLayout::daily, -1, -1, 0, 4, -1,
     DateForm::text},
    {"data,otwarcie,najwy\xc5\xbcszy,najni\xc5\xbcszy,zamkni\xc4\x99"
     "cie,wolumen",
     QuoteLayout::daily, -1, -1, 0, 4, 5, DateForm::text},
    {"data,otwarcie,najwy\xc5\xbcszy,najni\xc5\xbcszy,zamkni\xc4\x99"
     "cie",
     QuoteLayout::daily, -1, -1, 0, 4, -1, DateForm::text},
    {"date,open,high,low,close,volume", QuoteLayout::daily, -1, -1, 0, 4, 5, DateForm::text},
    {"date,open,high,low,close", QuoteLayout::daily, -1, -1, 0, 4, -1, DateForm::text},
    {"date,open,high,low,close,adj close,volume", QuoteLayout::adjusted, -1, -1, 0, 4, 6,
     DateForm::text},
    {"date,open,high,low,close,adj close", QuoteLayout::adjusted, -1, -1, 0, 4, -1, DateForm::text},
    {"<ticker>,<per>,<date>,<time>,<open>,<high>,<low>,<close>,<vol>,<openint>",
     QuoteLayout::manyTickers, 0, 1, 2, 7, 8, DateForm::compact},
    {"<ticker>,<dtyyyymmdd>,<open>,<high>,<low>,<close>,<vol>", QuoteLayout::tickerDaily, 0, -1, 1,
     5, 6, DateForm::compact},
};
// A file without a header: one line per ticker for one session, the columns of the last row
// (its first line may lack the volume, as any row may).
constexpr const HeaderLayout& HEADERLESS = HEADERS[std::size(HEADERS) - 1];
constexpr size_t HEADERLESS_COLUMNS = 7;

constexpr std::string_view BYTE_ORDER_MARK = "\xef\xbb\xbf";

bool isBlank(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

std::string_view trimmedCell(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  return text;
}

bool startsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lowerLetter(text[i]) != prefix[i]) return false;
  return true;
}

// What a quote site sends instead of the file when it refuses the download.
bool looksLikeHtml(std::string_view body) {
  for (const char* start : {"<!doctype", "<html", "<head", "<body", "<?xml", "<!--"})
    if (startsWithFolded(body, start)) return true;
  return false;
}

bool saysNoData(std::string_view body) {
  return startsWithFolded(body, "brak danych") || startsWithFolded(body, "n/d");
}

// The fields of one line, as found (blanks and quotes are trimmed only from those read), with
// their byte columns (from 1) for messages. Fields past the last that any layout uses are only
// counted.
struct Fields {
  static constexpr size_t KEPT = 16;
  std::array<std::string_view, KEPT> raw;
  std::array<int, KEPT> columns;
  size_t count = 0;

  // Looks for the separator eight bytes at a time: the rows are mostly short fields, and this
  // is where reading them spends its time.
  void split(std::string_view line, char separator) {
    constexpr uint64_t LOW7 = 0x7f7f7f7f7f7f7f7fULL;
    const uint64_t spread = 0x0101010101010101ULL * static_cast<uint8_t>(separator);
    count = 0;
    size_t start = 0;
    auto found = [this, line, &start](size_t at) {
      if (count < KEPT) {
        raw[count] = std::string_view(line.data() + start, at - start);
        columns[count] = static_cast<int>(start) + 1;
      }
      ++count;
      start = at + 1;
    };
    size_t i = 0;
    for (; i + 8 <= line.size(); i += 8) {
      uint64_t word;
      std::memcpy(&word, line.data() + i, 8);
      const uint64_t x = word ^ spread;  // a separator byte is now zero
      uint64_t zeros = ~(((x & LOW7) + LOW7) | x | LOW7);
      if constexpr (std::endian::native == std::endian::big) zeros = __builtin_bswap64(zeros);
      for (; zeros != 0; zeros &= zeros - 1)
        found(i + static_cast<size_t>(std::countr_zero(zeros)) / 8);
    }
    for (; i < line.size(); ++i)
      if (line[i] == separator) found(i);
    found(line.size());
  }
  std::string_view value(size_t index) const { return trimmedCell(raw[index]); }
};

class Reader {
 public:
  Reader(const std::string& name, QuoteFile& file, std::string& problem)
      : name_(name), file_(file), problem_(problem) {
    file_.rows.clear();
    file_.tickers.clear();
  }

  bool read(std::string_view bytes) {
    reserveRows(bytes.size());
    if (bytes.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
      bytes.remove_prefix(BYTE_ORDER_MARK.size());
    if (!holdsQuotes(trimmedCell(bytes)) || !readLines(bytes)) return false;
    file_.layout = layout_->layout;
    file_.oneTicker = layout_->ticker < 0;
    return true;
  }

  // Whether the first line that holds anything names a layout without a ticker column.
  bool namesNoTicker(std::string_view bytes) {
    if (bytes.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
      bytes.remove_prefix(BYTE_ORDER_MARK.size());
    for (size_t at = 0; at < bytes.size();) {
      const std::string_view line = nextLine(bytes, at);
      if (!trimmedCell(line).empty()) return begin(line, 1) && layout_->ticker < 0;
    }
    return false;
  }

 private:
  bool refuse(int line, const std::string& what, int column = 0) {
    if (line == 0)
      problem_ = stringFormat("%s: %s", name_.c_str(), what.c_str());
    else if (column == 0)
      problem_ = stringFormat("%s:%d: %s", name_.c_str(), line, what.c_str());
    else
      problem_ = stringFormat("%s:%d:%d: %s", name_.c_str(), line, column, what.c_str());
    return false;
  }

  // A row takes at least 16 bytes of text. Reserved with room to spare, so that the next file
  // of about the same size reuses the storage: only rows written touch memory, and growing
  // would take fresh pages.
  void reserveRows(size_t bytes) {
    if (file_.rows.capacity() < bytes / 16) file_.rows.reserve(bytes / 8);
  }

  // What a site sends in place of quotes: nothing, a web page, or a line saying it has none.
  bool holdsQuotes(std::string_view body) {
    if (body.empty()) return refuse(0, "plik jest pusty");
    if (looksLikeHtml(body))
      return refuse(0, "to strona HTML, nie plik z notowaniami (serwis odmowil pobrania?)");
    if (saysNoData(body))
      return refuse(
          0, stringFormat("serwis nie podal notowan (%s)",
                          quoted(body.substr(0, std::min<size_t>(body.size(), 11))).c_str()));
    return true;
  }

  // The first line that holds anything names the layout, and is its header if it has one; every
  // line after it is a row.
  bool readLines(std::string_view bytes) {
    size_t at = 0;
    for (int number = 1; at < bytes.size(); ++number) {
      const std::string_view line = nextLine(bytes, at);
      if (trimmedCell(line).empty()) continue;
      if (layout_ == nullptr) {
        if (!begin(line, number)) return false;
        if (header_) continue;
      }
      if (!readRow(line, number)) return false;
    }
    // Lines of nothing but quotes and blanks hold no header and no row.
    return layout_ != nullptr || refuse(0, "plik jest pusty");
  }

  // The line that starts at `at`, without its line end; `at` moves past it.
  static std::string_view nextLine(std::string_view bytes, size_t& at) {
    size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  bool begin(std::string_view line, int number) {
    separator_ = line.find(';') != std::string_view::npos ? ';' : ',';
    if (!recognise(line, number)) return false;
    if (layout_->ticker < 0) lastRowOf_.assign(1, -1);
    return true;
  }

  bool recognise(std::string_view line, int number) {
    fields_.split(line, separator_);
    if (knownHeader() || headerless()) return true;
    return refuse(number, stringFormat("nieznany naglowek %s (opis formatow: docs/moxdb.md)",
                                       quoted(line).c_str()));
  }

  bool knownHeader() {
    std::string folded;
    const size_t count = std::min(fields_.count, Fields::KEPT);
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) folded += ',';
      for (char ch : fields_.value(i)) folded += lowerLetter(ch);
    }
    for (const HeaderLayout& layout : HEADERS) {
      if (folded == layout.header) {
        layout_ = &layout;
        header_ = true;
        for (size_t i = 0; i < count; ++i) names_.emplace_back(fields_.value(i));
        return true;
      }
    }
    return false;
  }

  // A first line shaped like a row of the layout that may come without a header.
  bool headerless() {
    if ((fields_.count != HEADERLESS_COLUMNS && fields_.count != HEADERLESS_COLUMNS - 1) ||
        !compactDate(fields_.value(static_cast<size_t>(HEADERLESS.date))) ||
        fields_.value(0).empty())
      return false;
    layout_ = &HEADERLESS;
    header_ = false;
    for (const char* name :
         {"<TICKER>", "<DTYYYYMMDD>", "<OPEN>", "<HIGH>", "<LOW>", "<CLOSE>", "<VOL>"})
      names_.emplace_back(name);
    return true;
  }

  // A field quoted in a refusal.
  static std::string quoted(std::string_view text) { return "\"" + shownField(text) + "\""; }

  std::string field(int index) const {
    return stringFormat("kolumna %d (%s)", index + 1, names_[static_cast<size_t>(index)].c_str());
  }
  std::string_view fieldText(int index) const { return fields_.value(static_cast<size_t>(index)); }
  int fieldColumn(int index) const { return fields_.columns[static_cast<size_t>(index)]; }

  // A decimal number; in files with ';' between fields the decimal mark is ','.
  std::optional<double> number(std::string_view text) const {
    char buffer[64];
    if (text.empty() || text.size() >= sizeof buffer) return std::nullopt;
    if (separator_ == ';') {
      for (size_t i = 0; i < text.size(); ++i) buffer[i] = text[i] == ',' ? '.' : text[i];
      text = std::string_view(buffer, text.size());
    }
    double value = 0;
    const char* const last = text.data() + text.size();
    auto [end, error] = std::from_chars(text.data(), last, value);
    if (error != std::errc() || end != last) return std::nullopt;
    // "inf", "nan" and figures beyond a float would be stored as an infinity: no price.
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return std::nullopt;
    return value;
  }

  // Volumes are mostly whole numbers, read digit by digit; the rest as any number.
  std::optional<double> count(std::string_view text) const {
    if (!text.empty() && text.size() <= 15) {
      uint64_t whole = 0;
      size_t i = 0;
      for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        whole = whole * 10 + static_cast<uint64_t>(text[i] - '0');
      if (i == text.size()) return static_cast<double>(whole);
    }
    return number(text);
  }

  // A row may end before its volume (and the open interest after it): real index files have
  // such rows. One that ends earlier, or has more fields than its header, is refused.
  bool rightWidth(std::string_view line, int number) {
    const size_t expected = names_.size();
    const size_t count = fields_.count;
    if (count == expected) return true;
    const int volume = layout_->volume;
    if (count < expected && volume >= 0 && count >= static_cast<size_t>(volume)) return true;
    if (count > expected)
      return refuse(number,
                    stringFormat("%zu kolumn zamiast %zu; nadmiarowa kolumna %zu", count, expected,
                                 expected + 1),
                    fields_.columns[expected]);
    return refuse(number,
                  stringFormat("%zu kolumn zamiast %zu; brak: %s", count, expected,
                               field(static_cast<int>(count)).c_str()),
                  static_cast<int>(line.size()) + 1);
  }

  bool readRow(std::string_view line, int number) {
    fields_.split(line, separator_);
    if (!rightWidth(line, number)) return false;
    if (!dailyRow()) return true;
    QuoteRow row;
    row.line = number;
    if (!readTicker(row) || !readDate(row) || !readClose(row) || !readVolume(row) ||
        !inOrder(row, fieldColumn(layout_->date)))
      return false;
    file_.rows.push_back(row);
    return true;
  }

  // A file of many tickers may hold other periods than a day: their rows are left out.
  bool dailyRow() const {
    if (layout_->period < 0) return true;
    const std::string_view period = fieldText(layout_->period);
    return period.size() == 1 && upperLetter(period[0]) == 'D';
  }

  bool readTicker(QuoteRow& row) {
    row.ticker = 0;
    const int index = layout_->ticker;
    if (index < 0) return true;
    const std::string_view ticker = fieldText(index);
    if (ticker.empty())
      return refuse(row.line, field(index) + ": brak tickera", fieldColumn(index));
    row.ticker = tickerIndex(ticker);
    return true;
  }

  bool readDate(QuoteRow& row) {
    const int index = layout_->date;
    const std::string_view dateText = fieldText(index);
    std::optional<Date> date = layout_->form == DateForm::compact            ? compactDate(dateText)
                               : dateText.size() == 10 && dateText[4] == '-' ? isoDate(dateText)
                                                                             : textDate(dateText);
    if (!date)
      return refuse(
          row.line,
          stringFormat("%s: %s nie jest data", field(index).c_str(), quoted(dateText).c_str()),
          fieldColumn(index));
    row.date = *date;
    return true;
  }

  bool readClose(QuoteRow& row) {
    const int index = layout_->close;
    const std::string_view closeText = fieldText(index);
    std::optional<double> close = number(closeText);
    if (!close)
      return refuse(
          row.line,
          stringFormat("%s: %s nie jest liczba", field(index).c_str(), quoted(closeText).c_str()),
          fieldColumn(index));
    if (!(*close > 0))
      return refuse(row.line, field(index) + ": kurs musi byc wiekszy od zera", fieldColumn(index));
    // The database holds floats: a close below their normal range would be stored as 0 (not
    // quoted) or as a figure no view can show.
    if (!std::isnormal(static_cast<float>(*close)))
      return refuse(row.line,
                    stringFormat("%s: kurs %s jest za maly, by go zapisac w bazie",
                                 field(index).c_str(), quoted(closeText).c_str()),
                    fieldColumn(index));
    row.close = *close;
    return true;
  }

  bool readVolume(QuoteRow& row) {
    const int index = layout_->volume;
    row.volume = 0;
    row.noVolume = false;
    if (index < 0) return true;
    const std::string_view volumeField =
        fields_.count > static_cast<size_t>(index) ? fieldText(index) : std::string_view();
    // An empty volume field is as good as none.
    row.noVolume = volumeField.empty();
    if (row.noVolume) return true;
    std::optional<double> volume = count(volumeField);
    if (!volume || *volume < 0)
      return refuse(row.line,
                    stringFormat("%s: %s nie jest liczba nieujemna", field(index).c_str(),
                                 quoted(volumeField).c_str()),
                    fieldColumn(index));
    row.volume = *volume == 0 ? 0.0 : *volume;  // -0 is stored as 0
    return true;
  }

  uint32_t tickerIndex(std::string_view text) {
    std::vector<std::string>& tickers = file_.tickers;
    auto same = [text](const std::string& ticker) {
      if (ticker.size() != text.size()) return false;
      for (size_t i = 0; i < text.size(); ++i)
        if (ticker[i] != upperLetter(text[i])) return false;
      return true;
    };
    if (!tickers.empty() && same(tickers[lastTicker_])) return lastTicker_;
    std::string ticker(text);
    for (char& ch : ticker) ch = upperLetter(ch);
    auto [found, added] = indexOf_.emplace(ticker, static_cast<uint32_t>(tickers.size()));
    if (added) {
      tickers.push_back(ticker);
      lastRowOf_.push_back(-1);
    }
    lastTicker_ = found->second;
    return lastTicker_;
  }

  // Each ticker's dates rise through the file.
  bool inOrder(const QuoteRow& row, int column) {
    long& last = lastRowOf_[row.ticker];
    if (last >= 0) {
      const QuoteRow& previous = file_.rows[static_cast<size_t>(last)];
      if (!(previous.date < row.date)) {
        const char* what = previous.date == row.date ? "powtorzona data" : "data wczesniejsza niz";
        return refuse(
            row.line,
            stringFormat("%s %s w wierszu %d", what, isoText(previous.date).c_str(), previous.line),
            column);
      }
    }
    last = static_cast<long>(file_.rows.size());
    return true;
  }

  const std::string& name_;
  QuoteFile& file_;
  std::string& problem_;
  char separator_ = ',';
  const HeaderLayout* layout_ = nullptr;
  bool header_ = false;
  std::vector<std::string> names_;
  Fields fields_;
  std::map<std::string, uint32_t> indexOf_;
  std::vector<long> lastRowOf_;
  uint32_t lastTicker_ = 0;
};

}  // namespace

std::string codeOfName(std::string_view name) {
  std::string code(name);
  for (char& ch : code) ch = upperLetter(storedCodeChar(ch));
  return code;
}

std::string tickerOfName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  const size_t dot = path.rfind('.');
  if (dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
  // A browser's repeat download: "pzu_d (3).csv".
  const size_t open = path.rfind('(');
  if (open != std::string_view::npos && open > 0 && path.size() > open + 2 && path.back() == ')' &&
      path.substr(open + 1, path.size() - open - 2).find_first_not_of("0123456789") ==
          std::string_view::npos) {
    path = path.substr(0, open);
    if (path.size() > 1 && path.back() == ' ') path.remove_suffix(1);
  }
  if (path.size() > 2 && path[path.size() - 2] == '_' && lowerLetter(path.back()) == 'd')
    path.remove_suffix(2);
  return codeOfName(path);
}

bool tickerNamedByFile(std::string_view start) {
  QuoteFile file;
  std::string problem;
  return Reader("", file, problem).namesNoTicker(start);
}

bool readQuoteFile(const std::string& name, std::string_view fileName, std::string_view bytes,
                   QuoteFile& file, std::string& problem) {
  Reader reader(name, file, problem);
  if (!reader.read(bytes)) return false;
  if (file.oneTicker) file.tickers.assign(1, tickerOfName(fileName));
  return true;
}
