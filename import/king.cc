#include "import/king.h"

#include "database/quote_database.h"
#include "import/import_rules.h"
#include "import/teletext.h"
#include "platform/console.h"

namespace {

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
  char* field = readField(lineBuffer, 30, 10);
  for (char* ch = field; *ch != '\0'; ++ch) {
    if (*ch == ',') *ch = '.';
  }
  setIncomingIndex(convertNumber(field));
}

void takeLineIndex() {
  char* field = readField(lineBuffer, 21, 10);
  normalizeNumber(field);
  setIncomingIndex(convertNumber(field));
}

// A company's block: its first line in the buffer, then two more lines whose third carries the
// note number. Those two are read blindly, so a block cut short by the end of the file leaves the
// first line, its note-number columns blanked, in the buffer.
void consumeBlock(int c, InputFile& file, int shift) {
  ++matchedCount;
  takePrice(c, lineBuffer, 30 - shift);
  matchNote(c, readField(lineBuffer, 40 - shift, 2));
  takeSecondFigure(c, lineBuffer, 70);
  lineBuffer[40 - shift] = ' ';
  lineBuffer[41 - shift] = ' ';
  readImportLine(file);
  readImportLine(file);
  takeNoteNumber(c, lineBuffer, 40 - shift);
  echoMatch(c);
}

void readBlockDataLine(InputFile& file) {
  if (lineBuffer[29] == '(') lineBuffer[29] = ' ';
  if (lineBuffer[28] == '(') lineBuffer[28] = ' ';
  // Any character at all before the code column moves the code, price and note one to the left.
  int shift = lineBuffer[19] == ' ' ? 0 : 1;
  for (int c = 0; c < quoteDatabase.companyCount; ++c) {
    if (sameCode(c, 20 - shift)) consumeBlock(c, file, shift);
    if (sameLetters(lineBuffer + 20, "WIG ", 4)) takeBlockIndex();
  }
}

void readLineDataLine() {
  for (int c = 0; c < quoteDatabase.companyCount; ++c) {
    if (sameCode(c, 2)) {
      ++matchedCount;
      takePrice(c, lineBuffer, 21);
      matchNote(c, readField(lineBuffer, 31, 2));
      takeSecondFigure(c, lineBuffer, 53);
      takeNoteNumber(c, lineBuffer, 34);
      echoMatch(c);
    }
    if (sameLetters(lineBuffer + 2, "WIG ", 4)) takeLineIndex();
  }
  // Fields past the end of the next, shorter line must read blank, not this line's figures.
  resetLineBuffer();
}

// The date starts two characters before its first slash; characters past the buffer are blanks.
void takeLineLayoutLabel() {
  for (int p = 10; p < LINE_BUFFER_SIZE; ++p) {
    if (lineBuffer[p] == '/') {
      setIncomingLabel(readField(lineBuffer, p - 2, 10), 10);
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
        if (akcjeAt(28)) {
          closeInputFile(file);
          importKingLineLayout();
          return;
        }
        if (akcjeAt(1)) {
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
    setIncomingLabel(lineBuffer + 46, 10);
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
