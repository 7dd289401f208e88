// A share split's arithmetic, the one that the menu's choice 3 and moxdb split both apply, so
// that the same split gives the same file from either.
#pragma once

#include "database/quote_database.h"

// New shares per old share: 2/1 when each old share became two, 3/2 when two became three.
struct SplitRatio {
  long newShares;
  long oldShares;
};

// Each of the company's stored prices in the first `rows` rows becomes
// float(price * old / new), worked in double precision: for a whole ratio the menu's own
// float(price / ratio). Rows before the company's first stored session hold no price and are
// left alone. Returns how many prices it divided.
int splitPrices(QuoteDatabase& db, int company, int rows, SplitRatio ratio);
