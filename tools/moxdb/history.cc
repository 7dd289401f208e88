// moxdb history: today's holdings valued at every stored session beside WIG, then the returns
// over the usual reaches, the largest fall and the best and worst session. The figures come
// from portfolio_history; here are the tables, the CSV and the messages.
#include "tools/moxdb/history.h"

#include <cstdio>
#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/commands.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/common/view.h"
#include "tools/moxdb/pictures/text_table.h"
#include "tools/moxdb/portfolio/money.h"
#include "tools/moxdb/portfolio/portfolio_history.h"

namespace {

// A missing figure shows as "-" without a tone, which keeps "nothing to compare" apart from a
// change of zero.
Cell percentCell(const std::optional<Hundredths>& percent) {
  if (!percent) return {"-"};
  return {hundredthsText(*percent), toneOf(*percent)};
}

// The companies valued otherwise than at the session's own close: "STARA z 2026-12-18" at an
// earlier one, "NOWA brak kursu" without any yet (outside the total).
std::string estimatedText(const QuoteDatabase& db, const PortfolioHistory& history,
                          const HistoryPoint& point) {
  std::string text;
  for (size_t i = 0; i < history.companies.size(); ++i) {
    // priceRows runs parallel to history.companies and holds the session row whose close was used,
    // negative when there is none. For a point at row 10 with price rows 10, 8 and -1, the first
    // company is left out, the second is named with the mark of session 8 and the third as "brak
    // kursu".
    const int priceRow = point.priceRows[i];
    if (priceRow == point.row) continue;
    if (!text.empty()) text += ", ";
    text += shownCode(db, history.companies[i]);
    text += priceRow >= 0 ? " z " + sessionMark(db, priceRow) : std::string(" brak kursu");
  }
  return text;
}

// Picks the Polish plural: 1 sesja, 3 sesje, 5 sesji. A reach of 0 stands for the whole window.
std::string reachText(int reach) {
  if (reach == 0) return "cale okno";
  return stringFormat("%d %s", reach, reach == 1 ? "sesja" : (reach < 5 ? "sesje" : "sesji"));
}

// Both amount series must have one element for each history point, since the same index reads all
// three. Missing figures become empty fields, so every line keeps the heading's seven columns.
std::string csvText(const QuoteDatabase& db, const PortfolioHistory& history,
                    const Amounts& portfolio, const Amounts& wig) {
  std::string text = "date,value,change,change_percent,wig,wig_change_percent,estimated\n";
  for (size_t i = 0; i < history.points.size(); ++i) {
    const HistoryPoint& point = history.points[i];
    text += csvField(sessionText(db, point.row)) + "," + moneyText(point.value) + ",";
    // The first point has no predecessor; without the test, i - 1 would wrap around.
    const auto change = i > 0 ? returnBetween(portfolio, i - 1, i) : std::nullopt;
    // The amounts are dereferenced on the strength of this test, so returnBetween may give a value
    // only when both are present. Without a change a single comma is added, leaving change and
    // change_percent both empty: the first line reads date,value,,,wig,,estimated.
    if (change)
      text += moneyText(*portfolio[i] - *portfolio[i - 1]) + "," + hundredthsText(*change, false);
    else
      text += ",";
    text += "," + (point.wig ? decimalText(*point.wig, false) : std::string()) + ",";
    // Tested apart from the portfolio's change, so a line can hold one of the two returns without
    // the other.
    if (const auto wigReturn = i > 0 ? returnBetween(wig, i - 1, i) : std::nullopt)
      text += hundredthsText(*wigReturn, false);
    text += "," + csvField(estimatedText(db, history, point)) + "\n";
  }
  return text;
}

// The same points as csvText, with "-" for a missing figure. The "* " before a remark refers to
// the legend that historyText prints above the table.
std::string sessionsTable(const QuoteDatabase& db, const PortfolioHistory& history,
                          const Amounts& portfolio, const Amounts& wig) {
  TextTable table;
  table.rightAligned = {false, true, true, true, true, true, false};
  table.rows.push_back(
      {{"Sesja"}, {"Wartosc"}, {"Zmiana"}, {"Zm. %"}, {"WIG"}, {"WIG %"}, {"Uwagi"}});
  for (size_t i = 0; i < history.points.size(); ++i) {
    const HistoryPoint& point = history.points[i];
    std::vector<Cell> row{{sessionText(db, point.row)}, {moneyText(point.value)}};
    const auto change = i > 0 ? returnBetween(portfolio, i - 1, i) : std::nullopt;
    if (change) {
      const Grosze amount = *portfolio[i] - *portfolio[i - 1];
      row.push_back({signedMoneyText(amount), toneOf(amount)});
    } else {
      row.push_back({"-"});
    }
    row.push_back(percentCell(change));
    row.push_back({point.wig ? decimalText(*point.wig, false) : "-"});
    row.push_back(percentCell(i > 0 ? returnBetween(wig, i - 1, i) : std::nullopt));
    const std::string remark = estimatedText(db, history, point);
    row.push_back({remark.empty() ? "" : "* " + remark});
    table.rows.push_back(row);
  }
  return table.render(false);
}

}  // namespace

