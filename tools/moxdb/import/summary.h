// The import's last phase: what the plan and the placing did, as the summary on standard output,
// or as the refusal of an import that would feed no company.
#pragma once

#include <optional>
#include <string>

#include "database/quote_database.h"
#include "tools/moxdb/common/database_change.h"
#include "tools/moxdb/import/placing.h"
#include "tools/moxdb/import/plan.h"
#include "tools/moxdb/import/series.h"
#include "tools/moxdb/import/sources.h"

struct Outcome {
  const QuoteDatabase& db;  // as placed
  const DatabaseChange& change;
  bool add;
  std::optional<Day> newest;
  const Sources& sources;
  const Plan& plan;
  const Placed& placed;  // empty when nothing was placed
  int droppedBefore;     // the database's count of dropped sessions as loaded
};

// Whether the database holds companies and the sources give none of them a value: an import that
// would only add sessions with every price 0, whose gap no later import could fill. Without new
// sessions, whether the sources give no company a row at all.
bool fedNoCompany(const Outcome& outcome);
// The refusal for it: what was looked for, and the tickers skipped.
std::string fedNothing(const Outcome& outcome);

// "Brak nowych sesji", with what was skipped and left out.
void printNoNewSessions(const Outcome& outcome);
void printSummary(const Outcome& outcome, bool written);
