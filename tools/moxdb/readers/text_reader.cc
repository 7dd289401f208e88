#include "tools/moxdb/readers/text_reader.h"

#include <bit>
#include <cstring>
#include <type_traits>

#include "database/quote_database.h"
#include "platform/shown_bytes.h"

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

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

size_t utf8Length(std::string_view text, size_t at) {
  return utf8SequenceLength(reinterpret_cast<const unsigned char*>(text.data()) + at,
                            text.size() - at);
}

inline std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isTextBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isTextBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool isDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

}  // namespace

TextReader::TextReader(std::string_view bytes, const TextOptions& options)
    : bytes_(bytes),
      options_(options),
      separator_(options.separator),
      kept_(options.keptFields),
      starts_(options.keptFields + 1),
      fields_(options.keptFields) {
  if (bytes_.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
    bytes_.remove_prefix(BYTE_ORDER_MARK.size());
    bom_ = true;
  }
  // A file without a quote is split without looking for one.
  quotes_ = options.quotes && bytes_.find('"') != std::string_view::npos;
}

bool TextReader::next() {
  while (at_ < bytes_.size()) {
    size_t end = bytes_.find('\n', at_);
    if (end == std::string_view::npos) end = bytes_.size();
    text_ = bytes_.substr(at_, end - at_);
    at_ = end + 1;
    ++line_;
    if (!text_.empty() && text_.back() == '\r') text_.remove_suffix(1);
    if (options_.comments == TextComments::rest)
      text_ = text_.substr(0, text_.find(options_.commentMark));
    size_t first = 0;
    while (first < text_.size() && isTextBlank(text_[first])) ++first;
    if (first == text_.size()) continue;
    if (options_.comments == TextComments::wholeLine && text_[first] == options_.commentMark &&
        isComment())
      continue;
    const bool decided = separator_ == 0;
    if (decided) separator_ = text_.find(';') != std::string_view::npos ? ';' : ',';
    split();
    // A line of one empty quoted field ("") holds nothing either, and decides nothing.
    if (count_ == 1 && openQuote_ == 0 && field(0).text.empty()) {
      if (decided) separator_ = 0;
      continue;
    }
    return true;
  }
  text_ = {};
  count_ = 0;
  return false;
}

// A line that starts with the comment mark: whether it is a comment.
bool TextReader::isComment() const {
  // Before the separator is known no line has been read: a header names no column with a '#'.
  return !options_.commentHoldsNoSeparator || separator_ == 0 ||
         text_.find(separator_) == std::string_view::npos;
}

inline void TextReader::keep(std::string_view raw, size_t start, size_t rawColumn) {
  if (count_ < kept_)
    fields_[count_] = {raw, static_cast<int>(start) + 1, static_cast<int>(rawColumn) + 1};
  ++count_;
}

void TextReader::split() {
  openQuote_ = 0;
  const std::string_view line = text_;
  const char* const data = line.data();
  const size_t size = line.size();
  if (separator_ == ' ') {
    listed_ = true;
    count_ = 0;
    for (size_t at = 0; at < size;) {
      while (at < size && isTextBlank(data[at])) ++at;
      if (at == size) break;
      size_t stop = at;
      while (stop < size && !isTextBlank(data[stop])) ++stop;
      keep(line.substr(at, stop - at), at, at);
      at = stop;
    }
    return;
  }
  // A line with a quote is read quote by quote; only a file that holds one has such lines.
  if (quotes_ && line.find('"') != std::string_view::npos) {
    splitQuoted();
    return;
  }
  listed_ = false;
  // Looks for the separator eight bytes at a time: quote files are mostly short fields, and
  // this is where reading them spends its time. Only where each field starts is written down,
  // into locals while the line is read (a store through a member's pointer could be the count,
  // which would then be loaded again for every field).
  constexpr uint64_t LOW7 = 0x7f7f7f7f7f7f7f7fULL;
  const uint64_t spread = 0x0101010101010101ULL * static_cast<uint8_t>(separator_);
  auto separators = [spread](const char* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    const uint64_t x = word ^ spread;  // a separator byte is now zero
    uint64_t zeros = ~(((x & LOW7) + LOW7) | x | LOW7);
    if constexpr (std::endian::native == std::endian::big) zeros = __builtin_bswap64(zeros);
    return zeros;
  };
  size_t* const starts = starts_.data();
  const size_t kept = kept_;
  size_t count = 0;
  // A line shorter than the fields kept cannot hold more of them: no field needs the check.
  auto scan = [&](auto roomy) {
    auto found = [&](size_t at) {
      if (roomy || count < kept) starts[count + 1] = at + 1;
      ++count;
    };
    size_t i = 0;
    for (; i + 8 <= size; i += 8)
      for (uint64_t zeros = separators(data + i); zeros != 0; zeros &= zeros - 1)
        found(i + static_cast<size_t>(std::countr_zero(zeros)) / 8);
    if (i < size && size >= 8) {
      // The last word ends with the line; its bytes already looked at are masked off.
      const size_t last = size - 8;
      for (uint64_t zeros = separators(data + last) & (~uint64_t{0} << (8 * (i - last)));
           zeros != 0; zeros &= zeros - 1)
        found(last + static_cast<size_t>(std::countr_zero(zeros)) / 8);
    } else {
      for (; i < size; ++i)
        if (data[i] == separator_) found(i);
    }
    found(size);
  };
  if (size < kept)
    scan(std::true_type());
  else
    scan(std::false_type());
  count_ = count;
}

