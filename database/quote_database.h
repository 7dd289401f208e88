// The whole quote state of a run: one static record that loading fills, imports and the split
// change, the reports read and saving writes out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "database/file_names.h"

constexpr int MAX_COMPANIES = 25;
constexpr int MAX_SESSIONS = 300;
constexpr int TABLE_ROWS = MAX_SESSIONS + 1;
constexpr int INCOMING_ROW = MAX_SESSIONS;
constexpr int CODE_LENGTH = 10;
constexpr int FIRST_COMPANY_NUMBER = 101;
constexpr double PRICE_SCALE = 1000.0;

// A length byte and ten character bytes, exactly as stored in the file.
struct LabelField {
  std::array<uint8_t, 1 + CODE_LENGTH> bytes;
};

struct CompanyRecord {
  int16_t firstSession;  // 1-based row of the first stored value
  int16_t sessionSpan;   // consecutive rows holding values, ending at the newest session
  int16_t companyNumber;
  LabelField codeField;
  LabelField nameField;
  // Carried through unchanged; kept as bits so that any NaN survives a rewrite.
  std::array<uint32_t, 8> extraFigures;
};

using CompanyCode = std::array<char, CODE_LENGTH + 1>;  // ten characters and a NUL

// One company's values over all rows. The tables are kept company by company, as the file
// stores them, so that a company's run of values is read and written in one piece.
template <typename T>
using CompanyColumn = std::array<T, TABLE_ROWS>;

// The notes a quote may carry, by their code: what the results files write and the echo shows,
// for the companion tool too. Code 0 is no note.
constexpr int NOTE_CODES = 7;
extern const char* const noteTexts[NOTE_CODES];

struct QuoteDatabase {
  // Counters.
  int16_t companyCount;
  int16_t sessionCount;
  int16_t droppedCount;  // sessions dropped from the front over the database's life

  // Company table and the codes every comparison uses.
  std::array<CompanyRecord, MAX_COMPANIES> companies;
  std::array<CompanyCode, MAX_COMPANIES> companyCodes;

  // Per-session tables: rows 0..299 are stored sessions oldest first, row 300 is the incoming one.
  // The company tables are indexed [company][row].
  std::array<LabelField, TABLE_ROWS> sessionLabels;
  std::array<float, TABLE_ROWS> wigTable;
  std::array<CompanyColumn<float>, MAX_COMPANIES> priceTable;  // quoted price / 1000
  std::array<CompanyColumn<float>, MAX_COMPANIES> secondTable;
  std::array<CompanyColumn<uint8_t>, MAX_COMPANIES> noteCodeTable;
  std::array<CompanyColumn<uint8_t>, MAX_COMPANIES> noteNumberTable;

  // Window flags, set by an import and obeyed by the save.
  int16_t hasIncoming;
  int16_t dropOldest;
  int16_t grewByOne;
};

extern QuoteDatabase quoteDatabase;

// Codes compare case-insensitively over exactly `length` bytes, equating only a-z with A-Z:
// the one case folding of the program and its tool, blind to locales and to bytes above 7Fh.
// Inline: every line of a results file is compared with every code.
inline char upperLetter(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}
inline char lowerLetter(char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}
inline bool sameLetters(const char* a, const char* b, int length) {
  for (int i = 0; i < length; ++i)
    if (upperLetter(a[i]) != upperLetter(b[i])) return false;
  return true;
}

// A session's label: byte 0 `count` (at most ten), then the characters, zeros after them.
LabelField sessionLabel(const char* characters, int count);

// How many of a stored code's `count` bytes are left without the blanks or NULs padding it at
// the end.
size_t unpaddedLength(const char* bytes, size_t count);

// Which company a code names, for the program and every view of its tool: the last one whose
// code it is, letters in either case, so that a later entry of the same code shadows an earlier
// one. -1 without one. `code` is ten characters, blank-padded, compared byte for byte as the
// program's portfolio compares them.
int lastCompanyWithCode(const QuoteDatabase& db, const char* code);
// The same for a code as typed: without padding, and the stored code's padding (blanks or NULs)
// ignored.
int lastCompanyNamed(const QuoteDatabase& db, const char* typed, size_t length);

// The number a session has over the database's life (1 for the first ever stored), of `row`.
int sessionNumber(const QuoteDatabase& db, int row);

// A double rounded to the float32 the tables store; beyond the float range, an infinity.
float toFloat32(double value);

// Loading, saving and rotating with plain results, for any database file; the program's own run
// of them, which ends on a failure with its message, is shell/database_run.h.
struct DatabaseFiles {
  const char* current;  // the database, MOX.DAT
  const char* fresh;    // the new file written before the rotation, MOX.NEW
  const char* backup;   // the database as it was before the change, MOX.OLD
};
constexpr DatabaseFiles PROGRAM_FILES{DATABASE_FILE, NEW_DATABASE_FILE, OLD_DATABASE_FILE};

enum class LoadStatus { ok, cannotOpen, damaged };
struct DatabaseCheck;
LoadStatus readDatabase(const char* path, QuoteDatabase& db, DatabaseCheck& check);

enum class SaveStatus { ok, cannotCreate, writeFailed, cannotRotate };
// Writes `db` as `files.fresh`, obeying the window flags; removes an incomplete file.
SaveStatus writeNewDatabase(const DatabaseFiles& files, const QuoteDatabase& db);
// The same for a file image made elsewhere (a database with bytes after its last block).
SaveStatus writeNewDatabaseFile(const DatabaseFiles& files, const uint8_t* bytes, size_t size);
// The old database becomes the backup and the fresh file the database, which exists throughout.
SaveStatus rotateDatabase(const DatabaseFiles& files);

// False when a full window has dropped as many sessions as the 16-bit count holds: one more
// would wrap it negative, into a file the loader refuses.
bool windowCanAdvance(const QuoteDatabase& db);
// Counts the incoming row as the newest session, exactly as every import does.
void advanceWindow(QuoteDatabase& db);
// Makes the incoming row a stored session, as a save followed by a load would, so that another
// session can come in during the same run.
void settleIncoming(QuoteDatabase& db);
