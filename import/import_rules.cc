/*
 * Turns the fixed columns of a results file into the incoming row of the one global database. A
 * reader opens the file, fills the shared line buffer line by line, passes each company it
 * recognises to takeQuote, and finishes with closeImport, which makes the incoming row a stored
 * session. Fields are cut into one shared scratch buffer, so a returned field is good only until
 * the next cut. The count of matched companies is only raised here, so it has to be zero when an
 * import starts.
 */
#include "import/import_rules.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "database/quote_database.h"
#include "platform/console.h"

char importFileName[MAX_FILE_NAME + 1];
int16_t nameAlreadyGiven;
char lineBuffer[LINE_BUFFER_SIZE];
char scratchField[SCRATCH_FIELD_SIZE];
int16_t matchedCount;

namespace {
// Both opening functions return a reference to this one object, so opening again replaces what an
// earlier reference reads.
InputFile importFile;
}

InputFile& askForAndOpenImportFile() {
  // With the flag set, importFileName must already hold the name, since it is opened as it stands.
  if (!nameAlreadyGiven) {
    consolePrint("\n\nPodaj nazwe pliku z nowymi wynikami : ");
    const char* name;
    if (!readFileName(MAX_FILE_NAME, &name))
      failRun("\n\n Nie moge otworzyc pliku %s \n", terminalSafe(name));
    // The copy checks no length itself; the limit given to readFileName is what keeps the name
    // within the array.
    std::strcpy(importFileName, name);
  }
  return openImportFile();
}

InputFile& openImportFile() {
  if (!openInputFile(importFile, importFileName))
    failRun("\n\n Nie moge otworzyc pliku %s \n", terminalSafe(importFileName));
  resetLineBuffer();
  return importFile;
}

void resetLineBuffer() {
  std::memset(lineBuffer, ' ', LINE_BUFFER_SIZE - 1);
  // The closing NUL bounds the strstr search in lineContains.
  lineBuffer[LINE_BUFFER_SIZE - 1] = '\0';
}

bool readImportLine(InputFile& file) {
  return readBinaryLine(file, lineBuffer, LINE_BUFFER_SIZE) > 0;
}

char* readField(const char* line, int position, int length) {
  if (length > SCRATCH_FIELD_SIZE - 1) length = SCRATCH_FIELD_SIZE - 1;
  for (int i = 0; i < length; ++i) {
    int at = position + i;
    // The bound is that of the line buffer whatever `line` is, so `line` must point to the start
    // of at least LINE_BUFFER_SIZE bytes. Positions before the start read as spaces too.
    scratchField[i] = at >= 0 && at < LINE_BUFFER_SIZE ? line[at] : ' ';
  }
  scratchField[length] = '\0';
  return scratchField;
}

void normalizeNumber(char* field) {
  // Writing in place works because `kept` never runs ahead of `i`. Points and signs are dropped
  // along with blanks, so "1.234,50" becomes "1234.50" and "-5" becomes "5".
  int kept = 0;
  // The terminating NUL is kept with the rest, so the result ends where the field did.
  for (int i = 0; i < SCRATCH_FIELD_SIZE; ++i) {
    char ch = field[i];
    if ((ch >= '0' && ch <= '9') || ch == '\0')
      field[kept++] = ch;
    else if (ch == ',')
      field[kept++] = '.';
    if (ch == '\0') return;
  }
}

double convertNumber(const char* field) {
  const char* p = field;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  // from_chars takes no sign but '-', and would take "inf" and "nan", which are no numbers here;
  // it takes no hexadecimal, so "0x..." reads as its decimal prefix, a lone zero.
  const bool negative = *p == '-';
  const char* const start = p + (*p == '+' || *p == '-' ? 1 : 0);
  const auto decimalDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
  // A digit, or a point with a digit behind it, has to follow the sign; this is what turns away
  // "inf" and "nan", and an empty field or a lone "-" gives 0.
  if (!decimalDigit(*start) && !(*start == '.' && decimalDigit(start[1]))) return 0.0;
  double value = 0;
  // Parsing stops at the first character that does not fit, so "12abc" gives 12. The sign was
  // skipped and is put back at the end.
  const auto read = std::from_chars(start, start + std::strlen(start), value);
  // Beyond the double range it gives no value; strtod's is an infinity above and zero below.
  if (read.ec == std::errc::result_out_of_range) value = std::strtod(start, nullptr);
  return negative ? -value : value;
}

