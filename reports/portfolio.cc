/*
 * Values a portfolio file line by line at the newest stored session and the one before it. Each
 * line read lands in holdingLine and holdingLength; valueHolding cuts it into a code and a share
 * count, prints its row and adds to the two totals. These variables carry the state between the
 * steps, so a line must be read before it is valued, and quoteDatabase must be loaded beforehand.
 */
#include "reports/portfolio.h"

#include "database/quote_database.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "reports/holding_line.h"

namespace {

char holdingLine[LINE_BUFFER_SIZE];
int holdingLength;
CompanyCode holdingCode;
float totalNow;
float totalBefore;

InputFile portfolioFile;

void openPortfolioFile() {
  if (openInputFile(portfolioFile, PORTFOLIO_FILE)) return;
  consolePrint("\n\nPodaj nazwe pliku z opisem portfela akcji : ");
  const char* name;
  if (!readFileName(MAX_FILE_NAME, &name) || !openInputFile(portfolioFile, name))
    failRun("\a\n\n Nie moge otworzyc pliku %s \n", terminalSafe(name));
}

// The next holding line; the list ends at the end of the file or at a piece that does not start
// with a letter, which a blank line never does.
bool readHoldingLine() {
  holdingLength = readTextLine(portfolioFile, holdingLine, LINE_BUFFER_SIZE);
  return startsHolding(holdingLine, holdingLength);
}

int findCompany() {
  const int c = lastCompanyWithCode(quoteDatabase, holdingCode.data());
  // failRun must not come back here: the negative index would go on into the price table.
  if (c < 0) failRun("\nSpolka %s nie znajduje sie w bazie", holdingCode.data());
  return c;
}

// With fewer than two stored sessions the missing rows read 0, as rows before a company's first
// stored value do.
float priceAt(int row, int c) {
  return row >= 0 ? quoteDatabase.priceTable[c][row] : 0.0f;
}

void valueHolding() {
  const int codeEnd = cutHoldingCode(holdingLine, holdingLength, holdingCode);
  const int c = findCompany();
  const int16_t shares = shareCount(holdingLine, holdingLength, codeEnd);
  const float price = priceAt(quoteDatabase.sessionCount - 1, c);
  // Each value is rounded to float before it is printed or summed. 100 shares at 12.5, after 12.0,
  // give 1250.0 and a change of +50.0.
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
  // The totals outlive a call, so each valuation has to start them from zero.
  totalNow = 0.0f;
  totalBefore = 0.0f;
  while (readHoldingLine()) valueHolding();
  closeInputFile(portfolioFile);
  consolePrint("\n\n Aktualna wartosc akcji w portfelu wynosi  %.1f tys.",
               static_cast<double>(totalNow));
  consolePrint("\n Zmiana wartosci od ostatniej sesji wynosi %.1f tys.\n",
               static_cast<double>(totalNow) - static_cast<double>(totalBefore));
}
