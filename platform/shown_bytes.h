// Bytes from someone's file made safe to show: no byte that a terminal takes as a command, in
// place and without allocating, so that the program and its tool share the one rule.
#pragma once

#include <cstddef>

enum class ShownBytes {
  ascii,  // a table cell: one byte a column, so every byte above 7Fh is shown as '?' too
  utf8,   // a message naming a user's file: a valid UTF-8 name stays readable
};

// Overwrites with '?' each byte of a C0 or C1 control (C1 also as UTF-8, C2 80 to C2 9F), of
// DEL and of anything that is not valid UTF-8; with `ascii`, every byte above 7Fh. The length
// stays.
void makeShowable(char* text, size_t length, ShownBytes kind);

// The length of the valid UTF-8 character above 7Fh that starts `text` (`left` bytes long), or
// 0: no overlong form, no surrogate, nothing above U+10FFFF, and no C1 control.
size_t utf8SequenceLength(const unsigned char* text, size_t left);
