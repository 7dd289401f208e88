/*
 * Measures how the journal's holdings did, going through the dated sessions in stored order while
 * the ledger is replayed beside them. walkTo brings the ledger up to a session, values it, records
 * the money that moved and gives the growth since the session before; walkOn gathers these in
 * WalkedSessions, whose steps, flowsAfter and appliedAfter have one element a session.
 * journalReturns cuts its periods out of one such walk where it can, chains the growths and solves
 * for the money-weighted rate. JournalWalk carries the state between calls, so they need the same
 * database and entries, and the sessions in turn.
 */
#include "tools/moxdb/journal/returns.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/holdings_value.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/pictures/text_table.h"
#include "tools/moxdb/portfolio/money.h"

namespace {

constexpr double DAYS_A_YEAR = 365.0;
constexpr double MAX_SHOWN_FRACTION = 1e12;  // 10^14 %

int daysBetween(Date from, Date to) {
  return static_cast<int>((std::chrono::sys_days(to) - std::chrono::sys_days(from)).count());
}

// Discounts to the date of the first flow. -1000 and then 1100 after 365 days give 0 at a rate of
// 0.1, the kind of rate moneyWeightedRate looks for. The rate must stay above -1.
double presentValue(const std::vector<Flow>& flows, double rate) {
  double sum = 0;
  for (const Flow& flow : flows)
    sum +=
        flow.amount / std::pow(1 + rate, daysBetween(flows.front().date, flow.date) / DAYS_A_YEAR);
  return sum;
}

// The purchases, the sales less fees and the dividends of the entries applied since the last
// call, as the time-weighted return's B, S and D, and as flows; those of a code `quoted` refuses
// are left out.
struct SessionFlows {
  double bought = 0, sold = 0, dividends = 0;
};

// Shares received or delivered without a trade move at their worth at the session's close (none
// without one), which V holds or lacks: received less delivered comes off the session's end, so
// neither moves its return and a transfer between two accounts of the journal nets out.
double transferValue(const QuoteDatabase& db, const Splits& ahead, const JournalEntry& entry,
                     int row) {
  Position moved{entry.code, entry.shown, {}};
  moved.accounts.push_back({entry.account, {}, entry.count, 0});
  bool fits = true;
  const PositionWorth worth = positionWorth(db, ahead, moved, row, fits);
  return worth.priced && fits ? static_cast<double>(worth.value) : 0;
}

// Takes the entries from `from` up to but not including `to`. A buy adds to `bought` but is a
// negative flow, as flows are seen from the owner's pocket: money paid in is below zero, money got
// out above.
template <typename Quoted>
SessionFlows flowsOf(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                     const Splits& ahead, int row, size_t from, size_t to, const Quoted& quoted,
                     std::vector<Flow>& flows) {
  SessionFlows session;
  double transferred = 0;  // received less delivered
  for (size_t i = from; i < to; ++i) {
    const JournalEntry& entry = entries[i];
    if (!quoted(entry.code)) continue;
    double amount = 0;
    switch (entry.kind) {
      case EntryKind::buy:
        amount = static_cast<double>(buyCash(entry));
        session.bought += amount;
        amount = -amount;
        break;
      case EntryKind::sale:
        amount = static_cast<double>(saleCash(entry));
        session.sold += amount;
        break;
      case EntryKind::dividend:
        amount = static_cast<double>(entry.amount);
        session.dividends += amount;
        break;
      case EntryKind::receipt:
        transferred += transferValue(db, ahead, entry, row);
        break;
      case EntryKind::delivery:
        transferred -= transferValue(db, ahead, entry, row);
        break;
      case EntryKind::split:
        break;
    }
    if (amount != 0) flows.push_back({entry.date, amount});
  }
  // With 1000 before and shares worth 500 received, an end value of 1500 less 500 over 1000 gives
  // a growth of 1. The flow is negative, like a buy's; a sum other than 0 means there was an
  // entry, so to - 1 is in range.
  session.sold -= transferred;
  if (transferred != 0) flows.push_back({entries[to - 1].date, -transferred});
  return session;
}

// A company the database lacks is named as missing instead.
void noteLeftOut(const QuoteDatabase& db, std::vector<LeftOut>& leftOut, const CompanyCode& code,
                 const std::string& shown, Date date) {
  if (lastCompanyWithCode(db, code.data()) < 0) return;
  for (LeftOut& one : leftOut)
    if (sameCode(one.code, code)) {
      // A code can be noted twice at one session, as a holding and by its entry; the date test
      // counts that session once.
      if (one.last < date) {
        one.last = date;
        ++one.sessions;
      }
      return;
    }
  leftOut.push_back({code, shown, date, date, 1});
}

// Taken from the decimals shownDecimal gives, not from the floats, whose binary rounding would
// enter the ratio: 2000 to 2100 gives 0.05. Without a price at both ends there is no figure.
std::optional<double> wigChange(const QuoteDatabase& db, int startRow, int endRow) {
  const float start = wigAt(db, startRow), end = wigAt(db, endRow);
  if (!isPrice(start) || !isPrice(end)) return std::nullopt;
  const auto from = shownDecimal(start), to = shownDecimal(end);
  if (!from || !to) return std::nullopt;
  return static_cast<double>(to->significand) * std::pow(10.0, to->exponent) /
             (static_cast<double>(from->significand) * std::pow(10.0, from->exponent)) -
         1;
}

WalkedSessions walkSessions(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                            const std::vector<DatedSession>& sessions, size_t first) {
  WalkedSessions walked;
  JournalWalk walk;
  // The first step applies the entries up to its session at once and has no growth or flows, as no
  // session comes before it.
  for (size_t i = first; i < sessions.size(); ++i) walkOn(db, entries, sessions[i], walk, walked);
  walked.leftOut = std::move(walk.leftOut);
  return walked;
}

// One period from the walk's step `first` to its last: the holdings at the start bought, those at
// the end sold, and the flows between.
PeriodReturns periodReturns(const QuoteDatabase& db, const WalkedSessions& walked,
                            const std::vector<DatedSession>& sessions, size_t offset,
                            size_t first) {
  PeriodReturns period{};
  period.start = sessions[offset + first];
  period.end = sessions.back();
  const JournalStep& start = walked.steps[first];
  std::vector<Flow> flows{{period.start.date, -static_cast<double>(start.worth.value)}};
  // flowsAfter[first] counts the flows up to the starting session, whose effect its worth already
  // holds, so the copy begins past them.
  flows.insert(flows.end(), walked.flows.begin() + static_cast<ptrdiff_t>(walked.flowsAfter[first]),
               walked.flows.end());
  double growth = 1;
  period.fits = start.worth.fits;
  // The growth into the starting session belongs to the time before it, hence first + 1. A step
  // without growth leaves the chain as it is; 1.05 and 0.98 give 1.029, a return of 2.9 %.
  for (size_t i = first + 1; i < walked.steps.size(); ++i) {
    if (!walked.steps[i].worth.fits) period.fits = false;
    if (walked.steps[i].growth) growth *= *walked.steps[i].growth;
  }
  flows.push_back({period.end.date, static_cast<double>(walked.steps.back().worth.value)});
  period.timeWeighted = growth - 1;
  period.moneyWeighted = moneyWeightedRate(flows);
  period.wig = wigChange(db, period.start.row, period.end.row);
  // What the walk left out is named for the window, which the walk starts with.
  if (first == 0) period.leftOut = walked.leftOut;
  return period;
}

// A walk from the window's first session serves a later start when it has applied there just
// the entries dated on or before it, as a walk from that start would; a session dated before one
// that came earlier has not, and that period walks from its own start.
bool walkServes(const WalkedSessions& walked, const std::vector<JournalEntry>& entries,
                const DatedSession& start, size_t first) {
  // With sessions dated the 3rd, 5th and 4th and an entry on the 5th, the walk has applied that
  // entry when it comes to the 4th, so the counts differ and a period from the 4th needs its own
  // walk.
  size_t through = 0;
  while (through < entries.size() && !(entries[through].date > start.date)) ++through;
  return walked.appliedAfter[first] == through;
}

}  // namespace

