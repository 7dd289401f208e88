// What every results-file reader shares: the file name, the 80-character line buffer, cutting
// and converting fields, the echo of a matched company, and closing an import.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "platform/text_file.h"

constexpr int SCRATCH_FIELD_SIZE = 12;

extern char importFileName[MAX_FILE_NAME + 1];
extern int16_t nameAlreadyGiven;  // set when the KING import hands its file to the teletext one
extern char lineBuffer[LINE_BUFFER_SIZE];
extern char scratchField[SCRATCH_FIELD_SIZE];
extern int16_t matchedCount;

// Asks for the name unless it was already given, then opens the file for binary reading; a name
// that cannot be opened, or names no regular file, ends the run. One file is open at a time; the
// reader closes it with closeInputFile.
InputFile& askForAndOpenImportFile();
// Opens `importFileName` again, or ends the run.
InputFile& openImportFile();

// Fills the line buffer with spaces; done before a file's first line is read.
void resetLineBuffer();
// Reads at most 79 characters, line end included, into the line buffer. At the end of the file
// it returns false and the buffer keeps its previous contents.
bool readImportLine(InputFile& file);

// Copies `length` raw characters at `position` of `line` into the scratch field and ends them
// with a NUL. Positions past the line buffer read as spaces.
char* readField(const char* line, int position, int length);
// Keeps digits and the terminating NUL, turns commas into points, drops everything else.
void normalizeNumber(char* field);
// The longest decimal prefix after leading blanks (sign, digits, point, fraction, exponent);
// 0 when there is none. No hexadecimal, infinity or NaN forms.
double convertNumber(const char* field);
// A 9-character Polish-formatted field, normalised and converted.
double readFigure(const char* line, int position);

// The incoming row of company `c`, from the field of `line` at `position`.
void takePrice(int c, const char* line, int position);
void takeSecondFigure(int c, const char* line, int position);
void matchNote(int c, const char* line, int position);
// Also writes the two columns, anything but a digit as a blank, to `text` (three bytes).
void takeNoteNumber(int c, const char* line, int position, char* text);
void echoMatch(int c, const char* noteNumberText);

// Where a layout puts one company's quote.
struct QuoteColumns {
  int price;
  int note;
  int noteNumber;
  int second;
};
// Counts company `c` as matched, takes its quote at `columns` from `line`, the note number from
// `noteNumberLine`, and echoes it.
void takeQuote(int c, const QuoteColumns& columns, const char* line, const char* noteNumberLine);

void setIncomingIndex(double value);
// Byte 0 of the incoming label becomes `count`, bytes 1.. the characters.
void setIncomingLabel(const char* characters, int count);

// Whether the line buffer's first 79 characters hold `needle` anywhere.
bool lineContains(const char* needle);

// Ends every import: refuses one that matched nothing, reports, and advances the window.
void closeImport();
