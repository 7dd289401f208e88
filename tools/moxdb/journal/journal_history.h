// The journal's holdings over every stored session, in the form history, chart --portfolio and
// the report draw: each session values the lots after every entry dated on or before it, as
// moxdb returns values them, and carries the session's time-weighted growth.
#pragma once

#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/portfolio/portfolio_history.h"

// The returns count from the first dated session, where moxdb returns starts the window. A
// session whose label is no date keeps the holdings of the dated one before it and adds nothing
// to the chain. The entries are those of a journal read whole (readJournal).
PortfolioHistory journalHistory(const QuoteDatabase& db, const std::vector<JournalEntry>& entries);
