// The databases a run holds in memory, all in one place.
#pragma once

#include "database/quote_database.h"

enum class DatabaseSlot {
  first,   // the database a command loads, checks or changes
  second,  // build's other one: the file it made, read back
};

QuoteDatabase& runDatabase(DatabaseSlot slot);