namespace {

void startWalk(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
               JournalWalk& walk) {
  // A filled firstClose marks the walk as started, so it gets at least one element even for a
  // database without companies. -1 stands for a company with no close.
  if (!walk.firstClose.empty()) return;
  walk.splits = journalSplits(db, entries);
  walk.firstClose.assign(static_cast<size_t>(std::max<int>(db.companyCount, 1)), -1);
  for (int c = 0; c < db.companyCount; ++c)
    for (int row = 0; row < db.sessionCount && walk.firstClose[static_cast<size_t>(c)] < 0; ++row)
      if (isPrice(closeAt(db, c, row))) walk.firstClose[static_cast<size_t>(c)] = row;
}

}  // namespace

HoldingsWorth walkedWorth(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                          JournalWalk& walk, int row) {
  startWalk(db, entries, walk);
  return holdingsWorth(db, splitsAhead(walk.splits, entries, walk.ledger), walk.ledger, row);
}

JournalStep walkTo(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                   const DatedSession& session, JournalWalk& walk, std::vector<Flow>& flows) {
  startWalk(db, entries, walk);
  // A code counts as quoted from its company's first close on, also at later sessions where it has
  // none.
  const auto quotedAt = [&](const CompanyCode& code, int row) {
    const int company = lastCompanyWithCode(db, code.data());
    if (company < 0 || row < 0) return false;
    const int first = walk.firstClose[static_cast<size_t>(company)];
    return first >= 0 && first <= row;
  };
  const auto quoted = [&](const CompanyCode& code) { return quotedAt(code, session.row); };

  JournalStep step;
  // Shares held since before their first close come in at it.
  double entering = 0;
  // Must come before applyThrough, while the ledger still holds what was held at the previous
  // session. With 1000 before and unpriced shares now worth 200, an end value of 1210 is growth
  // over 1200, not over 1000.
  if (walk.previous) {
    const Splits ahead = splitsAhead(walk.splits, entries, walk.ledger);
    for (const Position& position : walk.ledger.positions)
      if (position.count() > 0 && quoted(position.code) &&
          !quotedAt(position.code, walk.previousRow))
        entering += static_cast<double>(
            positionWorth(db, ahead, position, session.row, step.worth.fits).value);
  }

  std::string unused;  // the journal was checked whole when it was read
  const size_t from = walk.ledger.applied;
  applyThrough(entries, "", session.date, walk.ledger, unused);
  // holdingsWorth replaces step.worth, so a misfit found above is carried over. The splits ahead
  // are taken again, as the ledger has just moved.
  const bool fits = step.worth.fits;
  const Splits ahead = splitsAhead(walk.splits, entries, walk.ledger);
  step.worth = holdingsWorth(db, ahead, walk.ledger, session.row);
  step.worth.fits = step.worth.fits && fits;
  for (const Position& position : walk.ledger.positions)
    if (position.count() > 0 && !quoted(position.code))
      noteLeftOut(db, walk.leftOut, position.code, position.shown, session.date);
  if (walk.previous) {
    // Shares bought and sold between two sessions are no longer held, so the entries are looked at
    // too. A split moves no money and is passed over.
    for (size_t i = from; i < walk.ledger.applied; ++i)
      if (entries[i].kind != EntryKind::split && !quoted(entries[i].code))
        noteLeftOut(db, walk.leftOut, entries[i].code, entries[i].shown, session.date);
    const SessionFlows moved =
        flowsOf(db, entries, ahead, session.row, from, walk.ledger.applied, quoted, flows);
    if (entering != 0) flows.push_back({session.date, -entering});
    // From 1000 with 500 bought, 300 sold and 20 in dividends, an end value of 1255 gives 1575 /
    // 1500 = 1.05. A base of 0, as before the first buy, leaves the growth unset.
    const double base = static_cast<double>(walk.previous->value) + moved.bought + entering;
    if (base != 0)
      step.growth = (static_cast<double>(step.worth.value) + moved.sold + moved.dividends) / base;
  }
  walk.previous = step.worth;
  walk.previousRow = session.row;
  return step;
}

