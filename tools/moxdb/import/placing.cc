#include "tools/moxdb/import/placing.h"

#include <cstring>

#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/import/series.h"

namespace {

// Where each table index reads its values from as the sessions are placed.
struct Readers {
  std::vector<const Series*> series;     // per table index, or none
  std::vector<const Point*> storedLast;  // per table index, its last stored quote, or none
  std::vector<size_t> cursors;
  size_t indexCursor = 0;
};

// The next table index reads its values from the code's series, if the sources have one.
void attachSeries(Readers& readers, Placed& placed, const SeriesByCode& series, const Plan& plan,
                  const std::string& code) {
  auto found = series.find(code);
  readers.series.push_back(found == series.end() ? nullptr : &found->second);
  auto last = plan.storedLast.find(code);
  readers.storedLast.push_back(last == plan.storedLast.end() ? nullptr : &last->second);
  readers.cursors.push_back(0);
  placed.tallies.push_back({});
  placed.codes.push_back(code);
}

LabelField blankPadded(const std::string& text) {
  LabelField field;
  field.bytes.fill(' ');
  field.bytes[0] = static_cast<uint8_t>(text.size());
  std::memcpy(field.bytes.data() + 1, text.data(), text.size());
  return field;
}

void addCompany(QuoteDatabase& db, const std::string& code) {
  const int c = db.companyCount++;
  CompanyRecord& company = db.companies[static_cast<size_t>(c)];
  company = CompanyRecord{};
  // An empty window that ends at the newest session: the advance after it opens it.
  company.firstSession = static_cast<int16_t>(db.sessionCount + 1);
  company.sessionSpan = 0;
  company.companyNumber = static_cast<int16_t>(FIRST_COMPANY_NUMBER + c);
  company.codeField = blankPadded(code);
  company.nameField = company.codeField;
  CompanyCode& stored = db.companyCodes[static_cast<size_t>(c)];
  std::memcpy(stored.data(), company.codeField.bytes.data() + 1, CODE_LENGTH);
  stored[CODE_LENGTH] = '\0';
}

void fillIndex(QuoteDatabase& db, const Plan& plan, Readers& readers, Placed& placed, Day day,
               bool kept) {
  db.wigTable[INCOMING_ROW] = 0;
  if (plan.index == nullptr) return;
  Point value{};
  const Source source = sourceOf(*plan.index, readers.indexCursor, day, value);
  if (source != Source::none) db.wigTable[INCOMING_ROW] = value.close;
  if (source == Source::filled && kept && value.noVolume) ++placed.indexNoVolume;
}

// A session before the company's rows in this import, or after a row older than its last stored
// quote, carries that quote, as one import of every file would carry it.
Source valueOf(Readers& readers, size_t company, Day day, Point& value) {
  const Series* series = readers.series[company];
  if (series == nullptr) return Source::none;
  const Source source = sourceOf(*series, readers.cursors[company], day, value);
  const Point* stored = readers.storedLast[company];
  if (source == Source::filled || stored == nullptr) return source;
  const bool beforeRows =
      source == Source::none && readers.cursors[company] == 0 && !series->points.empty();
  const bool nearer = source == Source::carried && value.day < stored->day;
  if (!beforeRows && !nearer) return source;
  value = *stored;
  value.volume = 0;
  return Source::carried;
}

void fillCompany(QuoteDatabase& db, Readers& readers, Placed& placed, size_t company, Day day,
                 bool kept) {
  Point value{};
  const Source source = valueOf(readers, company, day, value);
  db.priceTable[company][INCOMING_ROW] = source == Source::none ? 0.0f : value.close;
  db.secondTable[company][INCOMING_ROW] = source == Source::none ? 0.0f : value.volume;
  db.noteCodeTable[company][INCOMING_ROW] = 0;
  db.noteNumberTable[company][INCOMING_ROW] = 0;
  // Sessions the window pushes out again are stored nowhere: only those that stay are counted.
  if (!kept) return;
  CompanyTally& tally = placed.tallies[company];
  ++(source == Source::filled    ? tally.filled
     : source == Source::carried ? tally.carried
                                 : tally.missing);
  if (source == Source::filled) {
    tally.noVolume += value.noVolume ? 1 : 0;
    tally.rounded += value.rounded ? 1 : 0;
  }
}

void fillIncoming(QuoteDatabase& db, const Plan& plan, Readers& readers, Placed& placed,
                  size_t session, bool kept) {
  const Day day = plan.sessions[session];
  // A label costs a formatted print; only the sessions that reach the file need one.
  if (kept) db.sessionLabels[INCOMING_ROW] = dateLabel(dateOf(day));
  fillIndex(db, plan, readers, placed, day, kept);
  for (int c = 0; c < db.companyCount; ++c)
    fillCompany(db, readers, placed, static_cast<size_t>(c), day, kept);
}

}  // namespace

// One session at a time, as the program imports them. Sessions that the newest 300 will push
// out of the window need only their counts advanced: their values never reach the file, so
// the rows are settled once after them instead of once each.
Placed placeSessions(QuoteDatabase& db, const SeriesByCode& series, const Plan& plan) {
  // Those that fill stored sessions come in before them.
  size_t nextAdded = 0;
  for (; nextAdded < plan.added.size() && plan.added[nextAdded].fillsStored; ++nextAdded)
    addCompany(db, plan.added[nextAdded].code);
  for (const Fill& fill : plan.fills) {
    db.priceTable[fill.company][fill.row] = fill.close;
    db.secondTable[fill.company][fill.row] = fill.volume;
    // A row before the window opens it from there; the rows between read 0, no data.
    CompanyRecord& company = db.companies[fill.company];
    if (static_cast<int>(fill.row) < company.firstSession - 1) {
      company.firstSession = static_cast<int16_t>(fill.row + 1);
      company.sessionSpan = static_cast<int16_t>(db.sessionCount - static_cast<int>(fill.row));
    }
  }
  Placed placed;
  Readers readers;
  for (int c = 0; c < db.companyCount; ++c)
    attachSeries(readers, placed, series, plan,
                 trimmedCode(db.companyCodes[static_cast<size_t>(c)]));
  const size_t count = plan.sessions.size();
  const size_t pushedOut = firstKeptSession(plan);
  for (size_t session = 0; session < count; ++session) {
    for (; nextAdded < plan.added.size() && plan.added[nextAdded].start == session; ++nextAdded) {
      addCompany(db, plan.added[nextAdded].code);
      attachSeries(readers, placed, series, plan, plan.added[nextAdded].code);
    }
    fillIncoming(db, plan, readers, placed, session, session >= pushedOut);
    advanceWindow(db);
    if (session + 1 < count && (session >= pushedOut || session + 1 == pushedOut))
      settleIncoming(db);
  }
  return placed;
}
