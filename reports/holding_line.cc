/*
 * Cuts a portfolio line into a blank-padded code and a 16-bit share count; cutHoldingCode returns
 * where the code's run ends, and shareCount takes that as its starting point, so digits within the
 * run never count as shares.
 */
#include "reports/holding_line.h"

#include "reports/typed_number.h"

namespace {

constexpr int MAX_COUNT_DIGITS = 10;

bool isLetter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

}  // namespace

bool startsHolding(const char* piece, int length) {
  return length > 0 && isLetter(piece[0]);
}

int cutHoldingCode(const char* piece, int length, CompanyCode& code) {
  code.fill(' ');
  code[CODE_LENGTH] = '\0';
  int end = 0;
  for (; end < length; ++end) {
    char ch = piece[end];
    bool joiner = (ch == '-' || ch == '_') && end < CODE_LENGTH;
    // Letters and digits beyond CODE_LENGTH are not stored but still belong to the run, while a
    // joiner there ends it.
    if (!isLetter(ch) && !isDigit(ch) && !joiner) break;
    if (end < CODE_LENGTH) code[static_cast<size_t>(end)] = storedCodeChar(ch);
  }
  return end;
}

int16_t shareCount(const char* piece, int length, int from) {
  while (from < length && !isDigit(piece[from])) ++from;
  char digits[MAX_COUNT_DIGITS + 1];
  int count = 0;
  while (count < MAX_COUNT_DIGITS && from < length && isDigit(piece[from]))
    digits[count++] = piece[from++];
  digits[count] = '\0';
  return typedNumber(digits);
}
