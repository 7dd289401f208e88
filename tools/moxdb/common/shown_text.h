// Stored codes, names and labels, and pieces of source files, as messages and tables show them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A code, name or label with blanks and NULs trimmed at both ends, its bytes as stored.
std::string trimmedText(const char* bytes, size_t count);
// The same for a terminal or a text file: any byte that is not printable ASCII shown as '?'.
std::string shownText(const char* bytes, size_t count);
// A piece of a source file quoted in a message: shown as above, at most SHOWN_FIELD bytes of it
// and "..." after a longer one, so that a huge field cannot make a huge message.
constexpr size_t SHOWN_FIELD = 40;
std::string shownField(std::string_view text);
