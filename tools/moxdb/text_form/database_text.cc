/*
 * Turns a quote database and its trailing bytes into an editable line-based text, and reads such a
 * text back. Writing is a single pass over the tables. Reading has two stages: the lines are first
 * split into words and gathered in ParsedText with their line numbers, then fillDatabase checks
 * them against each other and fills the tables, because windows, codes and session numbers can be
 * judged only once the whole text is known. A fault at either stage is thrown as a TextError
 * naming its line, and readDatabaseText turns that into a false return. The two halves mirror each
 * other, so a change to how one writes a word needs the matching change in the other.
 */
#include "tools/moxdb/text_form/database_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "tools/moxdb/common/damage.h"
#include "tools/moxdb/common/messages.h"

namespace {

// The text form writes no note as "-", which a word can hold; the others as the program names
// them.
constexpr const char* NO_NOTE = "-";
// Layout only: readTail joins the lines again, so 70 bytes go out as lines of 32, 32 and 6 and
// come back as one run.
constexpr size_t TAIL_BYTES_PER_LINE = 32;

// ---- Writing -------------------------------------------------------------------------------

// Finite values in the fewest digits that read back to the same bits; anything else (NaN,
// infinities) as its bits, which is the only form that keeps a NaN's payload.
std::string figureText(uint32_t bits) {
  // Negative zero takes the whole-number branch below and prints as "-0", from which figureValue
  // restores the sign bit.
  float value;
  std::memcpy(&value, &bits, sizeof value);
  if (!std::isfinite(value)) return stringFormat("0x%08X", bits);
  // Whole numbers in plain digits: a volume of 100000 reads better than 1e+05.
  if (std::fabs(value) < 1e9f && std::trunc(value) == value)
    return stringFormat("%.0f", static_cast<double>(value));
  // %g with as many significant digits as the shortest text that reads back has, or one more
  // for the six floats (2^-96, 2^87, 2^90 and their negatives) whose shortest text lies on the
  // far side of them. The shortest text's own form would write 1000052.5 as 1.0000525e+06.
  char text[32];
  // Scientific form puts every significant digit before the 'e', which makes them easy to count.
  const auto shortest =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  // Stopping at the 'e' leaves the exponent's digits out: 1.0000525e+06 counts 8, and general form
  // with 8 digits then gives 1000052.5.
  int digits = 0;
  for (const char* at = text; at < shortest.ptr && *at != 'e'; ++at)
    if (*at >= '0' && *at <= '9') ++digits;
  // Starts from the shortest count and adds a digit until the text reads back to the same bits.
  // Nine digits are enough for any float, so the loop ends there at the latest.
  for (;; ++digits) {
    // This overwrites the shortest text in the same buffer, so its digits must have been counted
    // before.
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    float back = 0;
    std::from_chars(text, written.ptr, back);
    if (std::memcmp(&back, &value, sizeof value) == 0 || digits >= 9)
      return std::string(text, written.ptr);
  }
}

// Reinterprets the float, without converting it: 1.0f becomes 0x3F800000, which the overload above
// prints as "1".
std::string figureText(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return figureText(bits);
}

// Whatever escapes are written here have to stay among those splitLine accepts.
std::string quotedText(const uint8_t* bytes, size_t count) {
  return "\"" + escapeBytes(bytes, count) + "\"";
}

// A word needs no quotes when it holds no blank, quote, backslash, comment mark or odd byte.
std::string wordText(const uint8_t* bytes, size_t count) {
  // An empty word must be written as "", or it would vanish between the blanks and leave a quote
  // line one word short of the six readQuote demands.
  bool bare = count > 0;
  for (size_t i = 0; i < count; ++i) {
    uint8_t ch = bytes[i];
    if (ch <= 0x20 || ch >= 0x7f || ch == '"' || ch == '\\' || ch == '#') bare = false;
  }
  return bare ? std::string(bytes, bytes + count) : quotedText(bytes, count);
}

// Length of the characters without trailing padding, 0 when there is nothing else. Characters sit
// at bytes 1..CODE_LENGTH, so bytes[length] is the last one still counted; the length byte at
// index 0 is not consulted.
size_t trimmedLength(const LabelField& field, uint8_t pad) {
  size_t length = CODE_LENGTH;
  while (length > 0 && field.bytes[length] == pad) --length;
  return length;
}

// The characters up to the length byte when everything after them is padding, so the length
// needs no mention; otherwise the characters before the padding and the length spelt out.
std::string fieldText(const LabelField& field, uint8_t pad, const char* key,
                      const char* lengthKey) {
  // The stored length may disagree with the characters, and both must survive. For "ABC" padded
  // with blanks, a length byte of 3 gives code "ABC", 4 gives code "ABC " with the blank kept, and
  // 2 gives code "ABC" codelen 2.
  const size_t length = field.bytes[0];
  // A length above CODE_LENGTH also has to be spelt out, since taking that many characters would
  // read past the field.
  const size_t trimmed = trimmedLength(field, pad);
  if (length >= trimmed && length <= CODE_LENGTH)
    return stringFormat(" %s %s", key, quotedText(field.bytes.data() + 1, length).c_str());
  return stringFormat(" %s %s %s %zu", key, quotedText(field.bytes.data() + 1, trimmed).c_str(),
                      lengthKey, length);
}

// Codes from NOTE_CODES up have no name and go out as plain numbers, which noteValue takes back.
std::string noteText(uint8_t note) {
  if (note == 0) return NO_NOTE;
  return note < NOTE_CODES ? noteTexts[note] : std::to_string(note);
}

}  // namespace

