#include "import/king.h"

#include <cstring>

#include "database/quote_database.h"
#include "import/import_rules.h"
#include "import/teletext.h"
#include "platform/console.h"

namespace {

// After the results header, "AKCJE" in one of these columns tells the two layouts apart.
constexpr int LINE_LAYOUT_AKCJE = 28;
constexpr int BLOCK_LAYOUT_AKCJE = 1;
constexpr int LABEL_LENGTH = 10;
constexpr int INDEX_LENGTH = 10;

// The block layout: the session's date on the results header line; a company's first line
// carries its code, price, note and second figure, the line two below it the note number.
constexpr int BLOCK_LABEL_POSITION = 46;
constexpr int BLOCK_INDEX_POSITION = 30;
// The code column, also where the index line says "WIG".
constexpr int BLOCK_CODE_POSITION = 20;
// Any character at all here moves the code, price and note one to the left.
constexpr int BLOCK_SHIFT_MARK = 19;
constexpr QuoteColumns BLOCK_COLUMNS[2] = {
    {.price = 30, .note = 40, .noteNumber = 40, .second = 70},
    {.price = 29, .note = 39, .noteNumber = 39, .second = 70},
};

// The line layout: one line a company; the date is found by its first slash.
constexpr int LINE_CODE_POSITION = 2;
constexpr int LINE_INDEX_POSITION = 21;
constexpr QuoteColumns LINE_COLUMNS = {.price = 21, .note = 31, .noteNumber = 34, .second = 53};
constexpr int LINE_DATE_SEARCH_START = 10;

bool akcjeAt(int position) {
  return sameLetters(lineBuffer + position, "AKCJE", 5);
}

bool skipToResultsHeader(InputFile& file) {
  while (readImportLine(file)) {
    if (lineContains("WYNIKI SESJI")) return true;
  }
  return false;
}

bool sameCode(int c, int position) {
  return sameLetters(lineBuffer + position, quoteDatabase.companyCodes[c].data(), CODE_LENGTH);
}

// The block layout's index is written with a decimal comma only; a full stop in it is taken as a
// decimal point, so it is converted without normalising.
void takeBlockIndex() {
  char* field = readField(lineBuffer, BLOCK_INDEX_POSITION, INDEX_LENGTH);
  for (char* ch = field; *ch != '\0'; ++ch) {
    if (*ch == ',') *ch = '.';
  }
  setIncomingIndex(convertNumber(field));
}

void takeLineIndex() {
  char* field = readField(lineBuffer, LINE_INDEX_POSITION, INDEX_LENGTH);
  normalizeNumber(field);
  setIncomingIndex(convertNumber(field));
}

// A company's block: its first line in the buffer, then two more lines whose third carries the
// note number. Those two are read blindly, so a block cut short by the end of the file leaves the
// first line, its note-number columns blanked, in the buffer.
void consumeBlock(int c, InputFile& file, int shift) {
  const QuoteColumns& columns = BLOCK_COLUMNS[shift];
  char first[LINE_BUFFER_SIZE];
  std::memcpy(first, lineBuffer, sizeof first);
  lineBuffer[columns.noteNumber] = ' ';
  lineBuffer[columns.noteNumber + 1] = ' ';
  readImportLine(file);
  readImportLine(file);
  takeQuote(c, columns, first, lineBuffer);
}

void readBlockDataLine(InputFile& file) {
  // An opening bracket in the two columns before the price is not part of it.
  const int price = BLOCK_COLUMNS[0].price;
  if (lineBuffer[price - 1] == '(') lineBuffer[price - 1] = ' ';
  if (lineBuffer[price - 2] == '(') lineBuffer[price - 2] = ' ';
  int shift = lineBuffer[BLOCK_SHIFT_MARK] == ' ' ? 0 : 1;
  for (int c = 0; c < quoteDatabase.companyCount; ++c) {
    if (sameCode(c, BLOCK_CODE_POSITION - shift)) consumeBlock(c, file, shift);
    if (sameLetters(lineBuffer + BLOCK_CODE_POSITION, "WIG ", 4)) takeBlockIndex();
  }
}

void readLineDataLine() {
  for (int c = 0; c < quoteDatabase.companyCount; ++c) {
    if (sameCode(c, LINE_CODE_POSITION)) takeQuote(c, LINE_COLUMNS, lineBuffer, lineBuffer);
    if (sameLetters(lineBuffer + LINE_CODE_POSITION, "WIG ", 4)) takeLineIndex();
  }
  // Fields past the end of the next, shorter line must read blank, not this line's figures.
  resetLineBuffer();
}

// The date starts two characters before its first slash; characters past the buffer are blanks.
void takeLineLayoutLabel() {
  for (int p = LINE_DATE_SEARCH_START; p < LINE_BUFFER_SIZE; ++p) {
    if (lineBuffer[p] == '/') {
      setIncomingLabel(readField(lineBuffer, p - 2, LABEL_LENGTH), LABEL_LENGTH);
      return;
    }
  }
}

}  // namespace

void importKingFile() {
  nameAlreadyGiven = 0;
  InputFile& file = askForAndOpenImportFile();
  while (readImportLine(file)) {
    if (lineContains("WYNIKI SESJI")) {
      while (readImportLine(file)) {
        if (akcjeAt(LINE_LAYOUT_AKCJE)) {
          closeInputFile(file);
          importKingLineLayout();
          return;
        }
        if (akcjeAt(BLOCK_LAYOUT_AKCJE)) {
          closeInputFile(file);
          importKingBlockLayout();
          return;
        }
      }
      // The end of the file came first: the last line read is still in the buffer.
    }
    if (lineContains("Telegazeta")) {
      closeInputFile(file);
      nameAlreadyGiven = 1;
      importTeletext();
      return;
    }
  }
  closeInputFile(file);
  failRun("\n\n\aNieprawidlowy format pliku wynikow ! ");
}

void importKingBlockLayout() {
  matchedCount = 0;
  InputFile& file = openImportFile();
  if (skipToResultsHeader(file)) {
    setIncomingLabel(lineBuffer + BLOCK_LABEL_POSITION, LABEL_LENGTH);
    while (readImportLine(file)) readBlockDataLine(file);
  }
  closeInputFile(file);
  closeImport();
}

void importKingLineLayout() {
  matchedCount = 0;
  InputFile& file = openImportFile();
  if (skipToResultsHeader(file)) {
    takeLineLayoutLabel();
    while (readImportLine(file)) readLineDataLine();
  }
  closeInputFile(file);
  closeImport();
}
