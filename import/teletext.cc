#include "import/teletext.h"

#include "database/quote_database.h"
#include "import/import_rules.h"

namespace {

constexpr char PAGE_HEADER[] = "AKCJE-rynek podstawowy";
constexpr int DATE_POSITION = 32;
constexpr int DATE_LENGTH = 8;

constexpr int CODE_POSITION = 1;
constexpr QuoteColumns QUOTE_COLUMNS = {.price = 11, .note = 21, .noteNumber = 24, .second = 32};
constexpr int INDEX_POSITION = 12;
constexpr int INDEX_LENGTH = 10;

void takeIndexFromWigLine() {
  if (!sameLetters(lineBuffer + CODE_POSITION, "WIG ", 4)) return;
  char* field = readField(lineBuffer, INDEX_POSITION, INDEX_LENGTH);
  normalizeNumber(field);
  setIncomingIndex(convertNumber(field));
}

// The page often cuts a long code to its first 9 or 8 characters, so shorter prefixes are tried
// only when the whole code matched nobody.
void readDataLine() {
  // The index line is judged with every company and length tried, always alike: once will do.
  if (quoteDatabase.companyCount > 0) takeIndexFromWigLine();
  for (int length = CODE_LENGTH; length >= 8; --length) {
    bool matched = false;
    for (int c = 0; c < quoteDatabase.companyCount; ++c) {
      if (sameLetters(lineBuffer + CODE_POSITION, quoteDatabase.companyCodes[c].data(), length)) {
        takeQuote(c, QUOTE_COLUMNS, lineBuffer, lineBuffer);
        matched = true;
      }
    }
    if (matched) return;
  }
}

}  // namespace

void importTeletext() {
  matchedCount = 0;
  InputFile& file = askForAndOpenImportFile();
  bool headerFound = false;
  while (!headerFound && readImportLine(file)) headerFound = lineContains(PAGE_HEADER);
  if (headerFound) {
    setIncomingLabel(lineBuffer + DATE_POSITION, DATE_LENGTH);
    while (readImportLine(file)) readDataLine();
  }
  closeInputFile(file);
  closeImport();
}
