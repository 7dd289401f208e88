#include "tools/moxdb/import/series.h"

#include "database/quote_database.h"
#include "tools/moxdb/readers/quote_files.h"

namespace {

// Control bytes in a stored code would reach every terminal that shows it, so such a ticker never
// becomes a company; it is listed as skipped.
bool printableCode(const std::string& code) {
  for (char ch : code)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) return false;
  return true;
}

}  // namespace

Resolution resolve(const Tickers& tickers, const std::string& ticker) {
  // A map's words name a blank with '_', as a file name does.
  auto mapped = tickers.map.find(codeOfName(ticker));
  const std::string code = mapped == tickers.map.end() ? ticker : mapped->second;
  Resolution resolution{Target::notInDatabase, code};
  if (code == INDEX_TICKER)
    resolution.target = Target::index;
  else if (tickers.storedCodes.count(code) > 0)
    resolution.target = Target::company;
  else if (code.size() > static_cast<size_t>(CODE_LENGTH))
    resolution.target = Target::tooLong;
  else if (tickers.add && printableCode(code))
    resolution.target = Target::newCompany;
  return resolution;
}

bool goesIn(Target target) {
  return target == Target::index || target == Target::company || target == Target::newCompany;
}

Source sourceOf(const Series& series, size_t& cursor, Day day, Point& value) {
  const std::vector<Point>& points = series.points;
  while (cursor < points.size() && points[cursor].day < day) ++cursor;
  if (cursor < points.size() && points[cursor].day == day) {
    value = points[cursor];
    return Source::filled;
  }
  if (cursor > 0 && cursor < points.size()) {
    value = points[cursor - 1];
    value.volume = 0;
    return Source::carried;
  }
  return Source::none;
}
