// The session-label date parsers on arbitrary text: a date they return is a real calendar day,
// its ISO text reads back to it, and the forms agree with one another where they overlap.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/moxdb/common/session_date.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

void checkDate(const std::optional<Date>& date) {
  if (!date) return;
  if (!date->ok()) fail("a returned date is no calendar day");
  if (isoDate(isoText(*date)) != date) fail("the ISO text of a date reads back to another");
  if (labelDate(dateLabel(*date)) != date) fail("the label of a date reads back to another");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<Date> any = textDate(text);
  const std::optional<Date> iso = isoDate(text);
  const std::optional<Date> compact = compactDate(text);
  checkDate(any);
  checkDate(iso);
  checkDate(compact);
  // YYYY-MM-DD has one spelling per day, and it is one of the label forms too.
  if (iso && isoText(*iso) != text) fail("an ISO date is spelt other than its ISO text");
  if (iso != (text.size() == 10 && text[4] == '-' && text[7] == '-' ? any : std::nullopt))
    fail("a label in the ISO form reads otherwise than as an ISO date");
  if (compact) {
    std::string digits = isoText(*compact);
    digits.erase(7, 1);
    digits.erase(4, 1);
    if (digits != text) fail("a compact date is spelt other than its digits");
  }

  // A label's length byte may count more characters than it holds.
  LabelField label{};
  label.bytes[0] = size > 0 ? data[0] : 0;
  const size_t characters = size > 1 ? std::min(size - 1, size_t{CODE_LENGTH}) : 0;
  if (characters > 0) std::memcpy(label.bytes.data() + 1, data + 1, characters);
  checkDate(labelDate(label));
  return 0;
}