// Companies and quotes are written in table order. The reader relies on that: company lines get
// their table index from their order, and quotes whose code several companies share are handed out
// in the same order.
std::string databaseText(const QuoteDatabase& db, const std::vector<uint8_t>& tail) {
  std::string text;
  // The first two counts let the reader notice company or session lines lost from the text.
  text += stringFormat("companies %d\nsessions %d\ndropped %d\n", db.companyCount, db.sessionCount,
                       db.droppedCount);
  for (int c = 0; c < db.companyCount; ++c) {
    const CompanyRecord& company = db.companies[c];
    text += stringFormat("\ncompany %d", company.companyNumber);
    text += fieldText(company.codeField, ' ', "code", "codelen");
    text += fieldText(company.nameField, ' ', "name", "namelen");
    text += stringFormat(" first %d span %d\nextra", company.firstSession, company.sessionSpan);
    // These figures are held as raw bits, so the overload taking uint32_t is chosen and the value
    // is not converted as an integer.
    for (uint32_t figure : company.extraFigures) text += " " + figureText(figure);
    text += "\n";
  }
  for (int row = 0; row < db.sessionCount; ++row) {
    text += stringFormat("\nsession %d", sessionNumber(db, row));
    text += fieldText(db.sessionLabels[row], '\0', "label", "len");
    text += " wig " + figureText(db.wigTable[row]) + "\n";
    for (int c = 0; c < db.companyCount; ++c) {
      const CompanyRecord& company = db.companies[c];
      // firstSession counts from 1 and row from 0: first 3 with span 2 covers rows 2 and 3. Cells
      // outside the window get no line and read back as zero.
      if (row < company.firstSession - 1 || row >= company.firstSession - 1 + company.sessionSpan)
        continue;
      // The code is taken without its padding and regardless of its length byte, matching
      // placeQuotes, which compares the padded characters alone.
      const uint8_t* code = company.codeField.bytes.data() + 1;
      text += "quote " + wordText(code, trimmedLength(company.codeField, ' '));
      text += " " + figureText(db.priceTable[c][row]);
      text += " " + noteText(db.noteCodeTable[c][row]);
      text += stringFormat(" %d ", db.noteNumberTable[c][row]);
      text += figureText(db.secondTable[c][row]) + "\n";
    }
  }
  // An empty tail writes no line at all.
  for (size_t at = 0; at < tail.size(); at += TAIL_BYTES_PER_LINE) {
    text += at == 0 ? "\ntail " : "tail ";
    for (size_t i = at; i < tail.size() && i < at + TAIL_BYTES_PER_LINE; ++i)
      text += stringFormat("%02X", tail[i]);
    text += "\n";
  }
  return text;
}

