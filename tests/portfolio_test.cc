// The portfolio valuation: how a holding line is cut into code and count, where the list ends,
// the values at the newest and the previous session, and the files it cannot use.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "harness.h"
#include "mox_builder.h"
#include "screens.h"

namespace {

// The tests expect this heading once the portfolio file is open, before any holding is looked up:
// an empty list and an unknown code both print it, while a file that cannot be opened does not.
const std::string HEADER =
    "\n  Spolka      L. akcji       Cena           Wartosc         Zmiana"
    "\n";
const std::string NAME_PROMPT = "\n\nPodaj nazwe pliku z opisem portfela akcji : ";

// One expected row of the valuation, from which row() and report() compute the figures; a share
// not quoted at the previous session has 0 in previous.
struct Holding {
  const char* code;  // as the database holds it, ten characters
  int shares;        // as held, after the 16-bit wrap
  float price;
  float previous;
};

// Three sessions; NEWCO is quoted only in the newest, and DUPL is coded twice.
MoxFile database() {
  // Prices are listed oldest first and end at the newest session. With three sessions stored, a
  // company with three prices starts at session 4 - 3 = 1, and NEWCO with one price at 4 - 1 = 3,
  // so its previous close is missing.
  MoxFile file;
  file.sessions = {{"02-01-1995", 1000}, {"03-01-1995", 1010}, {"04-01-1995", 1020}};
  auto company = [](const char* code, std::vector<float> prices) {
    MoxCompany c;
    c.code = code;
    c.firstSession = static_cast<int16_t>(4 - prices.size());
    c.sessionSpan = static_cast<int16_t>(prices.size());
    for (float price : prices) c.quotes.push_back({price});
    return c;
  };
  file.companies = {company("ALFA", {10.0f, 12.5f, 12.0f}),
                    company("BETA", {2.0f, 2.25f, 2.5f}),
                    company("AB CD-E", {1.0f, 1.0f, 1.5f}),
                    company("LONGCODE12", {3, 3, 3.25f}),
                    company("NEWCO", {7.5f}),
                    company("DUPL", {1, 1, 1}),
                    company("dupl", {4.0f, 4.0f, 4.25f})};
  // Numbers follow the order of the list, from 101 for ALFA to 107 for dupl.
  for (size_t c = 0; c < file.companies.size(); ++c)
    file.companies[c].number = static_cast<int16_t>(101 + c);
  return file;
}

const Holding ALFA_1500{"ALFA      ", 1500, 12.0f, 12.5f};
const Holding BETA_200{"BETA      ", 200, 2.5f, 2.25f};

// Each product is formed in double and then narrowed to float, and the change is the difference of
// the two narrowed values. ALFA_1500 gives 18000.0 now and 18750.0 before, so -750.0 is printed.
// The order of the narrowing matters, as another one could alter the last printed digit of large
// values.
std::string row(const Holding& h) {
  auto now = static_cast<float>(h.shares * static_cast<double>(h.price));
  auto before = static_cast<float>(h.shares * static_cast<double>(h.previous));
  char text[128];
  std::snprintf(text, sizeof text, "\n %s \t%5d \t%10.1f \t%11.1f \t%+11.1f", h.code, h.shares,
                static_cast<double>(h.price), static_cast<double>(now),
                static_cast<double>(now) - static_cast<double>(before));
  return text;
}

std::string totals(double now, double change) {
  char text[160];
  std::snprintf(text, sizeof text,
                "\n\n Aktualna wartosc akcji w portfelu wynosi  %.1f tys."
                "\n Zmiana wartosci od ostatniej sesji wynosi %.1f tys.\n",
                now, change);
  return text;
}

// The sums are kept in float and rounded after each holding, and the total change is the
// difference of the two sums, not the sum of the changes in the rows. Summing in double could give
// other digits for a long or valuable list.
std::string report(const std::vector<Holding>& holdings) {
  std::string text = HEADER;
  float now = 0, before = 0;
  for (const Holding& h : holdings) {
    text += row(h);
    now = static_cast<float>(now + static_cast<float>(h.shares * static_cast<double>(h.price)));
    before =
        static_cast<float>(before + static_cast<float>(h.shares * static_cast<double>(h.previous)));
  }
  return text + totals(now, static_cast<double>(now) - static_cast<double>(before));
}

// Runs menu choice 5 with the text as the default portfolio file, so no name is asked for.
RunResult valueFile(const std::string& portfolio, const MoxFile& file = database()) {
  return runMerkasto({{"MOX.DAT", file.bytes()}, {"MERKASTO.PFL", portfolio}}, "5");
}

TEST(Portfolio, TheWholeReportOfAPortfolio) {
  const std::string bytes = database().bytes();
  const std::string portfolio = "ALFA 1500\r\nbeta 200\r\nNEWCO 10\r\n";
  RunResult run = runMerkasto({{"MOX.DAT", bytes}, {"MERKASTO.PFL", portfolio}}, "5");
  // The figures are written out here instead of coming from report(), so a mistake in that helper
  // cannot hide. The total is 18000 + 500 + 75 = 18575, against 18750 + 450 + 0 = 19200 before,
  // hence -625. NEWCO's whole value counts as its change.
  EXPECT_EQ(run.output, crlf(menuScreen('5') + HEADER +
                             "\n ALFA       \t 1500 \t      12.0 \t    18000.0 \t     -750.0"
                             "\n BETA       \t  200 \t       2.5 \t      500.0 \t      +50.0"
                             "\n NEWCO      \t   10 \t       7.5 \t       75.0 \t      +75.0"
                             "\n\n Aktualna wartosc akcji w portfelu wynosi  18575.0 tys."
                             "\n Zmiana wartosci od ostatniej sesji wynosi -625.0 tys.\n"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.files, (FileMap{{"MOX.DAT", bytes}, {"MERKASTO.PFL", portfolio}}));
}

TEST(Portfolio, HoldingLinesAreCutIntoCodeAndCount) {
  struct Case {
    const char* line;
    Holding holding;
  };
  // The code ends at ten characters or at a blank, tab or colon, letter case is ignored, and an
  // underscore stands for a blank. The count is the first run of digits after it, at most ten of
  // them, wrapped to 16 bits: 40000 - 65536 = -25536. In LONGCODE12-3 7 the code is full before
  // the dash, so the count is 3, not 7. Of the two companies coded alike, the later one is valued.
  const Case cases[] = {
      {"ALFA 1500", ALFA_1500},
      {"alfa 1500", ALFA_1500},
      {"ALFA: 25 szt.", {"ALFA      ", 25, 12.0f, 12.5f}},
      {"ALFA\t\t32767", {"ALFA      ", 32767, 12.0f, 12.5f}},
      {"ALFA 40000", {"ALFA      ", -25536, 12.0f, 12.5f}},
      {"ALFA 12345678901234", {"ALFA      ", 722, 12.0f, 12.5f}},  // 1234567890 mod 65536
      {"ALFA", {"ALFA      ", 0, 12.0f, 12.5f}},
      {"ALFA sztuk", {"ALFA      ", 0, 12.0f, 12.5f}},
      {"AB_CD-E 20", {"AB CD-E   ", 20, 1.5f, 1.0f}},
      {"LONGCODE12XYZ 7", {"LONGCODE12", 7, 3.25f, 3.0f}},
      {"LONGCODE12-3 7", {"LONGCODE12", 3, 3.25f, 3.0f}},
      {"LONGCODE12_3 7", {"LONGCODE12", 3, 3.25f, 3.0f}},
      {"DUPL 10", {"dupl      ", 10, 4.25f, 4.0f}},
      {"NEWCO 10", {"NEWCO     ", 10, 7.5f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The last line of a file may lack its line end, and the result must be the same for all three
    // endings.
    for (const char* end : {"\n", "\r\n", ""}) {
      RunResult run = valueFile(std::string(c.line) + end);
      EXPECT_EQ(run.output, crlf(menuScreen('5') + report({c.holding})));
      EXPECT_EQ(run.status, 0);
    }
  }
}

TEST(Portfolio, TheListEndsAtALineThatDoesNotStartWithALetter) {
  for (const char* ender : {"\n", "\r\n", "1500 ALFA\n", " BETA 200\n", "_ALFA 1\n", "-ALFA 1\n"}) {
    SCOPED_TRACE(ender);
    // ZETA is not in the database, so reading on past the ender would end the run with status 1
    // and a message instead of the totals.
    RunResult run = valueFile(std::string("ALFA 1500\n") + ender + "BETA 200\nZETA 1\n");
    EXPECT_EQ(run.output, crlf(menuScreen('5') + report({ALFA_1500})));
    EXPECT_EQ(run.status, 0);
  }
}

TEST(Portfolio, ALongLineIsReadInPiecesOfSeventyNine) {
  // Nine characters and 70 blanks fill one piece of 79, so BETA starts the next piece and counts
  // as a holding of its own.
  const std::string first = "ALFA 1500" + std::string(79 - 9, ' ');
  RunResult run = valueFile(first + "BETA 200\n");
  EXPECT_EQ(run.output, crlf(menuScreen('5') + report({ALFA_1500, BETA_200})));

  // Now the second piece starts with a blank, which ends the list, and the proper BETA line after
  // it is not reached.
  run = valueFile(first + " BETA 200\nBETA 200\n");
  EXPECT_EQ(run.output, crlf(menuScreen('5') + report({ALFA_1500})));

  // A CR before the LF takes no place in the piece, so 78 characters and CR LF are one piece.
  for (const char* end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end == std::string("\n") ? "LF" : "CR LF");
    // If the CR took a place, the LF would be left over as a piece of its own and end the list
    // before BETA.
    run = valueFile(first.substr(0, 78) + end + "BETA 200" + end);
    EXPECT_EQ(run.output, crlf(menuScreen('5') + report({ALFA_1500, BETA_200})));
  }
}

TEST(Portfolio, ALineWithoutDigitsTakesNoneFromAnEarlierLongerLine) {
  // The count is the first number, 1500, not 9999. BETA has no digits, so it must be 0 even though
  // the longer line before it had 1500 just beyond where BETA ends.
  RunResult run = valueFile("ALFA 1500 kupione po 9999 zl\nBETA\nbeta akcje\n");
  EXPECT_EQ(
      run.output,
      crlf(menuScreen('5') +
           report({ALFA_1500, {"BETA      ", 0, 2.5f, 2.25f}, {"BETA      ", 0, 2.5f, 2.25f}})));
}

TEST(Portfolio, AnyNumberOfHoldingsIsValued) {
  std::string portfolio;
  std::vector<Holding> holdings;
  // Twenty holdings of each share, repeats kept as separate rows: 20 * 18000 + 20 * 500 = 370000
  // in total.
  for (int i = 0; i < 40; ++i) {
    portfolio += i % 2 ? "BETA 200\n" : "ALFA 1500\n";
    holdings.push_back(i % 2 ? BETA_200 : ALFA_1500);
  }
  RunResult run = valueFile(portfolio);
  EXPECT_EQ(run.output, crlf(menuScreen('5') + report(holdings)));
  EXPECT_EQ(run.status, 0);
}

TEST(Portfolio, AnUnknownCodeEndsTheRunBelowTheLinesPrinted) {
  const std::string bytes = database().bytes();
  for (const char* line : {"ZETA 5", "ALFA1500", "AB CD-E 5"}) {
    SCOPED_TRACE(line);
    RunResult run = valueFile(std::string("ALFA 1500\n") + line + "\nBETA 200\n");
    char code[11];
    // The message shows the code up to the first blank, padded to ten characters: AB CD-E 5 is
    // looked up as AB, since a blank inside a code must be written as an underscore. ALFA1500
    // stays whole, digits included.
    std::snprintf(code, sizeof code, "%-10.*s", static_cast<int>(std::strcspn(line, " ")), line);
    EXPECT_EQ(run.output, crlf(menuScreen('5') + HEADER + row(ALFA_1500) + "\nSpolka " + code +
                               " nie znajduje sie w bazie"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.files.at("MOX.DAT"), bytes);
    // A failed valuation must not leave a new database file behind either.
    EXPECT_EQ(run.files.count("MOX.NEW"), 0u);
  }
}

TEST(Portfolio, AnEmptyListPrintsTheHeaderAndZeroTotals) {
  for (const char* portfolio : {"", "\n", "5 ALFA\nALFA 1500\n"}) {
    SCOPED_TRACE(portfolio);
    RunResult run = valueFile(portfolio);
    EXPECT_EQ(run.output, crlf(menuScreen('5') + HEADER + totals(0, 0)));
    EXPECT_EQ(run.status, 0);
  }
}

TEST(Portfolio, FewerThanTwoStoredSessionsReadMissingRowsAsZero) {
  // With one session its close is the newest price and the previous one reads as 0, so the total
  // change equals the total value, 15000 + 400 = 15400.
  MoxFile one = database();
  one.sessions.resize(1);
  for (MoxCompany& company : one.companies) {
    company.quotes.resize(1);
    company.firstSession = 1;
    company.sessionSpan = 1;
  }
  RunResult run = valueFile("ALFA 1500\nBETA 200\n", one);
  EXPECT_EQ(run.output, crlf(menuScreen('5') + report({{"ALFA      ", 1500, 10.0f, 0.0f},
                                                       {"BETA      ", 200, 2.0f, 0.0f}})));
  EXPECT_EQ(run.status, 0);

  // With no sessions both prices read as 0, yet the codes are still found and the rows printed,
  // with a signed +0.0 as change.
  MoxFile none = database();
  none.sessions.clear();
  for (MoxCompany& company : none.companies) {
    company.firstSession = 1;
    company.sessionSpan = 0;
  }
  run = valueFile("ALFA 1500\nBETA 200\n", none);
  EXPECT_EQ(run.output, crlf(menuScreen('5') + HEADER +
                             "\n ALFA       \t 1500 \t       0.0 \t        0.0 \t       +0.0"
                             "\n BETA       \t  200 \t       0.0 \t        0.0 \t       +0.0" +
                             totals(0, 0)));
  EXPECT_EQ(run.status, 0);
}

TEST(Portfolio, WithoutTheDefaultFileTheNameIsAsked) {
  const std::string bytes = database().bytes();
  // The name is taken from the same input, after the menu choice.
  RunResult run = runMerkasto({{"MOX.DAT", bytes}, {"moj.pfl", "BETA 200\n"}}, "5 moj.pfl\n");
  EXPECT_EQ(run.output, crlf(menuScreen('5') + NAME_PROMPT + report({BETA_200})));
  EXPECT_EQ(run.status, 0);

  // One name has no file and the other is a directory; both get the same message and status 1,
  // with no heading printed.
  for (const char* name : {"brak.pfl", "."}) {
    SCOPED_TRACE(name);
    run = runMerkasto({{"MOX.DAT", bytes}}, std::string("5 ") + name + "\n");
    EXPECT_EQ(run.output, crlf(menuScreen('5') + NAME_PROMPT + "\a\n\n Nie moge otworzyc pliku " +
                               name + " \n"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.files, (FileMap{{"MOX.DAT", bytes}}));
  }
}

}  // namespace
