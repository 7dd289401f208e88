// moxdb history: the holdings valued at every stored session beside WIG (today's from the
// portfolio file, each session's own from a journal), then the returns over the usual reaches,
// the largest fall and the best and worst session. The figures come from portfolio_history;
// here are the tables, the CSV and the messages.
#include "tools/moxdb/commands/history.h"

#include <cstdio>
#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/commands/handlers.h"
#include "tools/moxdb/commands/value.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/journal_history.h"
#include "tools/moxdb/journal/split_jumps.h"
#include "tools/moxdb/pictures/text_table.h"
#include "tools/moxdb/portfolio/money.h"
#include "tools/moxdb/portfolio/portfolio_history.h"
#include "tools/moxdb/view/view.h"

namespace {

// A missing figure is a dash without a tone, which keeps it apart from a real change of zero.
Cell percentCell(const std::optional<Hundredths>& percent) {
  if (!percent) return {"-"};
  return {hundredthsText(*percent), toneOf(*percent)};
}

// The companies valued otherwise than at the session's own close: "STARA z 2026-12-18" at an
// earlier one, "NOWA brak kursu" without any yet (outside the total). One without a close even
// at the newest session was named once, as value names it.
std::string estimatedText(const QuoteDatabase& db, const PortfolioHistory& history,
                          const HistoryPoint& point) {
  // priceRows runs parallel to history.companies and holds the session row whose close was used,
  // negative for none yet. At row 6, a company with priceRow 4 is shown with the mark of session
  // 4, one with -1 as "brak kursu", and one with 6 is not mentioned.
  std::string text;
  for (size_t i = 0; i < history.companies.size(); ++i) {
    const int priceRow = point.priceRows[i];
    if (priceRow == point.row || history.points.back().priceRows[i] < 0) continue;
    if (!text.empty()) text += ", ";
    text += shownCode(db, history.companies[i]);
    text += priceRow >= 0 ? " z " + sessionMark(db, priceRow) : std::string(" brak kursu");
  }
  return text;
}

// A reach of 0 stands for the whole window; other reaches are a count of sessions, put in the
// matching Polish plural.
std::string reachText(int reach) {
  if (reach == 0) return "cale okno";
  return counted(reach, "sesja", "sesje", "sesji");
}

// The change at point `i` against the one before: the values' in zl, and the return, which
// with holdings that change (a journal) is the session's time-weighted one. Fixed holdings
// have both or neither.
struct PointChange {
  std::optional<Grosze> amount;
  std::optional<Hundredths> percent;
};

// Both the CSV and the printed table take their changes from here, so they agree. The first point
// has nothing before it and gets neither figure.
PointChange changeAt(const PortfolioHistory& history, const Amounts& values, size_t i) {
  PointChange change;
  if (i == 0) return change;
  if (!history.timeWeighted) {
    // The percent is asked for first, and the amount is worked out only if it exists; the
    // dereferences rely on that. Values of 1000.00 and then 1050.00 give 50.00 zl and 5.00%.
    change.percent = returnBetween(values, i - 1, i);
    if (change.percent) change.amount = *values[i] - *values[i - 1];
    return change;
  }
  // With a journal the two figures are decided apart. Buying shares for 500 zl raises the amount
  // by their value, yet is no gain, so the percent comes from the time-weighted growth; a point
  // without growth may still show an amount.
  if (values[i] && values[i - 1]) change.amount = differenceGrosze(*values[i], *values[i - 1]);
  if (history.points[i].growth) change.percent = timeWeightedBetween(history, i - 1, i);
  return change;
}

// Each row has seven fields in the order of the header. A figure that does not exist leaves its
// field empty but keeps its comma, so later columns do not shift. Only the name of the fourth
// column depends on how returns are counted.
std::string csvText(const QuoteDatabase& db, const PortfolioHistory& history,
                    const Amounts& portfolio, const Amounts& wig) {
  std::string text = history.timeWeighted
                         ? "date,value,change,twr_percent,wig,wig_change_percent,estimated\n"
                         : "date,value,change,change_percent,wig,wig_change_percent,estimated\n";
  for (size_t i = 0; i < history.points.size(); ++i) {
    const HistoryPoint& point = history.points[i];
    // The value comes from the point itself, not from the portfolio series, so it is printed even
    // where that series gives no change.
    text += csvField(sessionText(db, point.row)) + "," + moneyText(point.value) + ",";
    const PointChange change = changeAt(history, portfolio, i);
    text += (change.amount ? moneyText(*change.amount) : std::string()) + ",";
    if (change.percent) text += hundredthsText(*change.percent, false);
    text += "," + (point.wig ? decimalText(*point.wig, false) : std::string()) + ",";
    // The test of i comes first because i is unsigned: at 0, i - 1 would wrap to a huge index.
    if (const auto wigReturn = i > 0 ? returnBetween(wig, i - 1, i) : std::nullopt)
      text += hundredthsText(*wigReturn, false);
    text += "," + csvField(estimatedText(db, history, point)) + "\n";
  }
  return text;
}

// The same figures as csvText, for reading: a dash replaces a missing one, and the changes carry a
// tone. Each branch must push exactly one cell to stay under the seven headings.
std::string sessionsTable(const QuoteDatabase& db, const PortfolioHistory& history,
                          const Amounts& portfolio, const Amounts& wig) {
  TextTable table;
  table.rightAligned = {false, true, true, true, true, true, false};
  table.rows.push_back({{"Sesja"},
                        {"Wartosc"},
                        {"Zmiana"},
                        {history.timeWeighted ? "TWR %" : "Zm. %"},
                        {"WIG"},
                        {"WIG %"},
                        {"Uwagi"}});
  for (size_t i = 0; i < history.points.size(); ++i) {
    const HistoryPoint& point = history.points[i];
    std::vector<Cell> row{{sessionText(db, point.row)}, {moneyText(point.value)}};
    const PointChange change = changeAt(history, portfolio, i);
    if (change.amount)
      row.push_back({signedMoneyText(*change.amount), toneOf(*change.amount)});
    else
      row.push_back({"-"});
    row.push_back(percentCell(change.percent));
    row.push_back({point.wig ? decimalText(*point.wig, false) : "-"});
    row.push_back(percentCell(i > 0 ? returnBetween(wig, i - 1, i) : std::nullopt));
    const std::string remark = estimatedText(db, history, point);
    // The asterisk is the one that headingText explains above the table; a session with all closes
    // its own gets an empty cell.
    row.push_back({remark.empty() ? "" : "* " + remark});
    table.rows.push_back(row);
  }
  return table.render(false);
}

}  // namespace