// ---- Reading -------------------------------------------------------------------------------

namespace {

struct Token {
  std::string text;
  // Kept because quotes change the meaning: a quoted word is not accepted as a key, a number or a
  // note name.
  bool quoted = false;
};

int hexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  // Any other character gives -1, which callers must test before using the digit.
  return -1;
}

// Words split at blanks; "..." holds blanks and the escapes \\, \" and \xHH; '#' outside
// quotes begins a comment.
std::vector<Token> splitLine(const std::string& line, int number) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    char ch = line[i];
    if (ch == ' ' || ch == '\t') {
      ++i;
      continue;
    }
    if (ch == '#') break;
    Token token;
    if (ch == '"') {
      // Set before any character is read, so "" still yields a token, with empty text.
      token.quoted = true;
      ++i;
      for (;;) {
        // A quoted word has to close on its own line.
        if (i >= line.size()) throw TextError{number, "brak zamykajacego cudzyslowu"};
        ch = line[i++];
        if (ch == '"') break;
        if (ch != '\\') {
          token.text += ch;
          continue;
        }
        // A backslash at the end of the line gives '\0' here, which matches no escape and ends in
        // the error below.
        char escaped = i < line.size() ? line[i++] : '\0';
        if (escaped == '\\' || escaped == '"') {
          token.text += escaped;
        } else if (escaped == 'x' && i + 1 < line.size() && hexDigit(line[i]) >= 0 &&
                   hexDigit(line[i + 1]) >= 0) {
          // For \x41 this is 4 * 16 + 1 = 65, the letter A.
          token.text += static_cast<char>(hexDigit(line[i]) * 16 + hexDigit(line[i + 1]));
          i += 2;
        } else {
          throw TextError{number,
                          "nieprawidlowa sekwencja \\ w tekscie (dozwolone \\\\, \\\", \\xHH)"};
        }
      }
      // Without this check "AB"C would pass as two words and shift everything after it by one
      // place.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#')
        throw TextError{number, "po zamykajacym cudzyslowie oczekiwano odstepu"};
    } else {
      // Inside a bare word a quote mark is an ordinary character, while '#' ends the word and
      // starts a comment.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#')
        token.text += line[i++];
    }
    tokens.push_back(token);
  }
  return tokens;
}

// from_chars takes no '+', which the text may write before a number, but not before a '-'.
const char* afterPlus(const std::string& text) {
  // Skipping the plus of "+-5" would let it read as -5; left in place, it makes from_chars fail. A
  // lone "+" leaves nothing to read and fails too.
  const bool plus = !text.empty() && text[0] == '+' && (text.size() == 1 || text[1] != '-');
  return text.data() + (plus ? 1 : 0);
}

// Takes a bare whole number in low..high, both ends included; `what` names the value in the
// message.
long integerValue(const Token& token, long low, long high, const char* what, int line) {
  const std::string& text = token.text;
  const char* const end = text.data() + text.size();
  long value = 0;
  const auto read = std::from_chars(afterPlus(text), end, value);
  // The end pointer catches trailing characters: "12a" stops at the 'a'. Length is limited as
  // well, so thirteen characters such as 0000000000005 are refused although the value would fit.
  if (token.quoted || text.size() > 12 || read.ec != std::errc() || read.ptr != end)
    throw TextError{line, stringFormat("%s: \"%s\" nie jest liczba calkowita", what, text.c_str())};
  if (value < low || value > high)
    throw TextError{line, stringFormat("%s: %ld poza zakresem %ld..%ld", what, value, low, high)};
  return value;
}

