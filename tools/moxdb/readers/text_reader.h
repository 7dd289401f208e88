// The one reader of the text files that people and other programs write: quote files, the
// journal, the map of tickers, broker exports. It splits the bytes into lines and fields, and
// answers what every such file asks alike: the encoding, the separator, quoted fields, numbers
// with a decimal comma, header names compared without case or Polish letters, and where a field
// is (line and column) for a message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TextEncoding { utf8, cp1250 };

// Blanks as the fields are trimmed of them.
inline bool isTextBlank(char ch) {
  // Most bytes are above all three: one comparison for them.
  return static_cast<unsigned char>(ch) <= ' ' && (ch == ' ' || ch == '\t' || ch == '\r');
}

// Which lines hold nothing to read.
enum class TextComments {
  none,       // only lines of blanks
  wholeLine,  // also a line whose text starts with the mark
  rest,       // from the mark to the line's end, wherever it stands
};

struct TextOptions {
  // Between fields. 0: the first line read decides, ';' when it holds one, else ','. ' ': the
  // fields are the words between runs of blanks.
  char separator = 0;
  bool quotes = true;  // a field in double quotes may hold the separator; "" stands for one '"'
  TextComments comments = TextComments::none;
  char commentMark = '#';
  // A comment line of `wholeLine` also holds no separator once the separator is known, so that
  // a line a spreadsheet wrote starting with an error value ("#ARG!;...") stays a line.
  bool commentHoldsNoSeparator = false;
  // Fields after these are counted, not kept: a hostile line of separators costs no memory.
  size_t keptFields = 64;
};

struct TextField {
  std::string_view text;  // without its blanks and quotes
  int column = 0;         // where the field starts, from 1, in bytes
  int textColumn = 0;     // where its text starts
};

class TextReader {
 public:
  // `bytes` must outlive the reader; a leading byte-order mark is skipped.
  TextReader(std::string_view bytes, const TextOptions& options);

  // Moves to the next line that holds anything; false at the end of the file.
  bool next();

  int line() const { return line_; }               // from 1
  std::string_view text() const { return text_; }  // the line without its end
  int endColumn() const { return static_cast<int>(text_.size()) + 1; }
  // The column of a quote the line leaves open, else 0.
  int openQuote() const { return openQuote_; }

  size_t fieldCount() const { return count_; }
  // Only the kept ones, index < keptCount(). Trimmed here, as it is read: most fields of a quote
  // file never are.
  TextField field(size_t index) const {
    TextField field;
    if (listed_) {
      field = fields_[index];
    } else {
      const size_t start = starts_[index];
      const int column = static_cast<int>(start) + 1;
      field = {std::string_view(text_.data() + start, starts_[index + 1] - 1 - start), column,
               column};
    }
    while (!field.text.empty() && isTextBlank(field.text.front())) {
      field.text.remove_prefix(1);
      ++field.textColumn;
    }
    while (!field.text.empty() && isTextBlank(field.text.back())) field.text.remove_suffix(1);
    return field;
  }
  size_t keptCount() const { return count_ < kept_ ? count_ : kept_; }

  char separator() const { return separator_; }
  // Decided from the whole file, the first time it is asked: UTF-8 with a byte-order mark, or
  // when some byte above 7Fh starts a well-formed UTF-8 character; else CP1250, the code page a
  // Polish spreadsheet saves in. So one stray byte in a UTF-8 file leaves it UTF-8.
  TextEncoding encoding();

  // A name as compared: lower case, the Polish letters of the file's encoding as their plain
  // ones, other bytes kept (so that they match nothing). `strayColumn` (when given) is set to
  // the column of the first byte that is not text in a UTF-8 file, 0 if none.
  std::string folded(const TextField& field, int* strayColumn = nullptr);

  // Whether ',' is this file's decimal mark: in files whose fields are separated by ';'.
  bool decimalComma() const { return separator_ == ';'; }
  // A number's text made plain for a parser: a decimal comma as '.', and with `thousands`, the
  // blanks and no-break spaces between groups of three digits left out. nullopt when it holds a
  // ',' that is not the file's decimal mark, or a thousands blank in a wrong place.
  std::optional<std::string_view> numberText(std::string_view text, bool thousands = false);

 private:
  void split();
  void splitQuoted();
  // `raw` is the field's text before trimming, whose first byte is at `rawColumn` (from 0).
  void keep(std::string_view raw, size_t start, size_t rawColumn);
  bool holdsNothing() const;
  bool isComment() const;

  std::string_view bytes_;
  TextOptions options_;
  size_t at_ = 0;
  int line_ = 0;
  std::string_view text_;
  char separator_;
  bool bom_ = false;
  std::optional<TextEncoding> encoding_;
  int openQuote_ = 0;
  size_t count_ = 0;
  size_t kept_;  // options_.keptFields, the size of fields_
  bool quotes_;  // the options read quotes and the file holds one
  // A line split at its separators keeps where each field starts (keptFields + 1 of them, the
  // first 0): a field ends before the next one's start. Words and quoted lines are listed whole
  // in `fields_`, untrimmed; `textColumn` is where the untrimmed text starts.
  bool listed_ = false;
  std::vector<size_t> starts_;
  std::vector<TextField> fields_;
  std::string unquoted_;  // a quoted line's fields, which `fields_` then point into
  std::string number_;
};
