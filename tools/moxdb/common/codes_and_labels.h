// Company codes and session labels as the tool's messages show them and as its arguments name
// them.
#pragma once

#include <string>
#include <string_view>

#include "database/quote_database.h"

// The code's ten characters without the padding after them, for messages: bytes that are not
// printable ASCII as \\xHH, so that the exact stored bytes can be told apart.
std::string escapedCode(const QuoteDatabase& db, int company);
// The label's characters (as many as its length byte counts, at most ten), escaped likewise.
std::string escapedLabel(const LabelField& label);

// Whether a typed code names the stored one: letters compared ignoring case, as the program
// compares codes, and the blanks (or zero bytes) padding the stored code ignored.
bool codeMatches(const QuoteDatabase& db, int company, std::string_view typed);