// A decimal number that float32 can hold, or 0x and up to eight hex digits giving its bits.
uint32_t figureValue(const Token& token, const char* what, int line) {
  // The result is the bits and not a float, so that a NaN's payload passes through parsing
  // unchanged.
  const std::string& text = token.text;
  const auto notNumber = [&] {
    return TextError{line, stringFormat("%s: \"%s\" nie jest liczba", what, text.c_str())};
  };
  if (token.quoted) throw notNumber();
  const char* const end = text.data() + text.size();
  // Bits are taken as given, so 0x7F800000 enters an infinity that the decimal form refuses. A
  // bare "0x" is too short for this branch and fails below, where reading stops at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    uint32_t bits = 0;
    const auto read = std::from_chars(text.data() + 2, end, bits, 16);
    if (text.size() > 10 || read.ec != std::errc() || read.ptr != end) throw notNumber();
    return bits;
  }
  // Digits or a point first: from_chars would also take "inf" and "nan".
  const char* const start = afterPlus(text);
  // Looks past one minus sign, so "-.5" is let through and "-inf" is not.
  const char* const digits = start != end && *start == '-' ? start + 1 : start;
  if (digits == end || !((*digits >= '0' && *digits <= '9') || *digits == '.')) throw notNumber();
  float value = 0;
  const auto read = std::from_chars(start, end, value);
  if (read.ptr != end || (read.ec != std::errc() && read.ec != std::errc::result_out_of_range))
    throw notNumber();
  // Beyond float's range from_chars gives no value; strtof rounds to zero below it, which the
  // text may write, and to an infinity above it, which it may not.
  if (read.ec == std::errc::result_out_of_range) value = std::strtof(text.c_str(), nullptr);
  // 1e39 ends here, while 1e-50 has become zero and is accepted.
  if (std::isinf(value))
    throw TextError{line,
                    stringFormat("%s: %s nie miesci sie w liczbie float", what, text.c_str())};
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The inverse of the memcpy in figureValue, used when the gathered bits go into float tables.
float figureAsFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A code, name or label as the text gives it; the length byte is the characters' count unless
// the text names it.
struct FieldText {
  std::string characters;
  std::optional<long> length;
};

// The characters must number at most CODE_LENGTH, which fieldCharacters ensures, and a named
// length must be 0..255, which the callers of integerValue ensure. Characters "ABC" with length 2
// give the byte 2, then A, B, C and padding, undoing fieldText.
LabelField makeField(const FieldText& text, uint8_t pad) {
  LabelField field;
  field.bytes.fill(pad);
  field.bytes[0] = static_cast<uint8_t>(text.length ? *text.length : long(text.characters.size()));
  std::memcpy(field.bytes.data() + 1, text.characters.data(), text.characters.size());
  return field;
}

std::string fieldCharacters(const Token& token, const char* what, int line) {
  // The limit applies after the escapes are decoded, so \xA3 counts as one byte.
  if (token.text.size() > CODE_LENGTH)
    throw TextError{line, stringFormat("%s: tekst \"%s\" dluzszy niz %d bajtow", what,
                                       token.text.c_str(), CODE_LENGTH)};
  return token.text;
}

// One company line and its extra line. The window stays optional here because placeWindow needs
// the total of sessions to complete it; without an extra line the eight figures are zero.
struct CompanyText {
  int line;
  int16_t number;
  FieldText code, name;
  std::optional<long> first, span;
  bool hasExtra = false;
  std::array<uint32_t, 8> extra{};
};

// The code stays as text until placeQuotes resolves it, so session lines may stand before the
// company lines they refer to.
struct QuoteText {
  int line;
  std::string code;
  uint32_t price, second;
  uint8_t note, noteNumber;
};

// The number is kept just for checking: a session's row comes from its order in the text.
struct SessionText {
  int line;
  long number;
  FieldText label;
  uint32_t wig = 0;
  std::vector<QuoteText> quotes;
};

// Everything the lines say, before any of it is compared. The three counts may be absent, and
// their line numbers have meaning only when the count is set.
struct ParsedText {
  std::optional<long> dropped;
  int droppedLine = 0;
  std::optional<long> companies, sessions;
  int companiesLine = 0, sessionsLine = 0;
  std::vector<CompanyText> companyLines;
  std::vector<SessionText> sessionLines;
  std::vector<uint8_t> tail;
};

