// moxdb history: today's holdings valued at every stored session beside WIG, then the returns
// over the usual reaches, the largest fall and the best and worst session. The figures come
// from portfolio_history; here are the tables, the CSV and the messages.
#include "tools/moxdb/history.h"

#include <cstdio>
#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/common/moxdb.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/pictures/text_table.h"
#include "tools/moxdb/portfolio/money.h"
#include "tools/moxdb/portfolio/portfolio.h"
#include "tools/moxdb/portfolio/portfolio_history.h"

namespace {

// Loads the stored quotes and the portfolio file, has every stored session valued, and builds one
// text, either CSV or a legend with three tables, which is written in a single call at the end.
// runHistory drives this and hands the same history and two series of amounts, portfolio and WIG,
// to each builder. Index i means the same session in history.points and in both series, so the
// builders rely on them staying aligned. history.start is the first point from which returns and
// moves count, and a negative one means there is none.
QuoteDatabase historyDatabase;  // some 190 KB, too much for a stack

// A missing percentage becomes "-" with no tone, so it can't be mistaken for a real change of 0.
Cell percentCell(const std::optional<Hundredths>& percent) {
  if (!percent) return {"-"};
  return {hundredthsText(*percent), toneOf(*percent)};
}

// The holdings valued otherwise than at the session's own close: "NOWA 0" before its first
// close, "STARA z 2026-12-18" at an earlier one.
std::string estimatedText(const QuoteDatabase& db, const std::vector<Holding>& holdings,
                          const HistoryPoint& point) {
  std::string text;
  for (size_t i = 0; i < holdings.size(); ++i) {
    // The valuation's lines are matched to the holdings by position alone, so both must come from
    // the same list in the same order.
    const ValuedHolding& line = point.valuation.lines[i];
    if (line.priceRow == point.row) continue;
    if (!text.empty()) text += ", ";
    text += shownCode(db, holdings[i].company);
    // priceRow names a session here only when the line is priced, so the flag is tested before the
    // row is turned into a date.
    text += line.priced ? " z " + sessionText(db, line.priceRow) : std::string(" 0");
  }
  return text;
}

// Reach 0 stands for the whole window. Otherwise the noun follows the number: 1 gives "1 sesja", 2
// to 4 "sesje", and from 5 on "sesji".
std::string reachText(int reach) {
  if (reach == 0) return "cale okno";
  return stringFormat("%d %s", reach, reach == 1 ? "sesja" : (reach < 5 ? "sesje" : "sesji"));
}

// Each row must keep the seven fields of the header. A missing value leaves its field empty but
// still writes its comma, so a first session without WIG has its date and value, then four empty
// fields before the remarks.
std::string csvText(const QuoteDatabase& db, const std::vector<Holding>& holdings,
                    const PortfolioHistory& history, const Amounts& portfolio, const Amounts& wig) {
  std::string text = "date,value,change,change_percent,wig,wig_change_percent,estimated\n";
  for (size_t i = 0; i < history.points.size(); ++i) {
    const HistoryPoint& point = history.points[i];
    text +=
        csvField(sessionText(db, point.row)) + "," + moneyText(point.valuation.total.value) + ",";
    // The first point has nothing before it, and i - 1 would wrap round at 0. The subtraction
    // below dereferences both amounts, so it relies on a return existing only where both do.
    const auto change = i > 0 ? returnBetween(portfolio, i - 1, i) : std::nullopt;
    if (change)
      text += moneyText(*portfolio[i] - *portfolio[i - 1]) + "," + hundredthsText(*change, false);
    else
      text += ",";
    text += "," + (point.wig ? decimalText(*point.wig, false) : std::string()) + ",";
    if (const auto wigChange = i > 0 ? returnBetween(wig, i - 1, i) : std::nullopt)
      text += hundredthsText(*wigChange, false);
    text += "," + csvField(estimatedText(db, holdings, point)) + "\n";
  }
  return text;
}

std::string sessionsTable(const QuoteDatabase& db, const std::vector<Holding>& holdings,
                          const PortfolioHistory& history, const Amounts& portfolio,
                          const Amounts& wig) {
  TextTable table;
  // One flag per column, in the order of the header. A new column needs its flag, its heading and
  // a cell in every row.
  table.rightAligned = {false, true, true, true, true, true, false};
  table.rows.push_back(
      {{"Sesja"}, {"Wartosc"}, {"Zmiana"}, {"Zm. %"}, {"WIG"}, {"WIG %"}, {"Uwagi"}});
  for (size_t i = 0; i < history.points.size(); ++i) {
    const HistoryPoint& point = history.points[i];
    std::vector<Cell> row{{sessionText(db, point.row)}, {moneyText(point.valuation.total.value)}};
    const auto change = i > 0 ? returnBetween(portfolio, i - 1, i) : std::nullopt;
    if (change) {
      const Grosze amount = *portfolio[i] - *portfolio[i - 1];
      row.push_back({signedMoneyText(amount), toneOf(amount)});
    } else {
      // The placeholder keeps the later cells under their own headings.
      row.push_back({"-"});
    }
    row.push_back(percentCell(change));
    row.push_back({point.wig ? decimalText(*point.wig, false) : "-"});
    row.push_back(percentCell(i > 0 ? returnBetween(wig, i - 1, i) : std::nullopt));
    const std::string remark = estimatedText(db, holdings, point);
    // The asterisk refers to the legend that runHistory prints above the tables.
    row.push_back({remark.empty() ? "" : "* " + remark});
    table.rows.push_back(row);
  }
  return table.render(false);
}

}  // namespace

