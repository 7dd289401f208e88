#include "tools/moxdb/readers/quote_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "database/quote_database.h"
#include "reports/holding_line.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/readers/text_reader.h"

namespace {

enum class DateForm { text, compact };

// A layout as its header names it: the header's fields folded, joined by commas, and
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

// Only the first fields are read: any layout's last column is its tenth.
constexpr size_t KEPT_FIELDS = 16;

bool isBlank(char ch) {
  return ch == '\n' || isTextBlank(ch);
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

class Reader {
 public:
  Reader(const std::string& name, QuoteFile& file, std::string& problem)
      : name_(name), file_(file), problem_(problem) {
    file_.rows.clear();
    file_.tickers.clear();
  }

  bool read(std::string_view bytes) {
    reserveRows(bytes.size());
    std::string_view body = bytes;
    if (body.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
      body.remove_prefix(BYTE_ORDER_MARK.size());
    if (!holdsQuotes(trimmedCell(body)) || !readLines(bytes)) return false;
    file_.layout = layout_->layout;
    file_.oneTicker = layout_->ticker < 0;
    return true;
  }

  // Whether the first line that holds anything names a layout without a ticker column.
  bool namesNoTicker(std::string_view bytes) {
    TextReader lines(bytes, OPTIONS);
    return lines.next() && lines.openQuote() == 0 && recognise(lines) && layout_->ticker < 0;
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
    TextReader lines(bytes, OPTIONS);
    lines_ = &lines;
    while (lines.next()) {
      if (lines.openQuote() != 0)
        return refuse(lines.line(), "niezamkniety cudzyslow", lines.openQuote());
      if (layout_ == nullptr) {
        if (!begin(lines)) return false;
        if (header_) continue;
      }
      if (!readRow(lines.line())) return false;
    }
    // Lines of nothing but quotes and blanks hold no header and no row.
    return layout_ != nullptr || refuse(0, "plik jest pusty");
  }

  bool begin(TextReader& lines) {
    if (!recognise(lines))
      return refuse(lines.line(),
                    stringFormat("nieznany naglowek %s (opis formatow: docs/moxdb.md)",
                                 quoted(lines.text()).c_str()));
    if (layout_->ticker < 0) lastRowOf_.assign(1, -1);
    return true;
  }

  bool recognise(TextReader& lines) {
    lines_ = &lines;
    return knownHeader(lines) || headerless();
  }

  // The header's names folded, so that case and either encoding of the Polish letters match.
  bool knownHeader(TextReader& lines) {
    std::string folded;
    const size_t count = lines.keptCount();
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) folded += ',';
      folded += lines.folded(lines.field(i));
    }
    for (const HeaderLayout& layout : HEADERS) {
      if (folded == layout.header) {
        layout_ = &layout;
        header_ = true;
        for (size_t i = 0; i < count; ++i) names_.emplace_back(lines.field(i).text);
        return true;
      }
    }
    return false;
  }

  // A first line shaped like a row of the layout that may come without a header.
  bool headerless() {
    const size_t count = lines_->fieldCount();
    if ((count != HEADERLESS_COLUMNS && count != HEADERLESS_COLUMNS - 1) ||
        !compactDate(fieldText(HEADERLESS.date)) || fieldText(0).empty())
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
  std::string_view fieldText(int index) const {
    return lines_->field(static_cast<size_t>(index)).text;
  }
  int fieldColumn(int index) const { return lines_->field(static_cast<size_t>(index)).column; }

  // A decimal number; in files with ';' between fields the decimal mark is ','.
  std::optional<double> number(std::string_view field) const {
    if (field.empty() || field.size() >= 64) return std::nullopt;
    // Without a decimal comma there is nothing to change: a ',' stops the parse short of the end.
    const std::optional<std::string_view> plain =
        lines_->decimalComma() ? lines_->numberText(field) : field;
    if (!plain) return std::nullopt;
    const std::string_view text = *plain;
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
  bool rightWidth(int number) {
    const size_t expected = names_.size();
    const size_t count = lines_->fieldCount();
    if (count == expected) return true;
    const int volume = layout_->volume;
    if (count < expected && volume >= 0 && count >= static_cast<size_t>(volume)) return true;
    if (count > expected)
      return refuse(number,
                    stringFormat("%zu kolumn zamiast %zu; nadmiarowa kolumna %zu", count, expected,
                                 expected + 1),
                    fieldColumn(static_cast<int>(expected)));
    return refuse(number,
                  stringFormat("%zu kolumn zamiast %zu; brak: %s", count, expected,
                               field(static_cast<int>(count)).c_str()),
                  lines_->endColumn());
  }

  bool readRow(int number) {
    if (!rightWidth(number)) return false;
    if (!dailyRow()) return true;
    QuoteRow row;
    row.line = number;
    if (!readTicker(row) || !readDate(row) || !readClose(row) || !readVolume(row) || !inOrder(row))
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
    const Date date = layout_->form == DateForm::compact ? compactDay(dateText) : textDay(dateText);
    if (!date.ok())
      return refuse(
          row.line,
          stringFormat("%s: %s nie jest data", field(index).c_str(), quoted(dateText).c_str()),
          fieldColumn(index));
    row.date = date;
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
        lines_->fieldCount() > static_cast<size_t>(index) ? fieldText(index) : std::string_view();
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
  bool inOrder(const QuoteRow& row) {
    long& last = lastRowOf_[row.ticker];
    if (last >= 0) {
      const QuoteRow& previous = file_.rows[static_cast<size_t>(last)];
      if (!(previous.date < row.date)) {
        const char* what = previous.date == row.date ? "powtorzona data" : "data wczesniejsza niz";
        return refuse(
            row.line,
            stringFormat("%s %s w wierszu %d", what, isoText(previous.date).c_str(), previous.line),
            fieldColumn(layout_->date));
      }
    }
    last = static_cast<long>(file_.rows.size());
    return true;
  }

  const std::string& name_;
  QuoteFile& file_;
  std::string& problem_;
  static constexpr TextOptions OPTIONS = {.keptFields = KEPT_FIELDS};
  TextReader* lines_ = nullptr;
  const HeaderLayout* layout_ = nullptr;
  bool header_ = false;
  std::vector<std::string> names_;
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
