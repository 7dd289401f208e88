/*
 * Trims stored text and masks bytes unfit for display, cutting a long field before it is trimmed.
 */
#include "tools/moxdb/common/shown_text.h"

#include "database/quote_database.h"
#include "platform/shown_bytes.h"

std::string trimmedText(const char* bytes, size_t count) {
  size_t first = 0;
  while (first < count && (bytes[first] == ' ' || bytes[first] == '\0')) ++first;
  // Blank text must leave here, as the subtraction below could wrap around if unpaddedLength
  // returned less than first.
  if (first == count) return std::string();
  return std::string(bytes + first, unpaddedLength(bytes, count) - first);
}

std::string shownText(const char* bytes, size_t count) {
  std::string text = trimmedText(bytes, count);
  makeShowable(text.data(), text.size(), ShownBytes::ascii);
  return text;
}

std::string shownField(std::string_view text) {
  if (text.size() <= SHOWN_FIELD) return shownText(text.data(), text.size());
  return shownText(text.data(), SHOWN_FIELD) + "...";
}
