// Company codes and session labels as the tool's messages show them. Which company a typed code
// names is database/'s lastCompanyNamed.
#pragma once

#include <string>
#include <string_view>

#include "database/quote_database.h"

// The code's ten characters without the padding after them, for messages: bytes that are not
// printable ASCII as \\xHH, so that the exact stored bytes can be told apart.
std::string escapedCode(const QuoteDatabase& db, int company);
// The label's characters (as many as its length byte counts, at most ten), escaped likewise.
std::string escapedLabel(const LabelField& label);
