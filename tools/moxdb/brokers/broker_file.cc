/*
 * Finds the header of a broker's table and turns the text of its fields into dates, counts, prices
 * and grosze. A reader lets BrokerHeader consume lines up to the header, asks it for field
 * numbers, then steps through the rows with nextBrokerLine. A field number of -1 may go straight
 * to brokerField, which gives empty text, and the number and date parsers answer that with
 * nullopt.
 */
#include "tools/moxdb/brokers/broker_file.h"

#include <algorithm>

#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/shown_text.h"

const char* skipReasonText(SkipReason reason) {
  switch (reason) {
    case SkipReason::otherExchange:
      return "inna gielda";
    case SkipReason::otherCurrency:
      return "inna waluta";
    case SkipReason::cancelled:
      return "anulowane";
    case SkipReason::footer:
      return "sumy i stopka";
    case SkipReason::cash:
      return "operacje gotowkowe";
    case SkipReason::SKIP_REASONS:
      break;
  }
  return "";
}

// The names are refilled for each line examined, so on success they are the header's own and
// `lines` stands on it, the first row coming next. After a failure they are empty and column()
// finds nothing.
bool BrokerHeader::find(TextReader& lines, const std::vector<std::string_view>& required,
                        int withinLines) {
  while (lines.next() && lines.line() <= withinLines) {
    names_.clear();
    for (size_t i = 0; i < lines.keptCount(); ++i) names_.push_back(lines.folded(lines.field(i)));
    const bool all = std::all_of(required.begin(), required.end(), [&](std::string_view name) {
      return std::find(names_.begin(), names_.end(), name) != names_.end();
    });
    if (all) {
      line_ = lines.line();
      return true;
    }
  }
  names_.clear();
  return false;
}

int BrokerHeader::column(std::string_view foldedName, int occurrence) const {
  // `occurrence` drops only at a matching name, since && skips the decrement elsewhere: asked for
  // 1 with the name in fields 3 and 5, field 3 lowers it to 0 and field 5 is returned.
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == foldedName && occurrence-- == 0) return static_cast<int>(i);
  return -1;
}

int BrokerHeader::after(std::string_view foldedName) const {
  const int named = column(foldedName);
  return named < 0 || static_cast<size_t>(named) + 1 >= names_.size() ? -1 : named + 1;
}

bool headerWithin(std::string_view bytes, const std::vector<std::string_view>& required,
                  int withinLines, const TextOptions& options) {
  TextReader lines(bytes, options);
  BrokerHeader header;
  return header.find(lines, required, withinLines);
}

std::string_view brokerField(const TextReader& lines, int field) {
  if (field < 0 || static_cast<size_t>(field) >= lines.keptCount()) return {};
  return lines.field(static_cast<size_t>(field)).text;
}

std::optional<Decimal> brokerDecimal(TextReader& lines, std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A digit must follow the one optional sign, so "+-5" and ",50" are refused.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const std::optional<std::string_view> plain = lines.numberText(text, true);
  if (!plain) return std::nullopt;
  std::optional<Decimal> decimal = decimalFromText(*plain);
  if (decimal && negative) decimal->significand = -decimal->significand;
  return decimal;
}

std::optional<uint64_t> brokerCount(TextReader& lines, std::string_view text) {
  std::optional<Decimal> decimal = brokerDecimal(lines, text);
  if (!decimal || decimal->significand <= 0) return std::nullopt;
  int64_t whole = decimal->significand;
  // Decimals must all be zeros: 120000 with exponent -2 becomes 1200, while 120050 loses its 0 and
  // is refused at the 5.
  for (int e = decimal->exponent; e < 0; ++e) {
    if (whole % 10 != 0) return std::nullopt;
    whole /= 10;
  }
  for (int e = decimal->exponent; e > 0; --e) {
    // Tested before each multiplication, so `whole` cannot overflow; the check after the loop
    // covers the last one.
    if (whole > static_cast<int64_t>(MAX_JOURNAL_COUNT)) return std::nullopt;
    whole *= 10;
  }
  if (static_cast<uint64_t>(whole) > MAX_JOURNAL_COUNT) return std::nullopt;
  return static_cast<uint64_t>(whole);
}

std::optional<Grosze> brokerGrosze(TextReader& lines, std::string_view text) {
  const std::optional<Decimal> decimal = brokerDecimal(lines, text);
  if (!decimal) return std::nullopt;
  return priceGrosze(*decimal);
}

std::optional<Date> brokerDate(std::string_view text, int& secondOfDay) {
  secondOfDay = -1;
  if (text.size() < 10) return std::nullopt;
  const std::optional<Date> day = textDate(text.substr(0, 10));
  if (!day) return std::nullopt;
  std::string_view time = text.substr(10);
  if (time.empty()) return day;
  if (time.front() != ' ' && time.front() != 'T') return std::nullopt;
  const size_t start = time.find_first_not_of(" T");
  // A date followed by blanks alone is refused, not read as a date without a time.
  if (start == std::string_view::npos) return std::nullopt;
  time.remove_prefix(start);
  secondOfDay = timeOfDay(time);
  if (secondOfDay < 0) return std::nullopt;
  return day;
}

std::string brokerProblem(const std::string& name, const TextReader& lines, int field,
                          const std::string& what) {
  int column = 1;
  if (field >= 0 && static_cast<size_t>(field) < lines.keptCount())
    column = lines.field(static_cast<size_t>(field)).textColumn;
  else if (field >= 0)
    column = lines.endColumn();
  return stringFormat("%s:%d:%d: %s", name.c_str(), lines.line(), column, what.c_str());
}

bool nextBrokerLine(TextReader& lines, const std::string& name, std::string& problem) {
  if (!lines.next()) {
    // An empty `problem` is how the caller tells the end of the table from an unclosed quote.
    problem.clear();
    return false;
  }
  if (const int opened = lines.openQuote()) {
    problem = stringFormat("%s:%d:%d: niezamkniety cudzyslow", name.c_str(), lines.line(), opened);
    return false;
  }
  return true;
}
