/*
 * Values journal positions at a session of the database and restates them as portfolio holdings. A
 * ledger may stop at an early date while the stored prices already reflect later splits, so each
 * count is first multiplied by the splits the ledger has not applied. splitsAhead collects those
 * splits, factorOf reduces them to one fraction for a code, and worthWith combines count, fraction
 * and close. The overloads taking a ready list of splits save scanning the journal again for each
 * ledger. Split lists hold pointers into the entries, which must stay in place while a list is in
 * use.
 */
#include "tools/moxdb/journal/holdings_value.h"

#include <utility>

#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/portfolio/money.h"

std::optional<Date> newestSessionDate(const QuoteDatabase& db) {
  // Labels that give no date are skipped, so the result may belong to a session before the last
  // row.
  for (int row = db.sessionCount - 1; row >= 0; --row)
    if (auto date = labelDate(db.sessionLabels[static_cast<size_t>(row)])) return date;
  return std::nullopt;
}

std::vector<CompanyCode> codesHeldInWindow(const QuoteDatabase& db,
                                           const std::vector<JournalEntry>& entries) {
  std::optional<Date> first;
  for (int row = 0; row < db.sessionCount && !first; ++row)
    first = labelDate(db.sessionLabels[static_cast<size_t>(row)]);
  const std::optional<Date> newest = newestSessionDate(db);
  std::vector<CompanyCode> codes;
  // Keeps the codes unique and in order of first appearance, since one code can be both held at
  // the start and traded later.
  const auto add = [&](const CompanyCode& code) {
    for (const CompanyCode& known : codes)
      if (sameCode(known, code)) return;
    codes.push_back(code);
  };
  Ledger ledger;
  std::string unused;  // the journal was checked whole when it was read
  if (first) {
    applyThrough(entries, "", *first, ledger, unused);
    for (const Position& position : ledger.positions)
      if (position.count() > 0) add(position.code);
  }
  // With no dated session every code counts. When `first` is set some label gave a date, so
  // `newest` is set too and can be read.
  for (const JournalEntry& entry : entries)
    if (!first || (!(entry.date < *first) && !(*newest < entry.date))) add(entry.code);
  return codes;
}

int companyOf(const QuoteDatabase& db, const Position& position) {
  return lastCompanyWithCode(db, position.code.data());
}

namespace {

using Wide = __int128;

// count x factor x price in grosze, rounded once, half away from zero (prices are positive);
// none when it does not fit.
std::optional<Grosze> valueInGrosze(uint64_t count, ShareFactor factor, const Decimal& price) {
  // Fractions arrive reduced, so a code without later splits has 1/1 and takes the plain path.
  if (factor.numerator == factor.denominator) return amountGrosze(count, price);
  Wide units = 0, divisor = static_cast<Wide>(factor.denominator);
  // Overflow of a signed 128-bit product is undefined, so each multiplication is checked.
  if (__builtin_mul_overflow(static_cast<Wide>(count), static_cast<Wide>(factor.numerator),
                             &units) ||
      __builtin_mul_overflow(units, static_cast<Wide>(price.significand), &units))
    return std::nullopt;
  // The price is significand x 10^exponent in zl, and the 2 turns it into grosze. Ten shares with
  // factor 5/1 at 123456 x 10^-4 give 6172800 units over a divisor of 100, so 61728 grosze.
  for (int shift = price.exponent + 2; shift > 0; --shift)
    if (__builtin_mul_overflow(units, static_cast<Wide>(10), &units)) return std::nullopt;
  for (int shift = price.exponent + 2; shift < 0; ++shift)
    if (__builtin_mul_overflow(divisor, static_cast<Wide>(10), &divisor)) return std::nullopt;
  const Wide grosze = roundedQuotient(units, divisor);
  if (grosze > INT64_MAX) return std::nullopt;
  return static_cast<Grosze>(grosze);
}

// The splits `ledger` has not applied yet, in order: found once for all the positions valued
// at a session, as a scan of the rest of the journal for each would cost most of a replay. A
// split after the newest session cannot show in the stored prices yet.
Splits splitsAhead(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                   const Ledger& ledger) {
  Splits splits;
  const std::optional<Date> newest = newestSessionDate(db);
  // Starts at the first entry the ledger has not applied; without a dated session no split is held
  // back.
  for (size_t i = ledger.applied; i < entries.size(); ++i)
    if (entries[i].kind == EntryKind::split && (!newest || !(*newest < entries[i].date)))
      splits.push_back(&entries[i]);
  return splits;
}

std::optional<ShareFactor> factorOf(const Splits& splits, const CompanyCode& code) {
  Wide numerator = 1, denominator = 1;
  for (const JournalEntry* split : splits) {
    const JournalEntry& entry = *split;
    if (!sameCode(entry.code, code)) continue;
    numerator *= entry.ratio.newShares;
    denominator *= entry.ratio.oldShares;
    // Euclid's algorithm leaves the greatest common divisor in `a`. Splits of 3 for 2 and then 4
    // for 1 go from 3/2 to 12/2 and reduce to 6/1.
    Wide a = numerator, b = denominator;
    while (b != 0) a = std::exchange(b, a % b);
    numerator /= a;
    denominator /= a;
    // Checked after reducing, so that only the true fraction counts against the limit, and in each
    // round, so that the next multiplication starts from bounded terms.
    if (numerator > MAX_JOURNAL_COUNT || denominator > MAX_JOURNAL_COUNT) return std::nullopt;
  }
  return ShareFactor{static_cast<uint64_t>(numerator), static_cast<uint64_t>(denominator)};
}

PositionWorth worthWith(const QuoteDatabase& db, const Splits& splits, const Position& position,
                        int row, bool& fits) {
  PositionWorth worth;
  const uint64_t count = position.count();
  const int company = companyOf(db, position);
  // Nothing held or no such company in the database is no failure: the worth stays unpriced and
  // `fits` is left alone.
  if (count == 0 || company < 0) return worth;
  const std::optional<SessionClose> close = valuingClose(db, company, row, fits);
  if (!close) return worth;
  // Ten shares held before a later split of 5 for 1 meet a close already stated per new share: at
  // 20.00 they are worth 10 x 5 x 20.00 = 1000.00 zl.
  const std::optional<ShareFactor> factor = factorOf(splits, position.code);
  const std::optional<Grosze> value =
      factor ? valueInGrosze(count, *factor, close->price) : std::nullopt;
  // A value that does not fit still counts as priced, with value 0, so callers must check `fits`
  // before using the amount.
  if (!value) fits = false;
  worth.priced = true;
  worth.close = *close;
  worth.value = value.value_or(0);
  return worth;
}

}  // namespace

