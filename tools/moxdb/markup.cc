/*
 * Builds the escaped copy in a single pass over the input, so the ampersand of an entity just
 * written is never escaped again.
 */
#include "tools/moxdb/markup.h"

std::string markupText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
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
        // Without the cast, a signed char would put UTF-8 bytes below 0x20 and lose them.
        escaped += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    }
  }
  return escaped;
}
