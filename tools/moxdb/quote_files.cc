/*
 * Reads the text of a quote file into rows of ticker, date, close and volume, or gives one message
 * saying where and why it was refused. readQuoteFile hands the bytes to a Reader, which turns away
 * empty bodies, web pages and "no data" replies, then lets the first line that is not blank choose
 * a layout from HEADERS. That layout, the separator and the column names are kept in the Reader
 * and steer how each later line is split, checked and appended. Files without a ticker column get
 * their ticker from the file name at the end.
 */
#include "tools/moxdb/quote_files.h"

#include <charconv>
#include <cstring>
#include <map>
#include <optional>

#include "tools/moxdb/moxdb.h"

namespace {

// `text` dates go through textDate, `compact` ones through compactDate.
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

// A header must match one of these strings in full, and the numbers are positions in that same
// string: in "date,open,high,low,close,adj close,volume" the close is 4 and the volume 6, so the
// adjusted close at 5 is not read. The literals with \x99 are cut in two because the following "c"
// is a hex digit and would join the escape. HEADERLESS is the last entry, so a new layout has to
// go in before it.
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
// A file without a header: one line per ticker for one session, the columns of the last row.
constexpr const HeaderLayout& HEADERLESS = HEADERS[std::size(HEADERS) - 1];
// Must equal the number of fields in the last entry's header.
constexpr size_t HEADERLESS_COLUMNS = 7;

constexpr std::string_view BYTE_ORDER_MARK = "\xef\xbb\xbf";

bool isBlank(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

// Blanks go first, then at most one pair of quotes; blanks inside the quotes stay. The size check
// keeps a lone quote mark from being taken as both ends of a pair.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  return text;
}

// Folds ASCII letters only, whatever the locale. Bytes of accented letters pass unchanged, so in a
// header they have to match HEADERS exactly.
char lower(char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}
char upper(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// Only `text` is folded, so `prefix` must be given in lower case.
bool startsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != prefix[i]) return false;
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

// The fields of one line, with their byte columns (from 1) for messages.
struct Fields {
  std::vector<std::string_view> values;
  std::vector<int> columns;

  // Separators inside quotes still split. A line with n separators gives n + 1 fields, and a
  // trailing separator gives an empty last one.
  void split(std::string_view line, char separator) {
    values.clear();
    columns.clear();
    size_t start = 0;
    while (true) {
      const size_t end = line.find(separator, start);
      const size_t stop = end == std::string_view::npos ? line.size() : end;
      values.push_back(trimmed(line.substr(start, stop - start)));
      // The column is where the field starts before trimming: in "a, b" the second field is
      // reported at column 3, the blank.
      columns.push_back(static_cast<int>(start) + 1);
      if (end == std::string_view::npos) return;
      start = end + 1;
    }
  }
};

// Reads one file: call read once on a fresh object, as the layout, names and ticker positions
// build up during it. It holds references to the name, the file and the problem text, which must
// outlive it.
class Reader {
 public:
  Reader(const std::string& name, QuoteFile& file, std::string& problem)
      : name_(name), file_(file), problem_(problem) {}

