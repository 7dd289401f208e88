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

// Each problem on standard error after "moxdb: "; STATUS_FAILED when one is an error.
int printProblems(const std::vector<PortfolioProblem>& problems);

// What a holding without a close at the session is worth: nothing, left out of the totals (as
// value shows the newest session), or its last close before it (as a series over sessions must;
// before its first close it is worth 0).
enum class MissingPrice { leftOut, lastKnown };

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
  bool priced = false;  // it has a price to be valued at
  int priceRow = -1;    // the session of that price: the row itself, or earlier for lastKnown
  Decimal price;        // as the views show it
};

struct Valuation {
  std::vector<ValuedHolding> lines;  // one per holding, in order
  Worth total;                       // the sums of the lines as they are
  // False when some amount would not fit in 64 bits of grosze: then no figure above is sound.
  bool fits = true;
};

Valuation valueHoldings(const std::vector<Holding>& holdings, const QuoteDatabase& db, int row,
                        MissingPrice missing);