void walkOn(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
            const DatedSession& session, JournalWalk& walk, WalkedSessions& walked) {
  // walkTo appends to walked.flows and moves the ledger, so the two counts must be taken after it.
  walked.steps.push_back(walkTo(db, entries, session, walk, walked.flows));
  walked.flowsAfter.push_back(walked.flows.size());
  walked.appliedAfter.push_back(walk.ledger.applied);
}

std::string leftOutText(const std::vector<LeftOut>& leftOut, bool polish) {
  if (leftOut.empty()) return "";
  std::string text = polish ? "Pominięte w wartości i stopach zwrotu (bez kursu do sesji): "
                            : "Pominiete w wartosci i stopach zwrotu (bez kursu do sesji): ";
  for (size_t i = 0; i < leftOut.size(); ++i) {
    const LeftOut& one = leftOut[i];
    text += (i > 0 ? ", " : "") + one.shown + " (";
    if (one.sessions == 1)
      text += "sesja " + isoText(one.first) + ")";
    else
      text += counted(one.sessions, "sesja", "sesje", "sesji") + " od " + isoText(one.first) +
              " do " + isoText(one.last) + ")";
  }
  return text;
}

std::string lateLinesText(const QuoteDatabase& db, const std::vector<JournalEntry>& entries,
                          bool polish) {
  const std::optional<Date> newest = newestSessionDate(db);
  if (!newest) return "";
  size_t first = entries.size();
  // Goes back from the end while the dates are past the newest session, relying on date order.
  // `first` stays at the size when there are no such lines.
  for (size_t i = entries.size(); i > 0 && *newest < entries[i - 1].date; --i) first = i - 1;
  if (first == entries.size()) return "";
  std::vector<const JournalEntry*> codes;
  for (size_t i = first; i < entries.size(); ++i) {
    bool seen = false;
    for (const JournalEntry* named : codes) seen = seen || sameCode(named->code, entries[i].code);
    if (!seen) codes.push_back(&entries[i]);
  }
  std::string text = "Wiersze dziennika po ostatniej sesji bazy (" + isoText(*newest) +
                     "): " + std::to_string(entries.size() - first) + ", od " +
                     isoText(entries[first].date) + ": ";
  for (size_t i = 0; i < codes.size(); ++i) text += (i > 0 ? ", " : "") + codes[i]->shown;
  return text + (polish ? "; nie wchodzą do wyceny" : "; nie wchodza do wyceny");
}

