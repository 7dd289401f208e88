// A holding line of the portfolio file as the program cuts it: code and share count. A rule of
// its own, without the console, so that the companion tool cuts lines the same way.
#pragma once

#include <cstdint>

#include "database/quote_database.h"

// A digit as the program's holding lines take one: ASCII only, whatever the locale.
constexpr bool isDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// In a code as a person types it (the portfolio file, a journal, a source's file name, a map),
// '_' stands for a blank; these turn one character of either form into the other.
constexpr char storedCodeChar(char typed) {
  return typed == '_' ? ' ' : typed;
}
constexpr char typedCodeChar(char stored) {
  return stored == ' ' ? '_' : stored;
}

// `piece` is what the program reads as a line: at most 79 characters, its line end included.
// Whether the piece is a holding: the list ends at one not starting with a letter.
bool startsHolding(const char* piece, int length);
// Cuts the code into `code` and returns where its whole run ends. '-' and '_' belong to the code
// only within its first ten characters; '_' stands for a blank inside a code.
int cutHoldingCode(const char* piece, int length, CompanyCode& code);
// The first run of at most ten digits from `from` on, as a typed number; 0 without one.
int16_t shareCount(const char* piece, int length, int from);
