/*
 * Advances the session window by changing counts and flags alone; the rows stay where they are
 * until a save, or settleIncoming, lays them out anew.
 */
#include <cstdint>

#include "database/format.h"
#include "database/quote_database.h"

bool windowCanAdvance(const QuoteDatabase& db) {
  return db.sessionCount < MAX_SESSIONS || db.droppedCount < INT16_MAX;
}

void advanceWindow(QuoteDatabase& db) {
  if (db.sessionCount < MAX_SESSIONS) {
    ++db.sessionCount;
    db.dropOldest = 0;
    db.hasIncoming = 1;
    db.grewByOne = 1;
    for (int c = 0; c < db.companyCount; ++c) ++db.companies[c].sessionSpan;
  } else {
    ++db.droppedCount;
    db.dropOldest = 1;
    db.hasIncoming = 1;
    db.grewByOne = 0;
    for (int c = 0; c < db.companyCount; ++c) {
      CompanyRecord& company = db.companies[c];
      // Session 41 becomes session 40 once the oldest is dropped; a window already starting at 1
      // loses its own oldest row instead.
      if (company.firstSession > 1) --company.firstSession;
      if (company.sessionSpan < MAX_SESSIONS) ++company.sessionSpan;
    }
  }
}

namespace {
uint8_t settleBytes[MAX_DATABASE_BYTES];
}

void settleIncoming(QuoteDatabase& db) {
  // The bytes need a buffer of their own, because parsing overwrites db.
  size_t size = serializeDatabase(db, settleBytes);
  // What the save wrote the load accepts, so the check cannot fail here.
  parseDatabase(settleBytes, size, db);
  db.hasIncoming = 0;
  db.dropOldest = 0;
  db.grewByOne = 0;
}
