// A company code as a commodity of the accounting tools' price files.
#pragma once

#include <optional>
#include <string>

// The code for hledger and Ledger: as stored, blanks trimmed, in double quotes unless it is all
// letters. None when it cannot be written (empty, or a byte that is not printable ASCII, or '"').
std::optional<std::string> ledgerCommodity(const std::string& code);

// The code as a beancount commodity (A-Z first, then A-Z 0-9 ' . _ -, a letter or digit last,
// 2 to 24 characters): blanks trimmed, a-z made upper case, every other byte (an inner blank
// too) '_', trailing ' . _ - dropped, and an 'X' in front when it would start with no letter
// or be one character long. None when nothing is left. Different codes may meet in one name;
// the caller refuses that.
std::optional<std::string> beancountCommodity(const std::string& code);
