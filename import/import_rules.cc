#include "import/import_rules.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "database/quote_database.h"
#include "platform/console.h"

char importFileName[MAX_FILE_NAME + 1];
int16_t nameAlreadyGiven;
char lineBuffer[LINE_BUFFER_SIZE];
char scratchField[SCRATCH_FIELD_SIZE];
int16_t matchedCount;
const char* const noteTexts[7] = {"  ", "rk", "rs", "ok", "os", "nk", "ns"};

namespace {
char noteNumberText[3];
}

namespace {
InputFile importFile;
}

InputFile& askForAndOpenImportFile() {
  if (!nameAlreadyGiven) {
    consolePrint("\n\nPodaj nazwe pliku z nowymi wynikami : ");
    const char* name;
    if (!readFileName(MAX_FILE_NAME, &name))
      failRun("\n\n Nie moge otworzyc pliku %s \n", terminalSafe(name));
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
  lineBuffer[LINE_BUFFER_SIZE - 1] = '\0';
}

bool readImportLine(InputFile& file) {
  return readBinaryLine(file, lineBuffer, LINE_BUFFER_SIZE) > 0;
}

char* readField(const char* line, int position, int length) {
  if (length > SCRATCH_FIELD_SIZE - 1) length = SCRATCH_FIELD_SIZE - 1;
  for (int i = 0; i < length; ++i) {
    int at = position + i;
    scratchField[i] = at >= 0 && at < LINE_BUFFER_SIZE ? line[at] : ' ';
  }
  scratchField[length] = '\0';
  return scratchField;
}

void normalizeNumber(char* field) {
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

namespace {
constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
}

double convertNumber(const char* field) {
  const char* p = field;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const char* start = p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  uint64_t mantissa = 0;
  int digits = 0;
  int fractionDigits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits)
    if (digits < 19) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  if (*p == '.') {
    for (++p; *p >= '0' && *p <= '9'; ++p, ++digits, ++fractionDigits)
      if (digits < 19) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (digits == 0) return 0.0;
  int exponent = 0;
  bool exponentFits = true;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    const bool negativeExponent = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    if (*q >= '0' && *q <= '9') {
      for (p = q; *p >= '0' && *p <= '9'; ++p) {
        if (exponent > 9999)
          exponentFits = false;
        else
          exponent = exponent * 10 + (*p - '0');
      }
      if (negativeExponent) exponent = -exponent;
    }
  }
  // Both operands exact and one rounding: the correctly rounded value, as strtod gives it.
  const int power = exponent - fractionDigits;
  if (digits <= 19 && exponentFits && mantissa <= (uint64_t{1} << 53) && power >= -22 &&
      power <= 22) {
    double value = power < 0 ? static_cast<double>(mantissa) / EXACT_POWERS_OF_TEN[-power]
                             : static_cast<double>(mantissa) * EXACT_POWERS_OF_TEN[power];
    return negative ? -value : value;
  }
  // strtod reads the same decimal prefix, except that it would take "0x..." as hexadecimal;
  // there the decimal prefix is a lone zero.
  char* end = nullptr;
  double value = std::strtod(start, &end);
  if (end != p) return negative ? -0.0 : 0.0;
  return value;
}

// A figure beyond the float range (an exponent in an index field can write one) is stored as an
// infinity; converting it directly would be undefined.
float toFloat32(double value) {
  // Halfway between the largest float and the next power of two: from here on, rounding to
  // nearest gives an infinity.
  constexpr double ROUNDS_TO_INFINITY = 0x1.ffffffp127;
  if (value >= ROUNDS_TO_INFINITY) return std::numeric_limits<float>::infinity();
  if (value <= -ROUNDS_TO_INFINITY) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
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

void matchNote(int c, const char* field) {
  for (int code = 0; code < 7; ++code) {
    if (std::memcmp(field, noteTexts[code], 2) == 0) {
      quoteDatabase.noteCodeTable[c][INCOMING_ROW] = static_cast<uint8_t>(code);
      return;
    }
  }
}

void takeNoteNumber(int c, const char* line, int position) {
  const char* field = readField(line, position, 2);
  for (int i = 0; i < 2; ++i)
    noteNumberText[i] = field[i] >= '0' && field[i] <= '9' ? field[i] : ' ';
  noteNumberText[2] = '\0';
  quoteDatabase.noteNumberTable[c][INCOMING_ROW] = static_cast<uint8_t>(std::atoi(noteNumberText));
}

void echoMatch(int c) {
  consolePrint("\n %d %s  \t%6.0f \t%s %s \t%8.0f", quoteDatabase.companies[c].companyNumber,
               terminalSafe(quoteDatabase.companyCodes[c].data()),
               static_cast<double>(quoteDatabase.priceTable[c][INCOMING_ROW]),
               noteTexts[quoteDatabase.noteCodeTable[c][INCOMING_ROW]], noteNumberText,
               static_cast<double>(quoteDatabase.secondTable[c][INCOMING_ROW]));
}

void setIncomingIndex(double value) {
  quoteDatabase.wigTable[INCOMING_ROW] = toFloat32(value);
}

void setIncomingLabel(const char* characters, int count) {
  LabelField& label = quoteDatabase.sessionLabels[INCOMING_ROW];
  if (count > CODE_LENGTH) count = CODE_LENGTH;
  label.bytes.fill(0);  // a shorter date leaves the bytes after it zero
  label.bytes[0] = static_cast<uint8_t>(count);
  std::memcpy(label.bytes.data() + 1, characters, static_cast<size_t>(count));
}

bool lineContains(const char* needle) {
  return std::strstr(lineBuffer, needle) != nullptr;
}

void closeImport() {
  QuoteDatabase& db = quoteDatabase;
  if (matchedCount == 0) failRun("\n\n\aNieprawidlowy format pliku wynikow ! ");
  if (!windowCanAdvance(db))
    failRun("\n\n Baza osiagnela najwiekszy numer sesji (%d), nowej sesji nie mozna dopisac \n",
            INT16_MAX + MAX_SESSIONS);
  consolePrint("\n\n     WIG \t%10.1f", static_cast<double>(db.wigTable[INCOMING_ROW]));
  advanceWindow(db);
  consolePrint("\n\nLiczba spolek w bazie wynosi %d", db.companyCount);
  consolePrint("\nWyniki zostaly wczytane dla  %d spolek", matchedCount);
}
