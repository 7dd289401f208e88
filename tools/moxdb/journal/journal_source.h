// How a command reads the journal: the whole file checked, every entry replayed, before the
// command prints anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/portfolio/portfolio.h"

// The ledger's sales point into the entries, so a journal is read in place and never copied.
struct Journal {
  std::string path;
  std::vector<JournalEntry> entries;
  Ledger ledger;  // every entry applied, or those before `stopped`
  // The same replay as it stood after the entries dated on or before the newest session, when
  // the journal was read for a database with a dated session and lines come after it (without
  // them, `ledger` is that replay). Read through ledgerAtNewest.
  std::optional<Ledger> atNewest;
  // Why the replay stopped at the entry `ledger.applied` (a sale of more than is held), when
  // the journal was read with `mayStop`; empty when every entry applied.
  std::string stopped;

  Journal() = default;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
};

// Reads and checks the journal at `path`: false with `problem` set for a file that cannot be
// read, is larger than the tools read, or has a bad line. The replay of every entry is checked
// too and kept, so that a command can use it, or walk the entries again, without failing. With
// `mayStop`, a replay that cannot go on is kept up to that line, its reason in `stopped`. With
// `newest`, the replay is kept as it stood there too (`atNewest`), so that no view replays the
// journal again for its figures at the newest session.
bool readJournal(const std::string& path, Journal& journal, std::string& problem,
                 bool mayStop = false, std::optional<Date> newest = std::nullopt);

// What the journal holds at the newest session: the lines after it wait for its quotes. Every
// line when the database has no dated session.
const Ledger& ledgerAtNewest(const Journal& journal);
// The journal's codes held in the window (codesHeldInWindow) that name no company of the
// database, each once at its earliest entry, as value names a portfolio's: the rest is still
// shown, and the command ends with status 1.
std::vector<PortfolioProblem> missingCompanies(const QuoteDatabase& db, const Journal& journal);

// What a command says when the journal's amounts at the database's prices would not fit.
std::string amountsTooLarge(const Journal& journal);

// The year a command reports on when not told: that of the newest dated session of `db` when
// there is one, else that of the journal's newest entry.
int reportedYear(const QuoteDatabase& db, const Journal& journal);
