/*
 * Makes arbitrary bytes fit for XML or HTML text and quoted attributes in one pass: a helper
 * measures the next character, markup characters become entities, and a byte that starts no
 * acceptable character becomes '?'.
 */
#include "tools/moxdb/pictures/markup.h"

#include <cstdint>

namespace {

// The length of the well-formed UTF-8 character at the start of `text` that is neither a
// control character (C0, DEL, C1) nor a noncharacter, or 0.
size_t characterLength(std::string_view text) {
  // Needs non-empty `text`; the cast keeps bytes from 0x80 up from comparing as negative where
  // char is signed.
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (length == 0 || text.size() < length) return 0;
  // Keeps the lead's payload bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // The table refuses overlong forms, such as E0 80 80; the last mask catches the final two codes
  // of each plane.
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
      code <= 0x9F || (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE)
    return 0;
  return length;
}

}  // namespace

std::string markupText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  while (!text.empty()) {
    const size_t length = characterLength(text);
    switch (length == 0 ? '?' : text[0]) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += length == 0 ? std::string_view("?") : text.substr(0, length);
    }
    // Skipping a single bad byte keeps what follows: C3 41 becomes "?A".
    text.remove_prefix(length == 0 ? 1 : length);
  }
  return escaped;
}
