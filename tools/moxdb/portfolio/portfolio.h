// The portfolio file read as the program reads it, and its holdings valued at one session in
// integer grosze: the one valuation that value, history and the report share.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/portfolio/holding_line.h"
#include "tools/moxdb/portfolio/money.h"

// A holding line whose company the database holds.
struct Holding {
  int company = -1;
  int line = 0;  // in the portfolio file, for messages
  HoldingLine holding;
};

// What reading the file found wrong, as "FILE:LINE: what" (in Polish, for "moxdb: " to lead).
struct PortfolioProblem {
  std::string text;
  bool error = true;  // false for advice only
};

// The holdings in file order; lines naming a company the database lacks, or a count too large,
// are left out with a problem. False with `problem` set when the file cannot be read.
bool readPortfolio(const std::string& path, const QuoteDatabase& db, std::vector<Holding>& holdings,
                   std::vector<PortfolioProblem>& problems, std::string& problem);

// A code of the file at `line` that names no company of the database: an error, the rest still
// valued.
PortfolioProblem missingCompany(const std::string& path, int line, const std::string& code);

// Each problem on standard error after "moxdb: "; STATUS_FAILED when one is an error.
int printProblems(const std::vector<PortfolioProblem>& problems);

// The one valuation rule of every view (value, history, chart --portfolio, the report) and of
// anything else that values holdings at a session: a holding is valued at its company's close at
// the session, or else at its last close before it in the window, marked with that close's
// session; without any close up to the session it is "brak kursu" and outside every total.
struct ValuingClose {
  int row = -1;   // the session of the close: the one asked for, or an earlier one
  Decimal price;  // as the views show it
};
// The close that values company `c` at session `row`; none without one up to it. `fits` is set
// false when the close is beyond moxdb's numbers.
std::optional<ValuingClose> valuingClose(const QuoteDatabase& db, int c, int row, bool& fits);
// `count` shares at that close in grosze, rounded once; `fits` false (and 0) when it does not
// fit.
Grosze worthAt(const ValuingClose& close, uint64_t count, bool& fits);

struct HoldingWorth {
  Grosze value = 0;
  ValuingClose close;
};
// What `count` shares of company `c` are worth at session `row`, by the rule above.
std::optional<HoldingWorth> holdingValue(const QuoteDatabase& db, int c, uint64_t count, int row,
                                         bool& fits);

// The amounts of one holding or of the whole.
struct Worth {
  Grosze value = 0;  // count x price, rounded once; for the whole, the sum of the priced lines
  // The value at the session before (by the same rule) and the change since, when both exist.
  bool hasChange = false;
  Grosze before = 0;
  Grosze change = 0;
  // count x the purchase price, and the value less it (for the whole, over the lines that have
  // a purchase price and a price).
  bool hasCost = false;
  Grosze cost = 0;
  Grosze gain = 0;
};

struct ValuedHolding : Worth {
  bool priced = false;  // it has a close to be valued at
  int priceRow = -1;    // the session of that close: the row itself, or an earlier one
  Decimal price;        // as the views show it
};

struct Valuation {
  std::vector<ValuedHolding> lines;  // one per holding, in order
  Worth total;                       // the sums of the lines as they are
  // False when some amount would not fit in 64 bits of grosze: then no figure above is sound.
  bool fits = true;
};

// Every holding at session `row` by the rule above; the change against the session before.
Valuation valueHoldings(const std::vector<Holding>& holdings, const QuoteDatabase& db, int row);