TextTable returnsTable(const QuoteDatabase& db, const PortfolioHistory& history,
                       const Amounts& wig) {
  // Returns name their start as an index into history.points, which is turned into a database row
  // before its label is looked up.
  const auto session = [&](size_t point) { return sessionText(db, history.points[point].row); };
  TextTable returns;
  returns.rightAligned = {false, false, true, true, true};
  returns.rows.push_back({{"Stopa zwrotu %"}, {"Od sesji"}, {"Portfel"}, {"WIG"}, {"Roznica"}});
  for (int reach : RETURN_REACHES) {
    const Returns r = returnsOver(history, wig, reach);
    // The starting session is shown if either series has a return over this reach; with neither,
    // r.from is not used and the row is dashes.
    const bool reached = r.portfolio || r.wig;
    returns.rows.push_back({{reachText(reach)},
                            {reached ? session(r.from) : "-"},
                            percentCell(r.portfolio),
                            percentCell(r.wig),
                            percentCell(r.difference)});
  }
  return returns;
}

// The portfolio series is the caller's choice and may differ from the session values; start and
// the points found are indexes that must fit both series and history.points.
TextTable movesTable(const QuoteDatabase& db, const PortfolioHistory& history,
                     const Amounts& portfolio, const Amounts& wig) {
  const auto session = [&](size_t point) { return sessionText(db, history.points[point].row); };
  TextTable moves;
  moves.rightAligned = {false, true, false, true, false};
  moves.rows.push_back({{""}, {"Portfel %"}, {"Sesje"}, {"WIG %"}, {"Sesje"}});
  // A negative start means no session to count from. The size of the series then makes the
  // searches begin at its end; a plain cast of -1 would wrap, and i + 1 in the loop below would
  // come to 0 and pass the test.
  const size_t start = history.start < 0 ? portfolio.size() : static_cast<size_t>(history.start);
  // Adds two cells whatever it finds, the depth and the sessions from peak to trough, so the WIG
  // cells that follow keep their columns.
  const auto fallCells = [&](const Amounts& series, std::vector<Cell>& row) {
    if (const auto fall = largestFall(series, start)) {
      row.push_back(percentCell(fall->depth));
      row.push_back({session(fall->peak) + " -> " + session(fall->trough)});
    } else {
      // Never below an earlier peak, or no values to compare at all.
      bool compared = false;
      // One comparable pair of neighbours is enough to say that there was no fall. A series of
      // 100, 110, 120 gives "brak spadku"; a single value has no pair and gives a dash.
      for (size_t i = start; i + 1 < series.size() && !compared; ++i)
        compared = returnBetween(series, i, i + 1).has_value();
      row.push_back({"-"});
      row.push_back({compared ? "brak spadku" : "-"});
    }
  };
  const auto moveCells = [&](const std::optional<SessionMove>& move, std::vector<Cell>& row) {
    row.push_back(move ? percentCell(move->change) : Cell{"-"});
    row.push_back({move ? session(move->point) : "-"});
  };
  std::vector<Cell> fall{{"Najwiekszy spadek od szczytu"}};
  // The portfolio is appended before WIG, here and in the two rows below, to match the header.
  fallCells(portfolio, fall);
  fallCells(wig, fall);
  std::vector<Cell> best{{"Najlepsza sesja"}};
  moveCells(bestSession(portfolio, start), best);
  moveCells(bestSession(wig, start), best);
  std::vector<Cell> worst{{"Najgorsza sesja"}};
  moveCells(worstSession(portfolio, start), worst);
  moveCells(worstSession(wig, start), worst);
  moves.rows.push_back(fall);
  moves.rows.push_back(best);
  moves.rows.push_back(worst);
  return moves;
}

