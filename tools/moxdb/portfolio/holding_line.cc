/*
 * Turns a line of the portfolio file into a HoldingLine and back into text. The reader takes the
 * code and the wrapped count from the program's functions, then scans the same characters again
 * for the whole count and the price; fields it does not reach keep their defaults.
 */
#include "tools/moxdb/portfolio/holding_line.h"

#include <charconv>

#include "reports/holding_line.h"
#include "tools/moxdb/common/shown_text.h"

namespace {

bool isBlank(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

}  // namespace

std::string holdingText(const HoldingLine& holding) {
  std::string code = trimmedText(holding.code.data(), CODE_LENGTH);
  // The padding is trimmed first, so only blanks inside the code reach this step.
  for (char& ch : code) ch = typedCodeChar(ch);
  return code + " " + std::to_string(holding.count) + " " +
         (holding.purchase ? decimalText(*holding.purchase, false) : std::string());
}

HoldingLine readHolding(const char* piece, int length) {
  HoldingLine holding;
  const int codeEnd = cutHoldingCode(piece, length, holding.code);
  holding.programCount = shareCount(piece, length, codeEnd);

  int at = codeEnd;
  while (at < length && !isDigit(piece[at])) ++at;
  const int digitsStart = at;
  while (at < length && isDigit(piece[at])) ++at;
  if (at == digitsStart) return holding;
  // On overflow from_chars leaves count at 0, so countFits alone tells 99999999999999999999 from a
  // real zero.
  auto [end, error] = std::from_chars(piece + digitsStart, piece + at, holding.count);
  holding.countFits = error == std::errc() && end == piece + at;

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
