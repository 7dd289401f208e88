// The pure parts of moxdb split: the ratio and the arithmetic applied to each stored price.
#pragma once

#include <optional>
#include <string_view>

// New shares per old share, `newShares`/`oldShares` ("10", "3/2", "1/10").
struct SplitRatio {
  long newShares;
  long oldShares;
};

// Both parts whole numbers 1..MAX_SPLIT_PART: small enough that a stored price times either is
// exact in a double, so the only roundings are the division's and the float's.
constexpr long MAX_SPLIT_PART = 1000000;
std::optional<SplitRatio> parseSplitRatio(std::string_view text);

// The menu's own arithmetic, float(double(price) / ratio), for a ratio p/q: float(price * q / p).
inline float splitPrice(float price, SplitRatio ratio) {
  return static_cast<float>(static_cast<double>(price) * static_cast<double>(ratio.oldShares) /
                            static_cast<double>(ratio.newShares));
}