  bool read(std::string_view bytes) {
    // The mark has to go before the first line is split, or it would become part of the first
    // header field and no layout would match.
    if (bytes.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
      bytes.remove_prefix(BYTE_ORDER_MARK.size());
    // The trimmed body serves only the checks below. The loop walks the untrimmed bytes, so that
    // blank lines at the top still count in the reported line numbers.
    const std::string_view body = trimmed(bytes);
    if (body.empty()) return refuse(0, "plik jest pusty");
    if (looksLikeHtml(body))
      return refuse(0, "to strona HTML, nie plik z notowaniami (serwis odmowil pobrania?)");
    if (saysNoData(body))
      return refuse(0,
                    stringFormat("serwis nie podal notowan (\"%.*s\")",
                                 static_cast<int>(std::min<size_t>(body.size(), 11)), body.data()));
    size_t at = 0;
    int number = 0;
    bool first = true;
    while (at < bytes.size()) {
      size_t end = bytes.find('\n', at);
      if (end == std::string_view::npos) end = bytes.size();
      std::string_view line = bytes.substr(at, end - at);
      // After a last line without a line end this is one past the size, which the loop condition
      // takes as the end.
      at = end + 1;
      ++number;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (trimmed(line).empty()) continue;
      if (first) {
        first = false;
        // Decided once for the file: a single ';' in the first line is enough. The choice also
        // sets the decimal mark that number() expects.
        separator_ = line.find(';') != std::string_view::npos ? ';' : ',';
        if (!recognise(line, number)) return false;
        // A header is used up here; without one the first line is itself a row and goes on to
        // readRow.
        if (header_) continue;
      }
      if (!readRow(line, number)) return false;
    }
    file_.layout = layout_->layout;
    file_.oneTicker = layout_->ticker < 0;
    return true;
  }

 private:
  // Returns false in every case, so that callers can report and leave in one statement. A line or
  // column of 0 means there is none to show.
  bool refuse(int line, const std::string& what, int column = 0) {
    if (line == 0)
      problem_ = stringFormat("%s: %s", name_.c_str(), what.c_str());
    else if (column == 0)
      problem_ = stringFormat("%s:%d: %s", name_.c_str(), line, what.c_str());
    else
      problem_ = stringFormat("%s:%d:%d: %s", name_.c_str(), line, column, what.c_str());
    return false;
  }

  // Joins the folded fields with commas whatever the separator was, so "Date;Open;High;Low;Close"
  // matches the same entry as its comma form.
  bool recognise(std::string_view line, int number) {
    fields_.split(line, separator_);
    std::string folded;
    for (size_t i = 0; i < fields_.values.size(); ++i) {
      if (i > 0) folded += ',';
      for (char ch : fields_.values[i]) folded += lower(ch);
    }
    for (const HeaderLayout& layout : HEADERS) {
      if (folded == layout.header) {
        layout_ = &layout;
        header_ = true;
        for (std::string_view value : fields_.values) names_.emplace_back(value);
        return true;
      }
    }
    // Without a known header, the line must have the right number of fields, a compact date in its
    // place and a ticker that is not empty; a misspelt header fails on the date and is refused.
    if (fields_.values.size() == HEADERLESS_COLUMNS &&
        compactDate(fields_.values[static_cast<size_t>(HEADERLESS.date)]) &&
        !fields_.values[0].empty()) {
      layout_ = &HEADERLESS;
      header_ = false;
      for (const char* name :
           {"<TICKER>", "<DTYYYYMMDD>", "<OPEN>", "<HIGH>", "<LOW>", "<CLOSE>", "<VOL>"})
        names_.emplace_back(name);
      return true;
    }
    return refuse(number,
                  stringFormat("nieznany naglowek \"%.*s\" (opis formatow: docs/moxdb.md)",
                               static_cast<int>(std::min<size_t>(line.size(), 80)), line.data()));
  }

  std::string field(int index) const {
    return stringFormat("kolumna %d (%s)", index + 1, names_[static_cast<size_t>(index)].c_str());
  }

  // A decimal number; in files with ';' between fields the decimal mark is ','.
  std::optional<double> number(std::string_view text) const {
    // Text of 64 characters or more is no number, which also keeps the copy below within the
    // buffer.
    char buffer[64];
    if (text.empty() || text.size() >= sizeof buffer) return std::nullopt;
    if (separator_ == ';') {
      // std::from_chars knows only '.' as the decimal mark, so "12,5" is copied as "12.5". A '.'
      // already there is kept and works too.
      for (size_t i = 0; i < text.size(); ++i) buffer[i] = text[i] == ',' ? '.' : text[i];
      text = std::string_view(buffer, text.size());
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole field must be used up: "12.5x" parses as far as the x and is refused.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
  }

  bool readRow(std::string_view line, int number) {
    fields_.split(line, separator_);
    // The names fix the width: each row must have exactly as many fields as the header, or the
    // seven of a file without one.
    const size_t expected = names_.size();
    if (fields_.values.size() != expected)
      return refuse(number,
                    stringFormat("%zu kolumn zamiast %zu", fields_.values.size(), expected));
    const HeaderLayout& layout = *layout_;
    auto value = [this](int index) { return fields_.values[static_cast<size_t>(index)]; };
    auto column = [this](int index) { return fields_.columns[static_cast<size_t>(index)]; };
    if (layout.period >= 0) {
      // Rows of other periods are dropped before their date and prices are looked at, so bad
      // values in them do not refuse the file. Their width has already been checked.
      std::string_view period = value(layout.period);
      if (period.size() != 1 || upper(period[0]) != 'D') return true;  // not a daily row
    }
    QuoteRow row;
    row.line = number;
    if (layout.ticker >= 0) {
      std::string_view ticker = value(layout.ticker);
      if (ticker.empty())
        return refuse(number, field(layout.ticker) + ": brak tickera", column(layout.ticker));
      row.ticker.resize(ticker.size());
      for (size_t i = 0; i < ticker.size(); ++i) row.ticker[i] = upper(ticker[i]);
    }
    std::string_view dateText = value(layout.date);
    std::optional<Date> date =
        layout.form == DateForm::compact ? compactDate(dateText) : textDate(dateText);
    if (!date)
      return refuse(number,
                    stringFormat("%s: \"%.*s\" nie jest data", field(layout.date).c_str(),
                                 static_cast<int>(dateText.size()), dateText.data()),
                    column(layout.date));
    row.date = *date;
    std::optional<double> close = this->number(value(layout.close));
    if (!close)
      return refuse(
          number,
          stringFormat("%s: \"%.*s\" nie jest liczba", field(layout.close).c_str(),
                       static_cast<int>(value(layout.close).size()), value(layout.close).data()),
          column(layout.close));
    // Written as a negation so that NaN, which from_chars can return and which compares false with
    // everything, is refused as well.
    if (!(*close > 0))
      return refuse(number, field(layout.close) + ": kurs musi byc wiekszy od zera",
                    column(layout.close));
    row.close = *close;
    // Stays 0 when the layout has no volume column.
    row.volume = 0;
    if (layout.volume >= 0) {
      std::optional<double> volume = this->number(value(layout.volume));
      if (!volume || *volume < 0)
        return refuse(
            number,
            stringFormat("%s: \"%.*s\" nie jest liczba nieujemna", field(layout.volume).c_str(),
                         static_cast<int>(value(layout.volume).size()),
                         value(layout.volume).data()),
            column(layout.volume));
      row.volume = *volume;
    }
    // Has to run before the row is appended, since inOrder takes the back of `rows` as the row
    // before this one.
    if (!inOrder(row, column(layout.date))) return false;
    file_.rows.push_back(std::move(row));
    return true;
  }

  // Each ticker's dates rise through the file.
  bool inOrder(const QuoteRow& row, int column) {
    const QuoteRow* previous = nullptr;
    // Rows of the same ticker usually follow each other, and then no map lookup is needed. In a
    // file with no ticker column all tickers are still empty here, so the whole file is checked as
    // one run.
    if (!file_.rows.empty() && file_.rows.back().ticker == row.ticker) {
      previous = &file_.rows.back();
    } else if (!file_.rows.empty()) {
      const QuoteRow& last = file_.rows.back();
      // Noted only when the ticker changes. For rows A, A, B, A the third row stores A at 1, and
      // the fourth stores B at 2, finds A at 1 and compares its date with that row.
      lastOfTicker_[last.ticker] = file_.rows.size() - 1;
      auto found = lastOfTicker_.find(row.ticker);
      if (found != lastOfTicker_.end()) previous = &file_.rows[found->second];
    }
    if (previous == nullptr || previous->date < row.date) return true;
    const char* what = previous->date == row.date ? "powtorzona data" : "data wczesniejsza niz";
    return refuse(
        row.line,
        stringFormat("%s %s w wierszu %d", what, isoText(previous->date).c_str(), previous->line),
        column);
  }

  const std::string& name_;
  QuoteFile& file_;
  std::string& problem_;
  char separator_ = ',';
  // Points into HEADERS; recognise sets it, and readRow depends on it.
  const HeaderLayout* layout_ = nullptr;
  bool header_ = false;
  // Column names as the file spells them, for messages; their count is the width expected of a
  // row.
  std::vector<std::string> names_;
  Fields fields_;
  std::map<std::string, size_t> lastOfTicker_;
};

}  // namespace

// Takes the file name without folders, its last extension and a closing "_d", in upper case:
// "dane/pkn_d.csv" becomes "PKN".
std::string tickerOfName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  const size_t dot = path.rfind('.');
  // A dot in first place is not an extension, so ".csv" does not become an empty name.
  if (dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
  // Needs more than two characters, so that a file named just "_d" keeps its name.
  if (path.size() > 2 && path[path.size() - 2] == '_' && lower(path.back()) == 'd')
    path.remove_suffix(2);
  std::string ticker(path);
  for (char& ch : ticker) ch = upper(ch);
  return ticker;
}

// Starts from an empty `file`, so nothing carries over from an earlier call. When it returns
// false, `problem` holds the message and `file` may hold the rows read before the refusal, so use
// it only after true.
bool readQuoteFile(const std::string& name, std::string_view bytes, QuoteFile& file,
                   std::string& problem) {
  file = QuoteFile{};
  Reader reader(name, file, problem);
  if (!reader.read(bytes)) return false;
  // `oneTicker` is set at the end of a successful read, so the names can only be filled in here.
  if (file.oneTicker) {
    const std::string ticker = tickerOfName(name);
    for (QuoteRow& row : file.rows) row.ticker = ticker;
  }
  return true;
}