// Rows stay in stored order and undated ones are dropped, so a place in this vector is not a
// database row; the row is kept beside the date.
std::vector<DatedSession> datedSessions(const QuoteDatabase& db) {
  std::vector<DatedSession> sessions;
  for (int row = 0; row < db.sessionCount; ++row)
    if (auto date = labelDate(db.sessionLabels[static_cast<size_t>(row)]))
      sessions.push_back({row, *date});
  return sessions;
}

std::optional<double> moneyWeightedRate(const std::vector<Flow>& flows) {
  bool out = false, in = false;
  for (const Flow& flow : flows) {
    if (flow.amount < 0) out = true;
    if (flow.amount > 0) in = true;
  }
  // No rate can balance flows of one sign or spread over no days. An empty list stops at the first
  // test, before front() is reached.
  if (!out || !in || daysBetween(flows.front().date, flows.back().date) <= 0) return std::nullopt;
  // A bracket where the value changes sign, searched over rates from -99.99 % up, then halved.
  constexpr double RATES[] = {-0.9999, -0.99, -0.9, -0.5, -0.2, 0,   0.2, 0.5,
                              1,       2,     5,    10,   100,  1e3, 1e4, 1e6};
  // For -1000 and then 1100 after 365 days, the values at 0 and 0.2 are 100 and about -83.3, so
  // that bracket is halved down to 0.1. With several roots the lowest bracket found wins.
  for (size_t i = 0; i + 1 < std::size(RATES); ++i) {
    double low = RATES[i], high = RATES[i + 1];
    double lowValue = presentValue(flows, low), highValue = presentValue(flows, high);
    // A root right on a listed rate, reached from negative values, shows no change of sign under >
    // 0 and is caught here as the next bracket's low end.
    if (lowValue == 0) return low;
    if (!std::isfinite(lowValue) || !std::isfinite(highValue) || (lowValue > 0) == (highValue > 0))
      continue;
    // Around 1e6 neighbouring doubles lie more than 1e-12 apart, so the step limit is what ends
    // the loop there.
    for (int step = 0; step < 200 && high - low > 1e-12; ++step) {
      const double middle = (low + high) / 2;
      const double value = presentValue(flows, middle);
      if ((value > 0) == (lowValue > 0)) {
        low = middle;
        lowValue = value;
      } else {
        high = middle;
      }
    }
    return (low + high) / 2;
  }
  return std::nullopt;
}

