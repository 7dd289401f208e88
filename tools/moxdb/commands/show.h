// The table of moxdb show, as rows, for the terminal and for the report page.
#pragma once

#include "database/quote_database.h"
#include "tools/moxdb/pictures/text_table.h"

constexpr int DEFAULT_SESSIONS = 20;

// The heading, then one row for WIG and one per company: the latest close with its date, the
// change since the session before (zl and %), the change over `sessions` sessions (%, at most
// as far back as the database reaches) and the range over the window. The database holds at
// least one session.
TextTable showTable(const QuoteDatabase& db, int sessions);