// The `key value` pairs after a line's first two words, each key at most once.
template <typename Handle>
void readPairs(const std::vector<Token>& tokens, int line, Handle handle) {
  std::vector<std::string> seen;
  // The handler returns false for a key it does not know and throws for a bad value, so a false
  // return can be reported here as an unknown key.
  for (size_t i = 2; i < tokens.size(); i += 2) {
    const std::string& key = tokens[i].text;
    for (const std::string& earlier : seen)
      if (earlier == key)
        throw TextError{line, stringFormat("klucz \"%s\" powtorzony", key.c_str())};
    seen.push_back(key);
    if (i + 1 >= tokens.size())
      throw TextError{line, stringFormat("brak wartosci po \"%s\"", key.c_str())};
    if (tokens[i].quoted || !handle(key, tokens[i + 1]))
      throw TextError{line, stringFormat("nieznany klucz \"%s\"", key.c_str())};
  }
}

// The optional serves as the mark of a repeat too, which also works for a count of 0.
void readCount(std::optional<long>& count, int& countLine, const std::vector<Token>& tokens,
               int line, long high) {
  if (tokens.size() != 2)
    throw TextError{line, stringFormat("\"%s\" wymaga jednej liczby", tokens[0].text.c_str())};
  if (count) throw TextError{line, stringFormat("\"%s\" powtorzone", tokens[0].text.c_str())};
  count = integerValue(tokens[1], 0, high, tokens[0].text.c_str(), line);
  countLine = line;
}

void readCompany(ParsedText& parsed, const std::vector<Token>& tokens, int line) {
  // Checked before adding, so that company indexes later stay inside arrays sized by
  // MAX_COMPANIES, such as the one in placeQuotes.
  if (parsed.companyLines.size() == MAX_COMPANIES)
    throw TextError{line, stringFormat("wiecej niz %d spolek", MAX_COMPANIES)};
  if (tokens.size() < 2) throw TextError{line, "brak numeru spolki"};
  CompanyText company{};
  company.line = line;
  company.number =
      static_cast<int16_t>(integerValue(tokens[1], INT16_MIN, INT16_MAX, "company", line));
  // A separate flag, because an empty code is allowed when written out as code "". A missing name
  // needs no flag: it becomes padding with length 0.
  bool hasCode = false;
  readPairs(tokens, line, [&](const std::string& key, const Token& value) {
    if (key == "code") {
      company.code.characters = fieldCharacters(value, "code", line);
      hasCode = true;
    } else if (key == "name") {
      company.name.characters = fieldCharacters(value, "name", line);
    } else if (key == "first") {
      company.first = integerValue(value, 1, INT16_MAX, "first", line);
    } else if (key == "span") {
      company.span = integerValue(value, 0, MAX_SESSIONS, "span", line);
    } else if (key == "codelen") {
      company.code.length = integerValue(value, 0, 255, "codelen", line);
    } else if (key == "namelen") {
      company.name.length = integerValue(value, 0, 255, "namelen", line);
    } else {
      return false;
    }
    return true;
  });
  if (!hasCode) throw TextError{line, "brak kodu spolki (code)"};
  parsed.companyLines.push_back(company);
}

void readExtra(ParsedText& parsed, const std::vector<Token>& tokens, int line) {
  if (parsed.companyLines.empty()) throw TextError{line, "\"extra\" przed pierwsza spolka"};
  // The line belongs to the latest company line, even if other lines stand between them.
  CompanyText& company = parsed.companyLines.back();
  if (company.hasExtra) throw TextError{line, "drugie \"extra\" tej samej spolki"};
  // The key itself plus eight figures.
  if (tokens.size() != 9) throw TextError{line, "\"extra\" wymaga osmiu liczb"};
  for (size_t i = 0; i < 8; ++i) company.extra[i] = figureValue(tokens[i + 1], "extra", line);
  company.hasExtra = true;
}

void readSession(ParsedText& parsed, const std::vector<Token>& tokens, int line) {
  if (parsed.sessionLines.size() == MAX_SESSIONS)
    throw TextError{line, stringFormat("wiecej niz %d sesji", MAX_SESSIONS)};
  if (tokens.size() < 2) throw TextError{line, "brak numeru sesji"};
  SessionText session{};
  session.line = line;
  // A coarse bound: dropped goes up to INT16_MAX and rows up to MAX_SESSIONS. The exact number is
  // checked in fillDatabase. 1L makes the sum a long, beyond int16_t's range.
  session.number = integerValue(tokens[1], 1, INT16_MAX + 1L + MAX_SESSIONS, "session", line);
  // All three keys may be left out: the label is then empty and wig is zero.
  readPairs(tokens, line, [&](const std::string& key, const Token& value) {
    if (key == "label") {
      session.label.characters = fieldCharacters(value, "label", line);
    } else if (key == "wig") {
      session.wig = figureValue(value, "wig", line);
    } else if (key == "len") {
      session.label.length = integerValue(value, 0, 255, "len", line);
    } else {
      return false;
    }
    return true;
  });
  parsed.sessionLines.push_back(session);
}