// One row for each of RETURN_REACHES, even when there is nothing to compare. It stands outside the
// unnamed namespace, as movesTable does, so other files can link to it.
TextTable returnsTable(const QuoteDatabase& db, const PortfolioHistory& history,
                       const Amounts& portfolio, const Amounts& wig) {
  const auto session = [&](size_t point) { return sessionText(db, history.points[point].row); };
  TextTable returns;
  returns.rightAligned = {false, false, true, true, true};
  returns.rows.push_back({{"Stopa zwrotu %"}, {"Od sesji"}, {"Portfel"}, {"WIG"}, {"Roznica"}});
  for (int reach : RETURN_REACHES) {
    const Returns r = returnsOver(portfolio, wig, history.start, reach);
    // r.from is used as a point index only when at least one return exists; otherwise the row
    // shows "-" for the session.
    const bool reached = r.portfolio || r.wig;
    returns.rows.push_back({{reachText(reach)},
                            {reached ? session(r.from) : "-"},
                            percentCell(r.portfolio),
                            percentCell(r.wig),
                            percentCell(r.difference)});
  }
  return returns;
}

TextTable movesTable(const QuoteDatabase& db, const PortfolioHistory& history,
                     const Amounts& portfolio, const Amounts& wig) {
  const auto session = [&](size_t point) { return sessionText(db, history.points[point].row); };
  TextTable moves;
  moves.rightAligned = {false, true, false, true, false};
  moves.rows.push_back({{""}, {"Portfel %"}, {"Sesje"}, {"WIG %"}, {"Sesje"}});
  // A negative start becomes the end of the series, so nothing is compared. Cast as it is, -1
  // would turn into the largest size_t, and i + 1 in the loop below would wrap to 0 and pass the
  // bounds test.
  const size_t start = history.start < 0 ? portfolio.size() : static_cast<size_t>(history.start);
  // Always adds exactly two cells, as moveCells does, so each row comes to five: its label, two
  // for the portfolio and two for WIG.
  const auto fallCells = [&](const Amounts& series, std::vector<Cell>& row) {
    if (const auto fall = largestFall(series, start)) {
      row.push_back(percentCell(fall->depth));
      row.push_back({session(fall->peak) + " -> " + session(fall->trough)});
    } else {
      // Never below an earlier peak, or no values to compare at all.
      bool compared = false;
      // One comparable pair of neighbours is enough to say "brak spadku". Values of 100, 101 and
      // 105 give that; a single session never enters the loop and gives "-".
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

std::string historyText(const View& view, const PortfolioHistory& history, const Amounts& portfolio,
                        const Amounts& wig) {
  const QuoteDatabase& db = view.db;
  std::string text = stringFormat(
      "Portfel %s, baza %s: akcje posiadane dzis (plik nie zna wczesniejszych zmian)\n"
      "wycenione kursem zamkniecia kazdej sesji.\n",
      view.holdingsPath.c_str(), view.databasePath.c_str());
  text +=
      "* spolka bez kursu na sesji wyceniona ostatnim wczesniejszym kursem (\"z DATA\"),\n"
      "  spolka bez zadnego kursu do sesji (\"brak kursu\") pominieta w sumie.\n";
  // The start is passed here as a session row, while movesTable uses it as an index into the
  // amounts, so the points must be numbered as the stored sessions are.
  if (history.start >= 0)
    text += stringFormat(
        "Zmiany i stopy zwrotu licza sie od sesji %s, pierwszej z kursem kazdej spolki.\n",
        sessionText(db, history.start).c_str());
  else
    text += "Nie ma sesji z kursem kazdej spolki portfela: brak zmian i stop zwrotu.\n";
  text += "\n" + sessionsTable(db, history, portfolio, wig) + "\n" +
          returnsTable(db, history, portfolio, wig).render(false) + "\n" +
          movesTable(db, history, portfolio, wig).render(false);
  // Only the newest session's label decides on the note. The index needs at least one session,
  // which runHistory makes sure of before calling.
  if (programImportLabel(db.sessionLabels[db.sessionCount - 1])) text += PROGRAM_VALUES_NOTE;
  return text;
}

}  // namespace

int runHistory(const Arguments& arguments) {
  View view;
  if (!openView(arguments, {.holdings = HoldingsSource::portfolio}, view)) return view.status;
  const QuoteDatabase& db = view.db;
  // Leaves before any history is computed, with the status openView set, which is also what a full
  // run returns.
  if (db.sessionCount == 0) {
    std::printf("%s: brak sesji\n", view.databasePath.c_str());
    return view.status;
  }
  const PortfolioHistory history = portfolioHistory(view.holdings, db);
  // Tested before any amount is taken from the history, so holdings that do not fit end in a
  // message and no table.
  if (!history.fits) return holdingsTooLarge(view);
  // Both series come from the same history, which keeps their indices in step for the tables and
  // the CSV.
  const Amounts portfolio = portfolioAmounts(history);
  const Amounts wig = wigAmounts(history);
  const std::string text = arguments.text("--format") == "csv"
                               ? csvText(db, history, portfolio, wig)
                               : historyText(view, history, portfolio, wig);
  std::string problem;
  if (!writeOutput("", text, view.read, problem)) return fail(problem);
  return view.status;
}
