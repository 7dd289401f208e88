// A split's ratio as it is typed on the command line or written in the journal.
#pragma once

#include <optional>
#include <string_view>

#include "reports/split_prices.h"

// Both parts whole numbers 1..MAX_SPLIT_PART: small enough that a stored price times either is
// exact in a double, so the only roundings are the division's and the float's.
constexpr long MAX_SPLIT_PART = 1000000;
// A whole number 1..MAX_SPLIT_PART, digits only.
std::optional<long> splitPart(std::string_view text);
// New shares per old share, `newShares`/`oldShares` ("10", "3/2", "1/10").
std::optional<SplitRatio> parseSplitRatio(std::string_view text);
