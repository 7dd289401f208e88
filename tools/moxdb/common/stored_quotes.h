// Reading a database for display and export: the program's loader, and the stored figures as
// the views show them.
#pragma once

#include <string>
#include <string_view>

#include "database/quote_database.h"

// Loads `path` with the program's loader; false with `problem` set (in Polish) when the file
// cannot be opened or the program would refuse it.
bool loadQuotes(const std::string& path, QuoteDatabase& db, std::string& problem);

// The close of company `c` at `row`; 0 outside the stored sessions and outside its window, as
// the program reads such rows.
float closeAt(const QuoteDatabase& db, int c, int row);
float wigAt(const QuoteDatabase& db, int row);
// A stored figure that is a price: positive and finite. A 0 is a session without a quote.
bool isPrice(float value);

std::string shownCode(const QuoteDatabase& db, int c);
std::string shownName(const QuoteDatabase& db, int c);
// The session's date as YYYY-MM-DD, or its label's text when the label is no date.
std::string sessionText(const QuoteDatabase& db, int row);
// The same where a session must be told by something: "#N", its number, for an empty label.
std::string sessionMark(const QuoteDatabase& db, int row);

// Whether the label has the form of the program's own imports (a date other than YYYY-MM-DD,
// the form moxdb gives its sessions): their prices are stored as the quoted price / 1000.
bool programImportLabel(const LabelField& label);
// The lines show and value print under their tables when the newest session is such a one.
extern const char* const PROGRAM_PRICES_NOTE;
extern const char* const PROGRAM_VALUES_NOTE;

// A stored price as every view shows it: the shortest decimal that reads back to the stored float
// (1e11 as 100000000000.00, not as the float's exact 99999997952), with at least two decimals,
// more only when the float needs them (0.0125).
std::string priceText(float value);