uint8_t noteValue(const Token& token, int line) {
  // A quoted "-" is not the sign for no note and ends in the error below.
  if (!token.quoted && token.text == NO_NOTE) return 0;
  if (!token.quoted)
    for (uint8_t note = 1; note < NOTE_CODES; ++note)
      if (token.text == noteTexts[note]) return note;
  // Plain numbers cover the codes without a name, and also work for the named ones; 0 means the
  // same as "-". A quoted number is refused inside integerValue.
  if (!token.text.empty() && token.text[0] >= '0' && token.text[0] <= '9')
    return static_cast<uint8_t>(integerValue(token, 0, 255, "note", line));
  throw TextError{line,
                  stringFormat("note: \"%s\" nie jest oznaczeniem (-, rk, rs, ok, os, nk, ns)",
                               token.text.c_str())};
}

void readQuote(ParsedText& parsed, const std::vector<Token>& tokens, int line) {
  if (parsed.sessionLines.empty()) throw TextError{line, "\"quote\" przed pierwsza sesja"};
  // The key, then code, price, note, note number and second figure; none may be left out.
  if (tokens.size() != 6)
    throw TextError{line, "\"quote\" wymaga: kod, cena, oznaczenie, numer, druga liczba"};
  QuoteText quote{};
  quote.line = line;
  quote.code = fieldCharacters(tokens[1], "quote", line);
  quote.price = figureValue(tokens[2], "cena", line);
  quote.note = noteValue(tokens[3], line);
  quote.noteNumber = static_cast<uint8_t>(integerValue(tokens[4], 0, 255, "numer", line));
  quote.second = figureValue(tokens[5], "druga liczba", line);
  parsed.sessionLines.back().quotes.push_back(quote);
}

void readTail(ParsedText& parsed, const std::vector<Token>& tokens, int line) {
  // Words and lines simply append, so "tail 0A FF" adds the bytes 10 and 255. A pair of digits may
  // not be split between two words.
  for (size_t i = 1; i < tokens.size(); ++i) {
    const std::string& hex = tokens[i].text;
    if (tokens[i].quoted || hex.size() % 2 != 0)
      throw TextError{line, "\"tail\" wymaga par cyfr szesnastkowych"};
    for (size_t at = 0; at < hex.size(); at += 2) {
      int high = hexDigit(hex[at]), low = hexDigit(hex[at + 1]);
      if (high < 0 || low < 0) throw TextError{line, "\"tail\" wymaga par cyfr szesnastkowych"};
      parsed.tail.push_back(static_cast<uint8_t>(high * 16 + low));
    }
  }
}

ParsedText parseLines(const std::string& text) {
  ParsedText parsed;
  int number = 0;
  // A last line without a newline is still read, and start then passes the end of the text, which
  // stops the loop.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Blank and comment lines are counted too, so messages give the line an editor shows.
    ++number;
    // Accepts texts saved with CR LF line ends; the CR would otherwise stick to the last word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<Token> tokens = splitLine(line, number);
    if (tokens.empty()) continue;
    const std::string& key = tokens[0].text;
    if (tokens[0].quoted)
      throw TextError{number, stringFormat("nieznany klucz \"%s\"", key.c_str())};
    if (key == "company")
      readCompany(parsed, tokens, number);
    else if (key == "extra")
      readExtra(parsed, tokens, number);
    else if (key == "session")
      readSession(parsed, tokens, number);
    else if (key == "quote")
      readQuote(parsed, tokens, number);
    else if (key == "tail")
      readTail(parsed, tokens, number);
    else if (key == "companies")
      readCount(parsed.companies, parsed.companiesLine, tokens, number, MAX_COMPANIES);
    else if (key == "sessions")
      readCount(parsed.sessions, parsed.sessionsLine, tokens, number, MAX_SESSIONS);
    else if (key == "dropped")
      readCount(parsed.dropped, parsed.droppedLine, tokens, number, INT16_MAX);
    else
      throw TextError{number, stringFormat("nieznany klucz \"%s\"", key.c_str())};
  }
  return parsed;
}

