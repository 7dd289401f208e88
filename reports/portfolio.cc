#include "reports/portfolio.h"

#include "database/quote_database.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "reports/typed_number.h"

namespace {

constexpr int MAX_COUNT_DIGITS = 10;

char holdingLine[LINE_BUFFER_SIZE];
int holdingLength;
CompanyCode holdingCode;
float totalNow;
float totalBefore;

InputFile portfolioFile;

void openPortfolioFile() {
  if (openInputFile(portfolioFile, "MERKASTO.PFL")) return;
  consolePrint("\n\nPodaj nazwe pliku z opisem portfela akcji : ");
  const char* name;
  if (!readFileName(MAX_FILE_NAME, &name) || !openInputFile(portfolioFile, name))
    failRun("\a\n\n Nie moge otworzyc pliku %s \n", terminalSafe(name));
}

bool isLetter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}
bool isDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// The next holding line; the list ends at the end of the file or at a piece that does not start
// with a letter, which a blank line never does.
bool readHoldingLine() {
  holdingLength = readTextLine(portfolioFile, holdingLine, LINE_BUFFER_SIZE);
  return holdingLength > 0 && isLetter(holdingLine[0]);
}

// Cuts the code into `holdingCode` and returns where its whole run ends. '-' and '_' belong to
// the code only within its first ten characters; '_' stands for a blank inside a code.
int cutHoldingCode() {
  holdingCode.fill(' ');
  holdingCode[CODE_LENGTH] = '\0';
  int end = 0;
  for (; end < holdingLength; ++end) {
    char ch = holdingLine[end];
    bool joiner = (ch == '-' || ch == '_') && end < CODE_LENGTH;
    if (!isLetter(ch) && !isDigit(ch) && !joiner) break;
    if (end < CODE_LENGTH) holdingCode[end] = ch == '_' ? ' ' : ch;
  }
  return end;
}

// The first run of at most ten digits from `from` to the end of the piece read; 0 without one.
int16_t shareCount(int from) {
  while (from < holdingLength && !isDigit(holdingLine[from])) ++from;
  char digits[MAX_COUNT_DIGITS + 1];
  int count = 0;
  while (count < MAX_COUNT_DIGITS && from < holdingLength && isDigit(holdingLine[from]))
    digits[count++] = holdingLine[from++];
  digits[count] = '\0';
  return typedNumber(digits);
}

// The last company with the code, as a later entry of the same code shadows an earlier one.
int findCompany() {
  for (int c = quoteDatabase.companyCount - 1; c >= 0; --c)
    if (sameLetters(quoteDatabase.companyCodes[c].data(), holdingCode.data(), CODE_LENGTH))
      return c;
  failRun("\nSpolka %s nie znajduje sie w bazie", holdingCode.data());
}

// With fewer than two stored sessions the missing rows read 0, as rows before a company's first
// stored value do.
float priceAt(int row, int c) {
  return row >= 0 ? quoteDatabase.priceTable[c][row] : 0.0f;
}

void valueHolding() {
  const int codeEnd = cutHoldingCode();
  const int c = findCompany();
  const int16_t shares = shareCount(codeEnd);
  const float price = priceAt(quoteDatabase.sessionCount - 1, c);
  const float now = toFloat32(shares * static_cast<double>(price));
  const float before =
      toFloat32(shares * static_cast<double>(priceAt(quoteDatabase.sessionCount - 2, c)));
  consolePrint("\n %s \t%5d \t%10.1f \t%11.1f \t%+11.1f",
               terminalSafe(quoteDatabase.companyCodes[c].data()), shares,
               static_cast<double>(price), static_cast<double>(now),
               static_cast<double>(now) - static_cast<double>(before));
  totalBefore = toFloat32(static_cast<double>(totalBefore) + static_cast<double>(before));
  totalNow = toFloat32(static_cast<double>(totalNow) + static_cast<double>(now));
}

}  // namespace

void valuePortfolio() {
  openPortfolioFile();
  consolePrint("\n  Spolka      L. akcji       Cena           Wartosc         Zmiana");
  consolePrint("\n");
  totalNow = 0.0f;
  totalBefore = 0.0f;
  while (readHoldingLine()) valueHolding();
  closeInputFile(portfolioFile);
  consolePrint("\n\n Aktualna wartosc akcji w portfelu wynosi  %.1f tys.",
               static_cast<double>(totalNow));
  consolePrint("\n Zmiana wartosci od ostatniej sesji wynosi %.1f tys.\n",
               static_cast<double>(totalNow) - static_cast<double>(totalBefore));
}
