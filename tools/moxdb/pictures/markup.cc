#include "tools/moxdb/pictures/markup.h"

#include <cstdint>

#include "platform/shown_bytes.h"

namespace {

// The length of the character at the start of `text` that may stand in markup, or 0: printable
// ASCII, or valid UTF-8 (platform's rule) that is no noncharacter, which an HTML parser refuses.
size_t characterLength(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (bytes[0] >= 0x20 && bytes[0] < 0x7F) return 1;
  if (bytes[0] < 0x80) return 0;
  const size_t length = utf8SequenceLength(bytes, text.size());
  if (length < 3) return length;
  uint32_t code = bytes[0] & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) code = code << 6 | (bytes[i] & 0x3F);
  return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE ? 0 : length;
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