std::optional<ShareFactor> laterSplits(const QuoteDatabase& db,
                                       const std::vector<JournalEntry>& entries,
                                       const Ledger& ledger, const CompanyCode& code) {
  return factorOf(splitsAhead(db, entries, ledger), code);
}

PositionWorth positionWorth(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                            const Ledger& ledger, const Position& position, int row, bool& fits) {
  return worthWith(db, splitsAhead(db, entries, ledger), position, row, fits);
}

HoldingsWorth holdingsWorth(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                            const Ledger& ledger, int row) {
  return holdingsWorth(db, splitsAhead(db, entries, ledger), ledger, row);
}

Splits journalSplits(const QuoteDatabase& db, const std::vector<JournalEntry>& entries) {
  // An empty ledger has applied nothing, so the list covers the whole journal and can be narrowed
  // later for any ledger of the same entries.
  return splitsAhead(db, entries, Ledger{});
}

Splits splitsAhead(const Splits& splits, const std::vector<JournalEntry>& entries,
                   const Ledger& ledger) {
  // Splits are compared by address, so they must point into this same `entries` vector. With all
  // entries applied, `next` is one past the end and no split is kept.
  const JournalEntry* next = entries.data() + ledger.applied;
  Splits ahead;
  for (const JournalEntry* split : splits)
    if (split >= next) ahead.push_back(split);
  return ahead;
}

PositionWorth positionWorth(const QuoteDatabase& db, const Splits& ahead, const Position& position,
                            int row, bool& fits) {
  return worthWith(db, ahead, position, row, fits);
}

HoldingsWorth holdingsWorth(const QuoteDatabase& db, const Splits& splits, const Ledger& ledger,
                            int row) {
  HoldingsWorth worth;
  for (const Position& position : ledger.positions) {
    const PositionWorth one = worthWith(db, splits, position, row, worth.fits);
    if (!one.priced) continue;
    // After a failed sum the value restarts from 0 and the loop goes on, so the total means
    // something only while `fits` is true.
    const std::optional<Grosze> sum = sumGrosze(worth.value, one.value);
    if (!sum) worth.fits = false;
    worth.value = sum.value_or(0);
  }
  return worth;
}

std::optional<Holding> portfolioHolding(const QuoteDatabase& db,
                                        const std::vector<JournalEntry>& entries,
                                        const Ledger& ledger, const Position& position) {
  const std::optional<ShareFactor> factor = laterSplits(db, entries, ledger, position.code);
  const int company = companyOf(db, position);
  if (!factor || company < 0) return std::nullopt;
  // The product of two 64-bit numbers fits in 128 unsigned bits. The division drops part shares: 7
  // shares after a split of 1 for 2 become 3.
  const auto scaled =
      static_cast<unsigned __int128>(position.count()) * factor->numerator / factor->denominator;
  // A count scaled down to zero would leave nothing to divide the cost by below, and one above 64
  // bits would be cut by the cast.
  if (scaled == 0 || scaled > UINT64_MAX) return std::nullopt;
  const auto count = static_cast<uint64_t>(scaled);
  Holding holding;
  holding.company = company;
  holding.line = position.firstLine();
  holding.holding.code = position.code;
  holding.holding.count = count;
  holding.holding.programCount = static_cast<int16_t>(count);
  // The whole cost is spread over the scaled count, so the price is per share after the later
  // splits: 100000 grosze over 50 shares is 20.00 zl.
  holding.holding.purchase = Decimal{shareOfCost(position.cost(), 1, count), -2};
  return holding;
}

std::vector<Holding> journalHoldingsAt(const QuoteDatabase& db,
                                       const std::vector<JournalEntry>& entries, Date date) {
  Ledger ledger;
  std::string unused;
  // The ledger stops at `date`, yet portfolioHolding still applies the splits after it, so the
  // counts match the stored prices. Positions it cannot restate are left out.
  applyThrough(entries, "", date, ledger, unused);
  std::vector<Holding> holdings;
  for (const Position& position : ledger.positions)
    if (const auto holding = portfolioHolding(db, entries, ledger, position))
      holdings.push_back(*holding);
  return holdings;
}