// A quote opens a field only where the field has nothing but blanks yet; the text after the
// closing quote still belongs to the field.
void TextReader::splitQuoted() {
  listed_ = true;
  count_ = 0;
  const std::string_view line = text_;
  unquoted_.clear();
  unquoted_.reserve(line.size());  // never outgrown, so that the fields may point into it
  size_t fieldStart = 0, textStart = 0;
  // Where the field's unquoted text would start in the line: after its opening quote, less the
  // blanks before the quote, which trimming takes first.
  size_t rawColumn = 0;
  bool quoted = false;
  auto end = [&](size_t at) {
    // The kept view ends where the unquoted text ends now; the next field's text follows it.
    keep(std::string_view(unquoted_).substr(textStart), fieldStart, rawColumn);
    textStart = unquoted_.size();
    fieldStart = rawColumn = at + 1;
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    if (quoted) {
      if (ch != '"') {
        unquoted_ += ch;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        unquoted_ += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (ch == '"' && trimmed(std::string_view(unquoted_).substr(textStart)).empty()) {
      quoted = true;
      openQuote_ = static_cast<int>(i) + 1;
      rawColumn = i + 1 - (unquoted_.size() - textStart);
    } else if (ch == separator_) {
      end(i);
    } else {
      unquoted_ += ch;
    }
  }
  end(line.size());
  if (!quoted) openQuote_ = 0;
}

TextEncoding TextReader::encoding() {
  if (encoding_) return *encoding_;
  size_t wellFormed = 0, stray = 0;
  if (!bom_) {
    for (size_t i = 0; i < bytes_.size();) {
      if (static_cast<uint8_t>(bytes_[i]) < 0x80) {
        ++i;
        continue;
      }
      const size_t length = utf8Length(bytes_, i);
      if (length > 0) {
        ++wellFormed;
        i += length;
      } else {
        ++stray;
        ++i;
      }
    }
  }
  encoding_ =
      bom_ || (wellFormed > 0 && wellFormed >= stray) ? TextEncoding::utf8 : TextEncoding::cp1250;
  return *encoding_;
}

std::string TextReader::folded(const TextField& field, int* strayColumn) {
  const std::string_view text = field.text;
  // The encoding is decided, over the whole file, only for a name that needs it.
  bool utf8 = true;
  for (char ch : text)
    if (static_cast<uint8_t>(ch) >= 0x80) {
      utf8 = encoding() == TextEncoding::utf8;
      break;
    }
  if (strayColumn) *strayColumn = 0;
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte < 0x80) {
      plain += lowerLetter(text[i]);
      continue;
    }
    char letter = 0;
    for (const PolishLetter& polish : POLISH_LETTERS) {
      if (utf8 && (text.substr(i, 2) == polish.utf8Lower || text.substr(i, 2) == polish.utf8Upper))
        letter = polish.plain;
      else if (!utf8 && (byte == polish.cp1250Lower || byte == polish.cp1250Upper))
        letter = polish.plain;
      if (letter) break;
    }
    if (letter) {
      plain += letter;
      if (utf8) ++i;
      continue;
    }
    const size_t length = utf8 ? utf8Length(text, i) : 1;
    if (length == 0) {
      if (strayColumn && *strayColumn == 0) *strayColumn = field.textColumn + static_cast<int>(i);
      plain += text[i];
      continue;
    }
    plain.append(text.substr(i, length));
    i += length - 1;
  }
  return plain;
}

std::optional<std::string_view> TextReader::numberText(std::string_view text, bool thousands) {
  const bool comma = text.find(',') != std::string_view::npos;
  if (comma && !decimalComma()) return std::nullopt;
  if (!comma && !thousands) return text;
  const std::string_view noBreak =
      thousands && encoding() == TextEncoding::utf8 ? "\xC2\xA0" : "\xA0";
  const bool grouped = thousands && (text.find(' ') != std::string_view::npos ||
                                     text.find(noBreak) != std::string_view::npos);
  if (!comma && !grouped) return text;
  number_.clear();
  // Digits since the last group mark, and whether one was seen: every group after the first
  // holds three digits, and a group mark stands between digits.
  int digits = 0;
  bool group = false, integral = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const bool mark = grouped && (ch == ' ' || text.substr(i, noBreak.size()) == noBreak);
    if (mark) {
      if (!integral) return std::nullopt;
      if (digits == 0 || digits > 3 || (group && digits != 3) || i + 1 >= text.size())
        return std::nullopt;
      group = true;
      digits = 0;
      if (ch != ' ') i += noBreak.size() - 1;
      continue;
    }
    if (isDigit(ch)) {
      ++digits;
    } else if (integral && (ch == ',' || ch == '.' || ch == 'e' || ch == 'E')) {
      if (group && digits != 3) return std::nullopt;
      integral = false;
    } else if (integral && ch != '-' && ch != '+') {
      integral = false;
    }
    number_ += ch == ',' ? '.' : ch;
  }
  if (group && integral && digits != 3) return std::nullopt;
  return std::string_view(number_);
}
