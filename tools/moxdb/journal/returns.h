// Returns of the journal's holdings over a run of sessions: time-weighted (each session's
// r = (V + S + D) / (V_prev + B) - 1, chained), money-weighted (the annual rate at which the
// flows' values sum to 0), and WIG's change beside them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/journal/holdings_value.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/pictures/text_table.h"

// The dated sessions of the database, oldest first.
struct DatedSession {
  int row;
  Date date;
};
std::vector<DatedSession> datedSessions(const QuoteDatabase& db);

// A cash flow of the money-weighted return: out negative, in positive.
struct Flow {
  Date date;
  double amount;
};
// The annual rate x with the sum of amount / (1 + x)^(days since the first / 365) equal to 0;
// nullopt when there is none (all flows of one sign, or no time between them).
std::optional<double> moneyWeightedRate(const std::vector<Flow>& flows);

// The journal walked session by session: the ledger through the last session walked and the
// holdings' worth there.
struct JournalWalk {
  Ledger ledger;
  std::optional<HoldingsWorth> previous;
};
struct JournalStep {
  HoldingsWorth worth;  // V, by the valuation rule of the views
  // The session's r + 1 = (V + S + D) / (V_prev + B), of the entries dated after the session
  // walked before; none at the first session walked and where V_prev + B = 0.
  std::optional<double> growth;
};
// Walks on to `session`, applying the entries dated on or before it; their cash flows, after the
// first session walked, are added to `flows`.
JournalStep walkTo(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                   const DatedSession& session, JournalWalk& walk, std::vector<Flow>& flows);

struct PeriodReturns {
  const char* name;   // window, journal, year
  const char* shown;  // okno, dziennik, rok
  DatedSession start, end;
  std::optional<double> timeWeighted;  // fractions: 0.05 is 5 %
  std::optional<double> moneyWeighted;
  std::optional<double> wig;
  bool fits = true;
};

// The periods, each from its start session to the newest: the window (its first session); the
// journal (the last session before its first entry, when there is one); this year (the last
// session of the previous year, or the window's first). None without two dated sessions.
std::vector<PeriodReturns> journalReturns(const QuoteDatabase& db,
                                          const std::vector<JournalEntry>& entries);

// A fraction as per cent with two decimals; `sign` puts a + before a rise.
std::string returnText(const std::optional<double>& fraction, bool sign);

// The periods as a table: name, start, end, TWR, IRR a year and WIG, per cents signed.
TextTable returnsTable(const std::vector<PeriodReturns>& periods);
