// The byte layout of MOX.DAT: little-endian, no padding, shared by the loader, the save and the
// companion tool, so that all of them read and write exactly one format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "database/quote_database.h"

constexpr size_t COMPANY_RECORD_BYTES = 60;
constexpr size_t LABEL_FIELD_BYTES = 11;
// A session's label and index value.
constexpr size_t SESSION_BYTES = LABEL_FIELD_BYTES + 4;
// One company's quote in one session: price, note code, note number and second figure.
constexpr size_t QUOTE_BYTES = 4 + 1 + 1 + 4;
// The largest file the counts can describe: 25 full companies over 300 sessions.
constexpr size_t MAX_DATABASE_BYTES = 2 + MAX_COMPANIES * COMPANY_RECORD_BYTES + 2 + 2 +
                                      MAX_SESSIONS * SESSION_BYTES +
                                      MAX_COMPANIES * MAX_SESSIONS * QUOTE_BYTES;

enum class DatabaseDamage {
  none,
  truncated,               // the file ends before `needed` bytes
  negativeCompanyCount,    // `value`
  tooManyCompanies,        // `value`
  negativeDroppedCount,    // `value`
  sessionCountOutOfRange,  // `value`
  firstSessionBelowOne,    // `company`, `value`
  negativeSpan,            // `company`, `value`
  windowNotAtNewest,       // `company`: firstSession - 1 + sessionSpan is `value`
};

// The file's sections, in their order.
enum class DatabaseSection {
  companyCount,
  companyRecord,  // `company`'s
  sessionCounts,  // droppedCount and sessionCount, and the windows checked against them
  sessions,       // every session's label and index value
  quotes,         // `company`'s
  end,            // past everything the counts announce
};

struct DatabaseCheck {
  DatabaseDamage damage = DatabaseDamage::none;
  DatabaseSection section = DatabaseSection::end;  // where the parse stopped
  int company = -1;                                // the company concerned, counted from 0
  long value = 0;                                  // the offending value
  size_t used = 0;    // bytes read when it stopped; for a good file, the database's length
  size_t needed = 0;  // for `truncated`: the end of the section that does not fit
};

// Fills `db` from the file bytes, zeroing every table first. On damage the tables hold whatever
// was read before it; no index ever leaves them.
DatabaseCheck parseDatabase(const uint8_t* bytes, size_t size, QuoteDatabase& db);

// Lays out `db` as the save writes it, obeying the window flags; returns the byte count, at most
// MAX_DATABASE_BYTES.
size_t serializeDatabase(const QuoteDatabase& db, uint8_t* out);