// A window left open on one side closes at the newest session; one given whole must end there.
void placeWindow(const CompanyText& text, CompanyRecord& company, long sessions) {
  // With 10 sessions, span 4 alone gives first 7, first 4 alone gives span 7, and neither gives
  // the whole 1 and 10.
  long first = text.first ? *text.first : text.span ? sessions - *text.span + 1 : 1;
  long span = text.span ? *text.span : sessions - first + 1;
  // With 10 sessions, first 4 and span 5 end at session 8 and are refused. First 11 gives span 0,
  // an empty window that passes; first 12 gives span -1 and does not.
  if (first < 1 || span < 0 || first - 1 + span != sessions)
    throw TextError{text.line,
                    stringFormat("okno spolki (first %ld, span %ld) nie konczy sie na najnowszej "
                                 "sesji: first - 1 + span = %ld, a sesji jest %ld",
                                 first, span, first - 1 + span, sessions)};
  company.firstSession = static_cast<int16_t>(first);
  company.sessionSpan = static_cast<int16_t>(span);
}

// Escaped, so that odd bytes in a code can be shown in a message.
std::string codeName(const CompanyText& company) {
  return escapeBytes(reinterpret_cast<const uint8_t*>(company.code.characters.data()),
                     company.code.characters.size());
}

// Each quote line goes to the first company in table order with its code whose window holds
// the session and that has no value there yet, so codes that two companies share still work.
void placeQuotes(const ParsedText& parsed, QuoteDatabase& db, int row) {
  const SessionText& session = parsed.sessionLines[static_cast<size_t>(row)];
  // Marks the companies already quoted in this session. The tables cannot tell, since zero is a
  // valid price.
  std::array<bool, MAX_COMPANIES> filled{};
  const auto inWindow = [&](int c) {
    const CompanyRecord& company = db.companies[c];
    return row >= company.firstSession - 1 && row < company.firstSession - 1 + company.sessionSpan;
  };
  for (const QuoteText& quote : session.quotes) {
    // Padded to the full field so that AB matches a stored "AB" followed by blanks. The length
    // byte takes no part, so a codelen in the text does not affect the match.
    std::string padded = quote.code;
    padded.resize(CODE_LENGTH, ' ');
    // If companies 2 and 5 share a code and both windows hold the session, the first quote goes to
    // 2, the second to 5, and a third finds no target.
    int target = -1, outside = -1;
    bool known = false;
    for (int c = 0; c < db.companyCount && target < 0; ++c) {
      if (std::memcmp(db.companies[c].codeField.bytes.data() + 1, padded.data(), CODE_LENGTH) != 0)
        continue;
      known = true;
      if (!inWindow(c))
        outside = c;
      else if (!filled[static_cast<size_t>(c)])
        target = c;
    }
    const std::string code =
        escapeBytes(reinterpret_cast<const uint8_t*>(quote.code.data()), quote.code.size());
    if (!known)
      throw TextError{quote.line, stringFormat("nieznany kod spolki \"%s\"", code.c_str())};
    // `outside` is set only by companies passed over on the way, so it matters just when no target
    // was found.
    if (target < 0 && outside >= 0)
      throw TextError{quote.line,
                      stringFormat("sesja %ld lezy poza oknem spolki \"%s\" (first %d, span %d)",
                                   session.number, code.c_str(), db.companies[outside].firstSession,
                                   db.companies[outside].sessionSpan)};
    if (target < 0)
      throw TextError{quote.line, stringFormat("drugie notowanie spolki \"%s\" w sesji %ld",
                                               code.c_str(), session.number)};
    filled[static_cast<size_t>(target)] = true;
    db.priceTable[target][row] = figureAsFloat(quote.price);
    db.noteCodeTable[target][row] = quote.note;
    db.noteNumberTable[target][row] = quote.noteNumber;
    db.secondTable[target][row] = figureAsFloat(quote.second);
  }
  // Each company whose window holds the session must have a quote, so a zero inside a window comes
  // from the text and not from a forgotten line.
  for (int c = 0; c < db.companyCount; ++c)
    if (inWindow(c) && !filled[static_cast<size_t>(c)])
      throw TextError{session.line,
                      stringFormat("brak notowania spolki \"%s\" w sesji %ld",
                                   codeName(parsed.companyLines[static_cast<size_t>(c)]).c_str(),
                                   session.number)};
}

