/*
 * Cuts the text at its first slash and puts each side through the same strict number check, so one
 * bad side refuses the whole ratio.
 */
#include "tools/moxdb/journal/split_ratio.h"

#include <charconv>

std::optional<long> splitPart(std::string_view text) {
  // Unsigned, so that from_chars takes no sign.
  unsigned long value = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
  // Seven characters hold the largest part, 1000000; the end pointer check refuses trailing text
  // such as "10x".
  if (text.size() > 7 || read.ec != std::errc() || read.ptr != text.data() + text.size() ||
      value < 1 || value > MAX_SPLIT_PART)
    return std::nullopt;
  return static_cast<long>(value);
}

std::optional<SplitRatio> parseSplitRatio(std::string_view text) {
  const size_t slash = text.find('/');
  const std::optional<long> newShares = splitPart(text.substr(0, slash));
  if (!newShares) return std::nullopt;
  if (slash == std::string_view::npos) return SplitRatio{*newShares, 1};
  // A second slash stays in this part and fails there, so "3/2/1" is refused.
  const std::optional<long> oldShares = splitPart(text.substr(slash + 1));
  if (!oldShares) return std::nullopt;
  return SplitRatio{*newShares, *oldShares};
}