TextTable returnsTable(const QuoteDatabase& db, const PortfolioHistory& history,
                       const Amounts& portfolio, const Amounts& wig) {
  const auto session = [&](size_t point) { return sessionText(db, history.points[point].row); };
  TextTable returns;
  returns.rightAligned = {false, false, true, true, true};
  returns.rows.push_back({{"Stopa zwrotu %"}, {"Od sesji"}, {"Portfel"}, {"WIG"}, {"Roznica"}});
  for (int reach : RETURN_REACHES) {
    const Returns r = returnsOver(portfolio, wig, history.start, reach);
    // One return is enough to show the starting session. With neither, r.from is not used as an
    // index into the points.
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
  // A negative start becomes one past the last point, so the search below has nothing to visit.
  // Cast directly, -1 would be the largest size_t, i + 1 would wrap to 0 and pass the loop's test.
  const size_t start = history.start < 0 ? portfolio.size() : static_cast<size_t>(history.start);
  const auto fallCells = [&](const Amounts& series, std::vector<Cell>& row) {
    if (const auto fall = largestFall(series, start)) {
      row.push_back(percentCell(fall->depth));
      row.push_back({session(fall->peak) + " -> " + session(fall->trough)});
    } else {
      // Never below an earlier peak, or no values to compare at all.
      bool compared = false;
      // One comparable pair of neighbours settles it: 100, 110, 120 gives "brak spadku", while a
      // single value gives "-". Writing i + 1 < size also keeps an empty series from wrapping
      // below 0.
      for (size_t i = start; i + 1 < series.size() && !compared; ++i)
        compared = returnBetween(series, i, i + 1).has_value();
      row.push_back({"-"});
      row.push_back({compared ? "brak spadku" : "-"});
    }
  };
  // Adds two cells even without a move, as fallCells does, so that each row has its title and two
  // pairs, five cells in all.
  const auto moveCells = [&](const std::optional<SessionMove>& move, std::vector<Cell>& row) {
    row.push_back(move ? percentCell(move->change) : Cell{"-"});
    row.push_back({move ? session(move->point) : "-"});
  };
  std::vector<Cell> fall{{"Najwiekszy spadek od szczytu"}};
  // The portfolio goes before WIG in all three rows, because the order of these calls alone
  // decides the columns.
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

int runHistory(const Arguments& arguments) {
  const std::string format = arguments.text("--format");
  const std::string portfolioPath = arguments.operand(0);
  const std::string path = arguments.text("--db");
  std::string problem;
  QuoteDatabase& db = historyDatabase;
  // The quotes must be loaded before the portfolio is read, since the holdings are read against
  // this database.
  if (!loadQuotes(path, db, problem)) return fail(problem);

  std::vector<Holding> holdings;
  std::vector<PortfolioProblem> problems;
  if (!readPortfolio(portfolioPath, db, holdings, problems, problem)) return fail(problem);
  // Problems listed here don't stop the history. Their status is kept and returned after the
  // tables are written.
  const int status = printProblems(problems);
  // Leaving here also protects the lookup of the newest label below, which would use index -1 with
  // no sessions.
  if (db.sessionCount == 0) {
    std::printf("%s: brak sesji\n", path.c_str());
    return status;
  }
  const PortfolioHistory history = portfolioHistory(holdings, db);
  // Checked before any amounts are taken from the history, so totals that did not fit are never
  // shown.
  if (!history.fits)
    return fail(stringFormat("%s: kwoty portfela nie mieszcza sie w zakresie liczb moxdb",
                             portfolioPath.c_str()));
  const Amounts portfolio = portfolioAmounts(history);
  const Amounts wig = wigAmounts(history);

  std::string text;
  // CSV gets no legend or closing note, so the output holds just the header and the rows.
  if (format == "csv") {
    text = csvText(db, holdings, history, portfolio, wig);
  } else {
    text = stringFormat(
        "Portfel %s, baza %s: akcje posiadane dzis (plik nie zna wczesniejszych zmian)\n"
        "wycenione kursem zamkniecia kazdej sesji.\n",
        portfolioPath.c_str(), path.c_str());
    text +=
        "* spolka bez kursu na sesji wyceniona ostatnim wczesniejszym kursem (\"z DATA\"),\n"
        "  przed pierwszym kursem liczona jako 0.\n";
    if (history.start >= 0)
      text += stringFormat(
          "Zmiany i stopy zwrotu licza sie od sesji %s, pierwszej z kursem kazdej spolki.\n",
          sessionText(db, history.start).c_str());
    else
      text += "Nie ma sesji z kursem kazdej spolki portfela: brak zmian i stop zwrotu.\n";
    text += "\n" + sessionsTable(db, holdings, history, portfolio, wig) + "\n" +
            returnsTable(db, history, portfolio, wig).render(false) + "\n" +
            movesTable(db, history, portfolio, wig).render(false);
    // Only the newest session's label decides whether the note is added.
    if (programImportLabel(db.sessionLabels[db.sessionCount - 1])) text += PROGRAM_VALUES_NOTE;
  }
  if (!writeOutput("", text, problem)) return fail(problem);
  return status;
}
