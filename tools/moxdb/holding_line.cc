#include "tools/moxdb/holding_line.h"

#include <charconv>

#include "reports/typed_number.h"

namespace {

// The program reads at most this many digits of a count.
constexpr int PROGRAM_COUNT_DIGITS = 10;

bool isLetter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}
bool isDigit(char ch) {
  return ch >= '0' && ch <= '9';
}
bool isBlank(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

}  // namespace

bool startsHolding(const char* piece, int length) {
  return length > 0 && isLetter(piece[0]);
}

HoldingLine readHolding(const char* piece, int length) {
  HoldingLine holding;
  holding.code.fill(' ');
  holding.code[CODE_LENGTH] = '\0';
  // '-' and '_' belong to the code only within its first ten characters.
  int at = 0;
  for (; at < length; ++at) {
    const char ch = piece[at];
    const bool joiner = (ch == '-' || ch == '_') && at < CODE_LENGTH;
    if (!isLetter(ch) && !isDigit(ch) && !joiner) break;
    if (at < CODE_LENGTH) holding.code[static_cast<size_t>(at)] = ch == '_' ? ' ' : ch;
  }

  while (at < length && !isDigit(piece[at])) ++at;
  const int digitsStart = at;
  while (at < length && isDigit(piece[at])) ++at;
  if (at == digitsStart) return holding;
  auto [end, error] = std::from_chars(piece + digitsStart, piece + at, holding.count);
  holding.countFits = error == std::errc() && end == piece + at;
  const int programDigits =
      at - digitsStart < PROGRAM_COUNT_DIGITS ? at - digitsStart : PROGRAM_COUNT_DIGITS;
  holding.programCount =
      typedNumber(std::string(piece + digitsStart, static_cast<size_t>(programDigits)).c_str());

  // The price is the next word, and only a word that starts with a digit: anything else after
  // the count the program ignores, and so does this reading.
  if (at >= length || !isBlank(piece[at])) return holding;
  while (at < length && isBlank(piece[at])) ++at;
  if (at >= length || !isDigit(piece[at])) return holding;
  const int wordStart = at;
  while (at < length && !isBlank(piece[at])) ++at;
  std::string word(piece + wordStart, static_cast<size_t>(at - wordStart));
  holding.purchase = decimalFromText(word);
  if (!holding.purchase) holding.badPurchase = word;
  return holding;
}
