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

// A code the returns left out: it had no close at or before the sessions named (never quoted
// yet), so neither its worth nor its trades count there. A company the database lacks is left
// out too, and named as missing.
struct LeftOut {
  CompanyCode code{};
  std::string shown;
  Date first, last;  // the first and last session it was left out at
  int sessions = 0;
};
// "Pominiete w wartosci i stopach zwrotu (...): NOWA (2 sesje od D1 do D2), ..." in ASCII, or
// with its Polish letters for the report; empty when nothing was left out.
std::string leftOutText(const std::vector<LeftOut>& leftOut, bool polish);

// The lines dated after the newest dated session, which no figure at a session takes:
// "Wiersze dziennika po ostatniej sesji bazy (D): N, od D1: KOD, ...; nie wchodza do wyceny"
// (Polish letters for the report); empty when there are none.
std::string lateLinesText(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                          bool polish);

// The journal walked session by session: the ledger through the last session walked and the
// holdings' worth there.
struct JournalWalk {
  Ledger ledger;
  std::optional<HoldingsWorth> previous;
  int previousRow = -1;
  std::vector<int> firstClose;  // per company, the first session with a close, or -1
  Splits splits;                // the journal's up to the newest session (journalSplits)
  std::vector<LeftOut> leftOut;
};
struct JournalStep {
  HoldingsWorth worth;  // V, by the valuation rule of the views
  // The session's r + 1 = (V + S + D) / (V_prev + B), of the entries dated after the session
  // walked before; none at the first session walked and where V_prev + B = 0. A holding without
  // a close up to the session is in none of them; one whose first close is at the session
  // enters B at that close, as if it came in then.
  std::optional<double> growth;
};
// Walks on to `session`, applying the entries dated on or before it; their cash flows, after the
// first session walked, are added to `flows`.
JournalStep walkTo(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                   const DatedSession& session, JournalWalk& walk, std::vector<Flow>& flows);

// The journal walked once over the dated sessions from one on: each session's step, how many
// flows and how many applied entries there are after it, and the codes left out.
struct WalkedSessions {
  std::vector<JournalStep> steps;
  std::vector<size_t> flowsAfter, appliedAfter;
  std::vector<Flow> flows;
  std::vector<LeftOut> leftOut;
};
// What the holdings the walk has reached are worth at session `row`.
HoldingsWorth walkedWorth(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                          JournalWalk& walk, int row);
// walkTo, with the step and what came after it kept in `walked`.
void walkOn(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
            const DatedSession& session, JournalWalk& walk, WalkedSessions& walked);

struct PeriodReturns {
  const char* name;   // window, journal, year
  const char* shown;  // okno, dziennik, rok
  DatedSession start, end;
  std::optional<double> timeWeighted;  // fractions: 0.05 is 5 %
  std::optional<double> moneyWeighted;
  std::optional<double> wig;
  bool fits = true;
  std::vector<LeftOut> leftOut;
};

// The periods, each from its start session to the newest: the window (its first session); the
// journal (the last session before its first entry, when there is one); this year (the last
// session of the previous year, or the window's first). None without two dated sessions.
// `window`, when given, is the walk over every dated session already made (journalHistory's),
// which the periods then share instead of walking the journal again.
std::vector<PeriodReturns> journalReturns(const QuoteDatabase& db,
                                          const std::vector<JournalEntry>& entries,
                                          const WalkedSessions* window = nullptr);

// A fraction as per cent with two decimals; `sign` puts a + before a rise.
std::string returnText(const std::optional<double>& fraction, bool sign);

// The periods as a table: name, start, end, TWR, IRR a year and WIG, per cents signed.
TextTable returnsTable(const std::vector<PeriodReturns>& periods);
