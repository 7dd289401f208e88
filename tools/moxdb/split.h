// The pure parts of moxdb split: the ratio and the form of its words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/split_prices.h"

// Both parts whole numbers 1..MAX_SPLIT_PART: small enough that a stored price times either is
// exact in a double, so the only roundings are the division's and the float's.
constexpr long MAX_SPLIT_PART = 1000000;
// New shares per old share, `newShares`/`oldShares` ("10", "3/2", "1/10").
std::optional<SplitRatio> parseSplitRatio(std::string_view text);

// Whether CODE DATE RATIO have the forms split takes, before any file is read: DATE a session
// number or a day, RATIO a ratio that changes the prices. False with `problem` set (in Polish).
bool splitOperandsFit(const std::vector<std::string>& operands, std::string& problem);
