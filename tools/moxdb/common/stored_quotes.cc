/*
 * Loads a quote database and reads single values from it in the form that tables and messages
 * need. loadQuotes reduces a failed load to one of two Polish messages. closeAt and wigAt give 0
 * outside the stored range, and isPrice rejects 0, so a caller can chain them without a range
 * check. The functions for codes, names and sessions index directly and need a valid c or row.
 * priceText writes a float as plain decimal digits.
 */
#include "tools/moxdb/common/stored_quotes.h"

#include <charconv>
#include <cmath>

#include "database/format.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/common/shown_text.h"

bool loadQuotes(const std::string& path, QuoteDatabase& db, std::string& problem) {
  DatabaseCheck check;
  LoadStatus status = readDatabase(path.c_str(), db, check);
  if (status == LoadStatus::cannotOpen) {
    problem = stringFormat("nie moge otworzyc pliku %s", path.c_str());
    return false;
  }
  if (status != LoadStatus::ok) {
    problem = stringFormat("plik %s jest uszkodzony (szczegoly: moxdb check %s)", path.c_str(),
                           path.c_str());
    return false;
  }
  return true;
}

float closeAt(const QuoteDatabase& db, int c, int row) {
  if (c < 0 || c >= db.companyCount || row < 0 || row >= db.sessionCount) return 0.0f;
  return db.priceTable[c][row];
}

float wigAt(const QuoteDatabase& db, int row) {
  if (row < 0 || row >= db.sessionCount) return 0.0f;
  return db.wigTable[row];
}

bool isPrice(float value) {
  return std::isfinite(value) && value > 0.0f;
}

std::string shownCode(const QuoteDatabase& db, int c) {
  return shownText(db.companyCodes[c].data(), CODE_LENGTH);
}

std::string shownName(const QuoteDatabase& db, int c) {
  const LabelField& name = db.companies[c].nameField;
  return shownText(reinterpret_cast<const char*>(name.bytes.data() + 1), CODE_LENGTH);
}

std::string sessionText(const QuoteDatabase& db, int row) {
  const LabelField& label = db.sessionLabels[row];
  if (auto date = labelDate(label)) return isoText(*date);
  // A length byte above CODE_LENGTH would read past the field, so it is capped; labelDate has
  // already refused such a label as a date.
  size_t length = label.bytes[0] > CODE_LENGTH ? CODE_LENGTH : label.bytes[0];
  return shownText(reinterpret_cast<const char*>(label.bytes.data() + 1), length);
}

std::string sessionMark(const QuoteDatabase& db, int row) {
  std::string text = sessionText(db, row);
  if (text.empty()) return "#" + std::to_string(sessionNumber(db, row));
  return text;
}

bool programImportLabel(const LabelField& label) {
  if (!labelDate(label)) return false;
  const size_t length = label.bytes[0];
  // Byte 0 is the length, so bytes 5 and 8 are the hyphens of 2024-03-15, the form dateLabel
  // writes. 15-03-2024 has its hyphens at bytes 3 and 6 and still counts as an import label.
  return !(length == CODE_LENGTH && label.bytes[5] == '-' && label.bytes[8] == '-');
}

const char* const PROGRAM_PRICES_NOTE =
    "Sesja z importu programu: kursy jak w bazie, cena notowana / 1000.\n";
const char* const PROGRAM_VALUES_NOTE =
    "Sesja z importu programu: kursy jak w bazie (cena notowana / 1000), kwoty w tysiacach.\n";

std::string priceText(float value) {
  if (!std::isfinite(value)) return value != value ? "nan" : (value < 0 ? "-inf" : "inf");
  // The shortest digits that read back, from the scientific form: the fixed form's own shortest
  // text keeps every digit of a float of 2^24 or more (99999997952 for 1e11).
  char text[64];
  const auto written =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  const std::string_view form(text, static_cast<size_t>(written.ptr - text));
  const size_t e = form.find('e');
  const bool negative = form[0] == '-';
  std::string digits;
  for (char ch : form.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
    if (ch != '.') digits += ch;
  int exponent = 0;
  // from_chars takes a minus sign but no plus, so a plus is stepped over: 1e+11 is read from its
  // 11, 5e-02 from its minus.
  std::from_chars(form.data() + e + (form[e + 1] == '+' ? 2 : 1), form.data() + form.size(),
                  exponent);
  // The point sits after digit exponent + 1.
  const int point = exponent + 1;
  // The digits are split at point. 12.5 is 1.25e+01: digits 125, point 2, so 12 and 5. 0.05 is
  // 5e-02: point -1, so one zero goes before the 5. 1e11 has one digit and point 12, so eleven
  // zeros follow it.
  std::string whole, fraction;
  if (point <= 0) {
    whole = "0";
    fraction = std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    whole = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    whole = digits.substr(0, static_cast<size_t>(point));
    fraction = digits.substr(static_cast<size_t>(point));
  }
  // Two decimals are the minimum, not a rounding: 12.5 becomes 12.50, while 0.125 keeps all three.
  if (fraction.size() < 2) fraction.append(2 - fraction.size(), '0');
  return (negative ? "-" : "") + whole + "." + fraction;
}