std::vector<PeriodReturns> journalReturns(const QuoteDatabase& db,
                                          const std::vector<JournalEntry>& entries,
                                          const WalkedSessions* walked) {
  const std::vector<DatedSession> sessions = datedSessions(db);
  std::vector<PeriodReturns> periods;
  if (sessions.size() < 2) return periods;
  const size_t newest = sessions.size() - 1;
  std::optional<WalkedSessions> own;
  // A walk passed in must begin at the first dated session and reach the last, as places in
  // `sessions` index it.
  if (!walked) own = walkSessions(db, entries, sessions, 0);
  const WalkedSessions& window = walked ? *walked : *own;
  auto add = [&](const char* name, const char* shown, size_t first) {
    PeriodReturns period =
        walkServes(window, entries, sessions[first], first)
            ? periodReturns(db, window, sessions, 0, first)
            : periodReturns(db, walkSessions(db, entries, sessions, first), sessions, first, 0);
    period.name = name;
    period.shown = shown;
    periods.push_back(period);
  };
  add("window", "okno", 0);
  if (!entries.empty()) {
    // This period starts at the last session before the first entry, when nothing was held: with
    // sessions on the 3rd, 4th and 5th and a first entry on the 5th, at the 4th. Without such a
    // session the size stays as a marker and the period is left out.
    size_t before = sessions.size();
    for (size_t i = 0; i < newest && sessions[i].date < entries.front().date; ++i) before = i;
    if (before < sessions.size()) add("journal", "dziennik", before);
  }
  // The last session of an earlier year is the base; without one, the year starts where the window
  // does.
  size_t yearStart = 0;
  for (size_t i = 0; i < newest; ++i)
    if (sessions[i].date.year() < sessions[newest].date.year()) yearStart = i;
  add("year", "rok", yearStart);
  return periods;
}

std::string returnText(const std::optional<double>& fraction, bool sign) {
  if (!fraction || !std::isfinite(*fraction)) return "-";
  // Hundredths of a per cent are 64-bit; a figure past them is said, never wrapped.
  if (std::fabs(*fraction) >= MAX_SHOWN_FRACTION) return "poza zakresem";
  // 0.0512 becomes 512 hundredths of a per cent. Under the limit the product stays below 1e16,
  // well inside 64 bits.
  return hundredthsText(static_cast<Hundredths>(std::llround(*fraction * 10000)), sign);
}

// Does not look at `fits`, so a caller has to refuse such periods beforehand, as journalReport
// does.
TextTable returnsTable(const std::vector<PeriodReturns>& periods) {
  TextTable table;
  table.rightAligned = {false, false, false, true, true, true};
  table.rows.push_back({{"Okres"}, {"Od"}, {"Do"}, {"TWR %"}, {"IRR % rocznie"}, {"WIG %"}});
  for (const PeriodReturns& p : periods)
    table.rows.push_back({{p.shown},
                          {isoText(p.start.date)},
                          {isoText(p.end.date)},
                          {returnText(p.timeWeighted, true)},
                          {returnText(p.moneyWeighted, true)},
                          {returnText(p.wig, true)}});
  return table;
}