double readFigure(const char* line, int position) {
  char* field = readField(line, position, 9);
  normalizeNumber(field);
  return convertNumber(field);
}

void takePrice(int c, const char* line, int position) {
  quoteDatabase.priceTable[c][INCOMING_ROW] = toFloat32(readFigure(line, position) / PRICE_SCALE);
}

void takeSecondFigure(int c, const char* line, int position) {
  quoteDatabase.secondTable[c][INCOMING_ROW] = toFloat32(readFigure(line, position));
}

void matchNote(int c, const char* line, int position) {
  const char* field = readField(line, position, 2);
  // The two characters are compared without a NUL, and the first equal text wins. If none is
  // equal, the company's incoming code stays as it was.
  for (int code = 0; code < NOTE_CODES; ++code) {
    if (std::memcmp(field, noteTexts[code], 2) == 0) {
      quoteDatabase.noteCodeTable[c][INCOMING_ROW] = static_cast<uint8_t>(code);
      return;
    }
  }
}

void takeNoteNumber(int c, const char* line, int position, char* text) {
  const char* field = readField(line, position, 2);
  // Blanking keeps atoi from stopping early at a stray leading character: "x5" becomes " 5" and
  // gives 5, while two blanks give 0. Two digits make at most 99, which fits the byte stored.
  for (int i = 0; i < 2; ++i) text[i] = field[i] >= '0' && field[i] <= '9' ? field[i] : ' ';
  text[2] = '\0';
  quoteDatabase.noteNumberTable[c][INCOMING_ROW] = static_cast<uint8_t>(std::atoi(text));
}

void echoMatch(int c, const char* noteNumberText) {
  consolePrint("\n %d %s  \t%6.0f \t%s %s \t%8.0f", quoteDatabase.companies[c].companyNumber,
               terminalSafe(quoteDatabase.companyCodes[c].data()),
               static_cast<double>(quoteDatabase.priceTable[c][INCOMING_ROW]),
               noteTexts[quoteDatabase.noteCodeTable[c][INCOMING_ROW]], noteNumberText,
               static_cast<double>(quoteDatabase.secondTable[c][INCOMING_ROW]));
}

// The echo comes last because it prints the figures from the tables, as they were stored, and not
// from the line.
void takeQuote(int c, const QuoteColumns& columns, const char* line, const char* noteNumberLine) {
  ++matchedCount;
  takePrice(c, line, columns.price);
  matchNote(c, line, columns.note);
  takeSecondFigure(c, line, columns.second);
  char noteNumberText[3];
  takeNoteNumber(c, noteNumberLine, columns.noteNumber, noteNumberText);
  echoMatch(c, noteNumberText);
}

void setIncomingIndex(double value) {
  quoteDatabase.wigTable[INCOMING_ROW] = toFloat32(value);
}

void setIncomingLabel(const char* characters, int count) {
  quoteDatabase.sessionLabels[INCOMING_ROW] = sessionLabel(characters, count);
}

bool lineContains(const char* needle) {
  return std::strstr(lineBuffer, needle) != nullptr;
}

void closeImport() {
  QuoteDatabase& db = quoteDatabase;
  // Both refusals come before the window moves, and failRun does not return, so a refused import
  // adds no session.
  if (matchedCount == 0) failRun("\n\n\aNieprawidlowy format pliku wynikow ! ");
  if (!windowCanAdvance(db))
    failRun("\n\n Baza osiagnela najwiekszy numer sesji (%d), nowej sesji nie mozna dopisac \n",
            INT16_MAX + MAX_SESSIONS);
  // Printed before advanceWindow, while the index is still in the incoming row.
  consolePrint("\n\n     WIG \t%10.1f", static_cast<double>(db.wigTable[INCOMING_ROW]));
  advanceWindow(db);
  consolePrint("\n\nLiczba spolek w bazie wynosi %d", db.companyCount);
  consolePrint("\nWyniki zostaly wczytane dla  %d spolek", matchedCount);
}
