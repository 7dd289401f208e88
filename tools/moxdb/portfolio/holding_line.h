// A holding line of the portfolio file, cut into code and count by the program's own functions,
// with the count also read whole and an optional purchase price after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "database/quote_database.h"
#include "tools/moxdb/portfolio/money.h"

struct HoldingLine {
  CompanyCode code;  // ten characters, blank-padded, '_' standing for a blank, as the program
  // The first run of digits after the code, read whole (0 without one); false when too large.
  uint64_t count = 0;
  bool countFits = true;
  int16_t programCount = 0;         // the count as the program holds it, after its 16-bit wrap
  std::optional<Decimal> purchase;  // exactly as written
  // The word after the count when it starts with a digit but is no price ("38.50zl").
  std::string badPurchase;
};

// `holding` as a line of the portfolio file, without its line end: the code with '_' for each
// blank inside it, the count and the purchase price.
std::string holdingText(const HoldingLine& holding);

// `piece` is what the program reads as one line: at most 79 characters, its line end included.
HoldingLine readHolding(const char* piece, int length);
