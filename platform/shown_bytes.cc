/*
 * Replaces in place the bytes that cannot be shown as text: makeShowable walks the buffer and, for
 * UTF-8, asks utf8SequenceLength which multibyte sequences to keep.
 */
#include "platform/shown_bytes.h"

namespace {

bool between(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

size_t utf8SequenceLength(const unsigned char* text, size_t left) {
  const unsigned char lead = text[0];
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (between(lead, 0xC2, 0xDF)) {
    length = 2;
    if (lead == 0xC2) low = 0xA0;  // C2 80 to C2 9F are the C1 controls
  } else if (between(lead, 0xE0, 0xEF)) {
    length = 3;
    // Bars overlong forms such as E0 80 80; the bound for ED bars the surrogates.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (between(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  // The length is tested before text[1] is read, so a sequence cut short gives 0.
  if (length == 0 || length > left || !between(text[1], low, high)) return 0;
  for (size_t i = 2; i < length; ++i)
    if (!between(text[i], 0x80, 0xBF)) return 0;
  return length;
}

void makeShowable(char* text, size_t length, ShownBytes kind) {
  auto* bytes = reinterpret_cast<unsigned char*>(text);
  for (size_t at = 0; at < length;) {
    const unsigned char byte = bytes[at];
    if (byte >= 0x20 && byte < 0x7F) {
      ++at;
      continue;
    }
    const size_t valid =
        byte > 0x7F && kind == ShownBytes::utf8 ? utf8SequenceLength(bytes + at, length - at) : 0;
    if (valid == 0) {
      bytes[at++] = '?';
      continue;
    }
    at += valid;
  }
}