void fillDatabase(const ParsedText& parsed, QuoteDatabase& db) {
  // Cells outside the windows and unused rows are not written later, so they depend on this
  // clearing.
  std::memset(&db, 0, sizeof db);
  const auto companies = static_cast<long>(parsed.companyLines.size());
  const auto sessions = static_cast<long>(parsed.sessionLines.size());
  // A count left out of the text is simply not checked.
  if (parsed.companies && *parsed.companies != companies)
    throw TextError{parsed.companiesLine,
                    "zapowiedziano " + counted(*parsed.companies, "spolke", "spolki", "spolek") +
                        stringFormat(", a tekst opisuje %ld", companies)};
  if (parsed.sessions && *parsed.sessions != sessions)
    throw TextError{parsed.sessionsLine, "zapowiedziano " +
                                             counted(*parsed.sessions, "sesje", "sesje", "sesji") +
                                             stringFormat(", a tekst opisuje %ld", sessions)};
  // The limits applied while reading keep all three counts within int16_t. They are set first
  // because the loops below and sessionNumber work from the database.
  db.companyCount = static_cast<int16_t>(companies);
  db.sessionCount = static_cast<int16_t>(sessions);
  db.droppedCount = static_cast<int16_t>(parsed.dropped ? *parsed.dropped : 0);

  // All companies are completed before any session, since placeQuotes compares their codes and
  // tests their windows.
  for (size_t c = 0; c < parsed.companyLines.size(); ++c) {
    const CompanyText& text = parsed.companyLines[c];
    CompanyRecord& company = db.companies[c];
    company.companyNumber = text.number;
    company.codeField = makeField(text.code, ' ');
    company.nameField = makeField(text.name, ' ');
    company.extraFigures = text.extra;
    placeWindow(text, company, sessions);
    // A second copy of the code's characters, without the length byte, which has to agree with
    // codeField.
    std::memcpy(db.companyCodes[c].data(), company.codeField.bytes.data() + 1, CODE_LENGTH);
  }
  for (int row = 0; row < db.sessionCount; ++row) {
    const SessionText& session = parsed.sessionLines[static_cast<size_t>(row)];
    // Numbers must run on without gaps from the dropped sessions: with dropped 5 the first session
    // line must say 6.
    const long expected = sessionNumber(db, row);
    if (session.number != expected)
      throw TextError{session.line,
                      stringFormat("sesja ma numer %ld, a kolejna to %ld (dropped %d + %d)",
                                   session.number, expected, db.droppedCount, row + 1)};
    db.sessionLabels[static_cast<size_t>(row)] = makeField(session.label, '\0');
    db.wigTable[static_cast<size_t>(row)] = figureAsFloat(session.wig);
    placeQuotes(parsed, db, row);
  }
}

}  // namespace

// False leaves `error` with the line and message, and `tail` as it was. The database is untouched
// if the lines themselves were at fault, but cleared and perhaps partly filled if fillDatabase
// failed, so the caller must not use it then. Exceptions other than TextError pass through.
bool readDatabaseText(const std::string& text, QuoteDatabase& db, std::vector<uint8_t>& tail,
                      TextError& error) {
  try {
    ParsedText parsed = parseLines(text);
    fillDatabase(parsed, db);
    tail = parsed.tail;
    return true;
  } catch (const TextError& failure) {
    error.line = failure.line;
    error.message = failure.message;
    return false;
  }
}