namespace {

// Whose holdings the table values, and how its returns count.
std::string headingText(const View& view, const PortfolioHistory& history) {
  // The heading depends on two separate things: where the holdings come from picks the opening,
  // and how the returns count, together with whether a start exists, picks the closing lines.
  const QuoteDatabase& db = view.db;
  std::string text;
  if (view.fromJournal)
    text = stringFormat(
        "Portfel wedlug dziennika %s, baza %s: akcje posiadane na kazdej sesji\n"
        "(wiersze dziennika do dnia sesji wlacznie) wycenione kursem zamkniecia tej sesji.\n",
        view.holdingsPath.c_str(), view.databasePath.c_str());
  else
    text = stringFormat(
        "Portfel %s, baza %s: akcje posiadane dzis (plik nie zna wczesniejszych zmian)\n"
        "wycenione kursem zamkniecia kazdej sesji.\n",
        view.holdingsPath.c_str(), view.databasePath.c_str());
  text +=
      "* spolka bez kursu na sesji wyceniona ostatnim wczesniejszym kursem (\"z DATA\"),\n"
      "  spolka bez zadnego kursu do sesji (\"brak kursu\") pominieta w sumie.\n";
  // A start below 0 means that no returns can be given, for either kind of history. It is tested
  // before the session is named, so a negative row is never looked up.
  if (history.timeWeighted && history.start >= 0)
    text += stringFormat(
        "Stopy zwrotu portfela sa czasowe (TWR, jak w moxdb returns), od sesji %s: sesja po\n"
        "sesji r = (V + S + D) / (V_poprz + B) - 1, bez wplywu kupna i sprzedazy na wynik.\n",
        sessionText(db, history.start).c_str());
  else if (history.timeWeighted)
    text += "Zadna sesja nie ma daty: brak stop zwrotu z dziennika.\n";
  else if (history.start >= 0)
    text += stringFormat(
        "Zmiany i stopy zwrotu licza sie od sesji %s, pierwszej z kursem kazdej spolki.\n",
        sessionText(db, history.start).c_str());
  else
    text += "Nie ma sesji z kursem kazdej spolki portfela: brak zmian i stop zwrotu.\n";
  return text;
}

std::string historyText(const View& view, const PortfolioHistory& history, const Amounts& portfolio,
                        const Amounts& wig) {
  const QuoteDatabase& db = view.db;
  std::string text = headingText(view, history);
  // The moves table gets returnAmounts, not the values listed in the sessions table: with holdings
  // that change, a sale of shares would lower those values and pass for a fall.
  text += "\n" + sessionsTable(db, history, portfolio, wig) + "\n" +
          returnsTable(db, history, wig).render(false) + "\n" +
          movesTable(db, history, returnAmounts(history), wig).render(false);
  // Reads the newest label, so there must be at least one session; runHistory returns earlier on
  // an empty database.
  if (programImportLabel(db.sessionLabels[db.sessionCount - 1])) text += PROGRAM_VALUES_NOTE;
  return text;
}

}  // namespace

int runHistory(const Arguments& arguments) {
  View view;
  if (!openView(arguments, {.holdings = HoldingsSource::sessions, .command = "history"}, view))
    return view.status;
  const QuoteDatabase& db = view.db;
  // This has to come before the history is built and printed: later steps read the last session's
  // label. The command ends with the view's own status, not as a failure.
  if (db.sessionCount == 0) {
    std::printf("%s: brak sesji\n", view.databasePath.c_str());
    return view.status;
  }
  // Filled only by journalHistory and printed by printJournalNotes; a portfolio file leaves it
  // empty.
  std::vector<LeftOut> leftOut;
  const PortfolioHistory history = view.fromJournal
                                       ? journalHistory(db, view.journal->entries, &leftOut)
                                       : portfolioHistory(view.holdings, db);
  // Checked before any series is derived or printed, so figures from a history that does not fit
  // never reach the output.
  if (!history.fits) return holdingsTooLarge(view);
  if (!view.fromJournal) printUnpriced(view.holdingsPath, db, view.holdings);
  if (view.fromJournal) printJournalNotes(db, *view.journal, leftOut);
  // Both series are built once and indexed like history.points; the CSV and the text read the same
  // ones.
  const Amounts portfolio = portfolioAmounts(history);
  const Amounts wig = wigAmounts(history);
  const std::string text = arguments.text("--format") == "csv"
                               ? csvText(db, history, portfolio, wig)
                               : historyText(view, history, portfolio, wig);
  std::string problem;
  if (!writeOutput("", text, view.read, problem)) return fail(problem);
  // Returns the status that openView left rather than a fixed success, so whatever it recorded
  // there still reaches the caller after the output is written.
  return view.status;
}
