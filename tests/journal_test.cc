// The journal's rules on small cases worked out by hand: how the file is read (its forms and
// every refusal with its position), the FIFO lots and the year's gains, and the returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/journal/gains.h"
#include "tools/moxdb/journal/holdings_value.h"
#include "tools/moxdb/journal/journal_history.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/journal/returns.h"

namespace {

const char* const HEADER = "Data,Rodzaj,Kod,Liczba,Cena,Prowizja,Kwota,Uwagi\n";

std::vector<JournalEntry> parsed(const std::string& text) {
  std::vector<JournalEntry> entries;
  std::string problem;
  EXPECT_TRUE(parseJournal(text, "j.csv", entries, problem)) << problem;
  return entries;
}

// An entry as text, so that a table can say what each line must become.
std::string described(const JournalEntry& e) {
  const char* kinds[] = {"kupno", "sprzedaz", "dywidenda", "podzial"};
  return stringFormat("%s %s [%s] %llu %s %s %s %ld/%ld @%d", isoText(e.date).c_str(),
                      kinds[static_cast<int>(e.kind)], e.code.data(),
                      static_cast<unsigned long long>(e.count), decimalText(e.price, false).c_str(),
                      moneyText(e.fee).c_str(), moneyText(e.amount).c_str(), e.ratio.newShares,
                      e.ratio.oldShares, e.line);
}

std::vector<std::string> describedAll(const std::string& text) {
  std::vector<std::string> all;
  for (const JournalEntry& e : parsed(text)) all.push_back(described(e));
  return all;
}

TEST(JournalFile, EveryFormASpreadsheetOrAnEditorWrites) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"comma and point, LF, blank and # lines, empty fee",
       std::string("# moje transakcje\n\n") + HEADER +
           "2026-01-05,kupno,ALFA,3,33.5,1.20,,pierwsze\n\n# 2026-01-06 kupno ALFA 1 po 1\n"
           "2026-01-07,dywidenda,ALFA,,,,4.5,\n",
       {"2026-01-05 kupno [ALFA      ] 3 33.50 1.20 0.00 1/1 @4",
        "2026-01-07 dywidenda [ALFA      ] 0 0.00 0.00 4.50 1/1 @7"}},
      {"columns in another order, any case, Polish letters, DD.MM.RRRR, quoted remarks",
       "\xEF\xBB\xBFUWAGI,kod,Liczba,DATA,Rodzaj,cena,PROWIZJA,kwota\r\n"
       "\"po 3, zysk \"\"szybki\"\"\",ab_cd,2,07.01.2026,SPRZEDA\xC5\xBB,10.1234,0,\r\n"
       "x,AB_CD,5,05.01.2026,Kupno,10,,\r\n",
       {"2026-01-05 kupno [AB CD     ] 5 10.00 0.00 0.00 1/1 @3",
        "2026-01-07 sprzedaz [ab cd     ] 2 10.1234 0.00 0.00 1/1 @2"}},
      {"semicolons with decimal commas, CP1250, CR LF; newest first, so read from the end",
       "Data;Rodzaj;Kod;Liczba;Cena;Prowizja;Kwota;Uwagi\r\n"
       "2026-02-01;podzia\xB3;ALFA;3/2;;;;zak\xB3"
       "ad\r\n"
       "2026-02-01;sprzeda\xBF;ALFA;1;41,5;0,99;;\r\n"
       "2026-01-31;kupno;ALFA;2;40.25;5;;\r\n",
       {"2026-01-31 kupno [ALFA      ] 2 40.25 5.00 0.00 1/1 @4",
        "2026-02-01 sprzedaz [ALFA      ] 1 41.50 0.99 0.00 1/1 @3",
        "2026-02-01 podzial [ALFA      ] 0 0.00 0.00 0.00 3/2 @2"}},
      {"oldest first, lines of one date in file order; times; a Kwota that agrees; any code",
       std::string(HEADER) + "2026-02-01 10:15,kupno,11B,2,40.25,5,85.50,\n" +
           "2026-02-01,dywidenda,06N,100,0.35,,,\n" + "2026-02-01,dywidenda,06N,3,0.3333,,1.00,\n" +
           "02.02.2026 09:00:30,sprzedaz,11B,1,41.5,0.99,40.51,\n" +
           "2026-02-02,podzial,3RG,3/2,,,,\n",
       {"2026-02-01 dywidenda [06N       ] 0 0.00 0.00 35.00 1/1 @3",
        "2026-02-01 dywidenda [06N       ] 0 0.00 0.00 1.00 1/1 @4",
        "2026-02-01 kupno [11B       ] 2 40.25 5.00 0.00 1/1 @2",
        "2026-02-02 podzial [3RG       ] 0 0.00 0.00 0.00 3/2 @6",
        "2026-02-02 sprzedaz [11B       ] 1 41.50 0.99 0.00 1/1 @5"}},
      {"UTF-8 with one stray byte in a remark: the rest read as written",
       std::string(HEADER) +
           "2026-01-05,kupno,ALFA,3,10,,,zak\xB3"
           "ad\n" +
           "2026-01-06,sprzeda\xC5\xBC,ALFA,1,12,,,\n",
       {"2026-01-05 kupno [ALFA      ] 3 10.00 0.00 0.00 1/1 @2",
        "2026-01-06 sprzedaz [ALFA      ] 1 12.00 0.00 0.00 1/1 @3"}},
      {"only the columns a line needs",
       "Kod,Data,Rodzaj,Liczba\nALFA,2026-01-05,podzial,1/10\n",
       {"2026-01-05 podzial [ALFA      ] 0 0.00 0.00 0.00 1/10 @2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describedAll(c.text), c.entries);
  }
}

TEST(JournalFile, EveryBadLineIsRefusedWithItsLineColumnAndWhatIsWrong) {
  struct Case {
    std::string text;  // after the header, unless it starts with one
    const char* message;
  };
  const Case cases[] = {
      {"2026-01-05,kupic,ALFA,1,10,,,", "j.csv:2:12: nieznany rodzaj \"kupic\""},
      {",kupno,ALFA,1,10,,,", "j.csv:2:1: brak pola: Data"},
      {"2026-02-30,kupno,ALFA,1,10,,,",
       "j.csv:2:1: zle pole Data \"2026-02-30\": nie ma takiego dnia"},
      {"31.02.1997,kupno,ALFA,1,10,,,",
       "j.csv:2:1: zle pole Data \"31.02.1997\": nie ma takiego dnia"},
      {"2026-01-05 24:00,kupno,ALFA,1,10,,,",
       "j.csv:2:1: zle pole Data \"2026-01-05 24:00\": zla godzina"},
      {"2026-01-05 9:30,kupno,ALFA,1,10,,,",
       "j.csv:2:1: zle pole Data \"2026-01-05 9:30\": zla godzina"},
      {"2026-01-05T09:30,kupno,ALFA,1,10,,,", "j.csv:2:1: zle pole Data (RRRR-MM-DD"},
      // A spreadsheet's error value in any field but the remarks; not a comment either.
      {"#ARG!,kupno,ALFA,1,10,,,", "j.csv:2:1: blad arkusza \"#ARG!\" zamiast wartosci"},
      {"2026-01-05,kupno,ALFA,1,#DZIEL/0!,,,", "j.csv:2:25: blad arkusza \"#DZIEL/0!\""},
      {"2026-01-05,dywidenda,ALFA,,,,#N/D,", "j.csv:2:30: blad arkusza \"#N/D\""},
      {"2026-01-05,kupno,#REF!,1,10,,,", "j.csv:2:18: blad arkusza \"#REF!\""},
      // A Kwota on a trade is its cash: count x price + fee on a buy, - fee on a sale.
      {"2026-01-05,kupno,ALFA,2,10,1,22,",
       "j.csv:2:30: Kwota 22.00 zl rozna od Liczba x Cena + Prowizja = 21.00 zl"},
      {"2026-01-05,sprzedaz,ALFA,2,10,1,21,",
       "j.csv:2:33: Kwota 21.00 zl rozna od Liczba x Cena - Prowizja = 19.00 zl"},
      // A decimal comma in a file of commas that pushes the fee into Kwota.
      {"1997-01-07,kupno,ELWAT,50,319.50,39,94,",
       "j.csv:2:37: Kwota 94.00 zl rozna od Liczba x Cena + Prowizja = 16014.00 zl"},
      {"2026-01-05,dywidenda,ALFA,100,0.35,,35.01,",
       "j.csv:2:37: Kwota 35.01 zl rozna od Liczba x Cena = 35.00 zl"},
      {"2026-01-05,dywidenda,ALFA,,0.35,,,", "j.csv:2:27: brak pola: Liczba"},
      {"2026-01-05,dywidenda,ALFA,,,1,4.5,",
       "j.csv:2:29: pole Prowizja nie dotyczy rodzaju dywidenda"},
      {"2026-01-05,podzial,ALFA,2,10,,,", "j.csv:2:27: pole Cena nie dotyczy rodzaju podzial"},
      {"05/01/2026,kupno,ALFA,1,10,,,", "j.csv:2:1: zle pole Data"},
      {"2026-01-05,,ALFA,1,10,,,", "j.csv:2:12: brak pola: Rodzaj"},
      {"2026-01-05,kupno,A B,1,10,,,", "j.csv:2:18: zly kod \"A B\""},
      {"2026-01-05,kupno,A\x01,1,10,,,", "j.csv:2:18: zly kod \"A?\""},
      {"2026-01-05,kupno,ABCDEFGHIJK,1,10,,,", "j.csv:2:18: zly kod"},
      {"2026-01-05,kupno,ALFA,0,10,,,", "j.csv:2:23: liczba akcji musi byc dodatnia"},
      {"2026-01-05,kupno,ALFA,-2,10,,,", "j.csv:2:23: zle pole Liczba"},
      {"2026-01-05,kupno,ALFA,1.5,10,,,", "j.csv:2:23: zle pole Liczba"},
      {"2026-01-05,kupno,ALFA,2,,,,", "j.csv:2:25: brak pola: Cena"},
      {"2026-01-05,kupno,ALFA,2,0,,,", "j.csv:2:25: cena musi byc dodatnia"},
      {"2026-01-05,kupno,ALFA,2,10.12345,,,", "j.csv:2:25: zle pole Cena"},
      {"2026-01-05,kupno,ALFA,2,\"10,5\",,,", "j.csv:2:25: zle pole Cena"},
      {"2026-01-05,kupno,ALFA,2,10,1.005,,", "j.csv:2:28: zle pole Prowizja"},
      {"2026-01-05,kupno,ALFA,2,10,1,5,,", "j.csv:2:33: pole poza naglowkiem"},
      // A price written 10,5 in a file of commas: the likely cause named.
      {"2026-01-05,kupno,ALFA,2,10,5,,,",
       "j.csv:2:32: pole poza naglowkiem (czy to przecinek dziesietny w pliku rozdzielanym "
       "przecinkami? rozdziel pola znakiem ; albo pisz kropke)"},
      {"2026-01-05,dywidenda,ALFA,,,,,", "j.csv:2:30: brak pola: Kwota"},
      {"2026-01-05,dywidenda,ALFA,,,,0,", "j.csv:2:30: kwota dywidendy musi byc dodatnia"},
      {"2026-01-05,podzial,ALFA,0,,,,", "j.csv:2:25: zle pole Liczba"},
      {"2026-01-05,podzial,ALFA,2/2,,,,", "j.csv:2:25: podzial w stosunku 1 nic nie zmienia"},
      {"2026-01-05,kupno,ALFA,1000000000000,1000,,,",
       "j.csv:2:37: kwota transakcji nie miesci sie w zakresie"},
      {"2026-01-05,kupno,ALFA,2,10,,,\"otwarty", "j.csv:2:30: niezamkniety cudzyslow"},
      // The lots' own refusals, in date order: the sale comes first though written last.
      {"2026-01-06,kupno,ALFA,2,10,,,\n2026-01-05,sprzedaz,ALFA,1,10,,,",
       "j.csv:3:26: sprzedaz 1 akcji ALFA, a w dniu 2026-01-05 jest ich 0"},
      {"2026-01-05,kupno,ALFA,2,10,,,\n2026-01-06,sprzedaz,alfa,3,10,,,",
       "j.csv:3:26: sprzedaz 3 akcji alfa, a w dniu 2026-01-06 jest ich 2"},
      {"2026-01-05,kupno,ALFA,3,10,,,\n2026-01-06,podzial,ALFA,1/2,,,,",
       "j.csv:3:25: podzial 1/2 zostawilby ulamek akcji z 3 akcji kupionych 2026-01-05"},
      // A UTF-8 file (its remark says so) whose kind has a CP1250 letter: the byte is named.
      {"2026-01-05,kupno,ALFA,1,10,,,zak\xC5\x82"
       "ad\n2026-01-06,sprzeda\xBF,ALFA,1,10,,,",
       "j.csv:3:19: bajt spoza UTF-8 (plik jest w UTF-8)"},
      {"Data,Rodzaj,Kod,Ilosc\n", "j.csv:1:17: nieznana kolumna \"Ilosc\""},
      {"Data,Rodzaj,Liczba\n", "j.csv:1:1: naglowek bez kolumny kod"},
      {"Data,Rodzaj,Kod,kod\n", "j.csv:1:17: kolumna kod drugi raz"},
      {"#Data,Rodzaj\n\n", "j.csv: brak naglowka"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const bool ownHeader = c.text.rfind("Data", 0) == 0 || c.text.rfind("#Data", 0) == 0;
    const std::string text = ownHeader ? c.text : HEADER + c.text + "\n";
    std::vector<JournalEntry> entries;
    std::string problem;
    Ledger ledger;
    const bool good = parseJournal(text, "j.csv", entries, problem) &&
                      applyAll(entries, "j.csv", ledger, problem);
    EXPECT_FALSE(good);
    EXPECT_EQ(problem.rfind(c.message, 0), 0u) << problem;
  }
}

// The journal replayed whole, each sale as "count proceeds cost fee gain".
struct Replayed {
  std::vector<std::string> sales;
  Ledger ledger;
};
Replayed replayed(const std::string& lines) {
  static std::vector<JournalEntry> entries;  // the sales point into them
  entries = parsed(HEADER + lines);
  Replayed result;
  std::string problem;
  EXPECT_TRUE(applyAll(entries, "j.csv", result.ledger, problem)) << problem;
  for (const Sale& s : result.ledger.sales)
    result.sales.push_back(
        stringFormat("%llu %s %s %s %s", static_cast<unsigned long long>(s.entry->count),
                     moneyText(s.proceeds).c_str(), moneyText(s.cost).c_str(),
                     moneyText(s.entry->fee).c_str(), signedMoneyText(s.gain).c_str()));
  return result;
}

// A day's buy and its sale, and a day of two buys and a sale, as an editor writes them (oldest
// first), as a broker lists them (newest first), and shuffled with their times. FIFO by hand:
// 10 x 11.00 = 110.00 against 10 x 10.00 + 1.00 = 101.00, less a 1.00 fee: +8.00; then
// 6 x 22.00 = 132.00 against 5 x 20.00 + 1 x 21.00 = 121.00, less 2.00: +9.00.
TEST(JournalOrder, TheSameHistoryInAnyOrderGivesTheSameFigures) {
  const std::vector<std::string> sales = {"10 110.00 101.00 1.00 +8.00",
                                          "6 132.00 121.00 2.00 +9.00"};
  const char* const histories[] = {
      "2024-03-01,kupno,ALFA,10,10,1,,\n2024-03-01,sprzedaz,ALFA,10,11,1,,\n"
      "2024-03-04,kupno,ALFA,5,20,,,\n2024-03-04,kupno,ALFA,5,21,,,\n"
      "2024-03-04,sprzedaz,ALFA,6,22,2,,\n",
      "04.03.2024,sprzedaz,ALFA,6,22,2,,\n04.03.2024,kupno,ALFA,5,21,,,\n"
      "04.03.2024,kupno,ALFA,5,20,,,\n01.03.2024,sprzedaz,ALFA,10,11,1,,\n"
      "01.03.2024,kupno,ALFA,10,10,1,,\n",
      "2024-03-04 10:00:30,kupno,ALFA,5,21,,,\n2024-03-01 15:30,sprzedaz,ALFA,10,11,1,,\n"
      "2024-03-04 16:00,sprzedaz,ALFA,6,22,2,,\n2024-03-01 09:00,kupno,ALFA,10,10,1,,\n"
      "2024-03-04 10:00,kupno,ALFA,5,20,,,\n",
  };
  for (const char* history : histories) {
    SCOPED_TRACE(history);
    const Replayed result = replayed(history);
    EXPECT_EQ(result.sales, sales);
    ASSERT_EQ(result.ledger.positions.size(), 1u);
    EXPECT_EQ(result.ledger.positions[0].count(), 4u);
  }
}

TEST(JournalLots, SalesTakeTheOldestLotsFirstAndUseEachLotsCostUpExactly) {
  struct Case {
    const char* name;
    const char* lines;
    std::vector<std::string> sales;
    uint64_t left;    // shares still held
    Grosze leftCost;  // and their cost
  };
  const Case cases[] = {
      // 3 x 33 + 1 = 100.00: one share takes 33.33, the next 33.33, the last what is left.
      {"one share at a time from a lot of three",
       "2026-01-05,kupno,ALFA,3,33,1,,\n2026-02-01,sprzedaz,ALFA,1,40,1,,\n"
       "2026-02-02,sprzedaz,ALFA,1,40,,,\n2026-02-03,sprzedaz,ALFA,1,40,,,\n",
       {"1 40.00 33.33 1.00 +5.67", "1 40.00 33.33 0.00 +6.67", "1 40.00 33.34 0.00 +6.66"},
       0,
       0},
      // 2 x 10 + 1 = 21.00 and 3 x 12 + 1 = 37.00: four shares take the first lot and 2/3 of
      // the second, 24.67 (24.666...), leaving it 12.33.
      {"a sale across two lots with fees",
       "2026-01-05,kupno,ALFA,2,10,1,,\n2026-01-06,kupno,ALFA,3,12,1,,\n"
       "2026-02-01,sprzedaz,ALFA,4,15,2,,\n",
       {"4 60.00 45.67 2.00 +12.33"},
       1,
       1233},
      // 10 x 50 + 5 = 505.00 becomes 15 shares; 6 of them take 505 x 6 / 15 = 202.00.
      {"a split between the buy and the sale",
       "2026-01-05,kupno,ALFA,10,50,5,,\n2026-01-20,podzial,ALFA,3/2,,,,\n"
       "2026-02-01,sprzedaz,ALFA,6,40,2,,\n",
       {"6 240.00 202.00 2.00 +36.00"},
       9,
       30300},
      // Written after the split on its day, the sale counts new shares: 3 of 8 take 15.00.
      {"a sale on the split's day, after it",
       "2026-01-05,kupno,ALFA,4,10,,,\n2026-03-02,podzial,ALFA,2,,,,\n"
       "2026-03-02,sprzedaz,ALFA,3,6,,,\n",
       {"3 18.00 15.00 0.00 +3.00"},
       5,
       2500},
      // Written before it, old ones: 3 of 4 take 30.00, and the last share becomes two.
      {"a sale on the split's day, before it",
       "2026-01-05,kupno,ALFA,4,10,,,\n2026-03-02,sprzedaz,ALFA,3,12,,,\n"
       "2026-03-02,podzial,ALFA,2,,,,\n",
       {"3 36.00 30.00 0.00 +6.00"},
       2,
       1000},
      {"a reverse split that divides every lot",
       "2026-01-05,kupno,ALFA,20,1,,,\n2026-01-06,kupno,ALFA,30,1.1,,,\n"
       "2026-02-01,podzial,ALFA,1/10,,,,\n2026-02-02,sprzedaz,ALFA,3,12,,,\n",
       {"3 36.00 31.00 0.00 +5.00"},
       2,
       2200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Replayed r = replayed(c.lines);
    EXPECT_EQ(r.sales, c.sales);
    ASSERT_EQ(r.ledger.positions.size(), 1u);
    EXPECT_EQ(r.ledger.positions[0].count(), c.left);
    EXPECT_EQ(r.ledger.positions[0].cost(), c.leftCost);
  }
}

TEST(JournalGains, TheYearsAmountsForTheTaxReturn) {
  struct Case {
    const char* name;
    const char* lines;
    int year;
    Grosze proceeds, costs, income, taxBase, tax;
  };
  const Case cases[] = {
      // Sales settled in 2025 stay out of 2026; costs are the costs taken and the sale fees.
      {"13.50 is 14 zl (50 gr up), and 19% of it, 2.66, is 3 zl",
       "2025-06-01,kupno,ALFA,10,10,1,,\n2025-12-15,sprzedaz,ALFA,5,20,1,,\n"
       "2026-01-05,sprzedaz,ALFA,5,13,1,,\n",
       2026, 6500, 5150, 1350, 1400, 300},
      {"the same journal's earlier year: 48.50 is 49 zl, 9.31 tax is 9",
       "2025-06-01,kupno,ALFA,10,10,1,,\n2025-12-15,sprzedaz,ALFA,5,20,1,,\n", 2025, 10000, 5150,
       4850, 4900, 900},
      {"a loss year: no base, no tax",
       "2026-01-05,kupno,ALFA,10,20,1,,\n2026-02-01,sprzedaz,ALFA,10,15,1,,\n", 2026, 15000, 20200,
       -5200, 0, 0},
      {"a dividend is no sale",
       "2026-01-05,kupno,ALFA,10,20,,,\n2026-02-01,dywidenda,ALFA,,,,30,\n", 2026, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Replayed r = replayed(c.lines);
    const YearGains gains = yearGains(r.ledger.sales, c.year);
    EXPECT_EQ(gains.proceeds, c.proceeds);
    EXPECT_EQ(gains.costs, c.costs);
    EXPECT_EQ(gains.income, c.income);
    EXPECT_EQ(gains.taxBase, c.taxBase);
    EXPECT_EQ(gains.tax, c.tax);
  }
}

// Three sessions half a year apart; BETA is suspended at the middle one and GAMMA is never
// quoted.
const char* const RETURNS_DATABASE = R"(
company 101 code ALFA name Alfa
company 102 code BETA name Beta
company 103 code GAMMA name Gamma first 4 span 0
session 1 label "2025-01-02" wig 1000
quote ALFA 10 - 0 1
quote BETA 20 - 0 1
session 2 label "2025-07-02" wig 1100
quote ALFA 11 - 0 1
quote BETA 0 - 0 0
session 3 label "2026-01-02" wig 1210
quote ALFA 12 - 0 1
quote BETA 22 - 0 1
)";

TEST(JournalReturns, TimeAndMoneyWeightedBesideWigOverEachPeriod) {
  load(builtDatabase(RETURNS_DATABASE));
  struct Case {
    const char* name;
    const char* lines;
    std::vector<std::string> periods;  // "name start twr irr wig"
  };
  const Case cases[] = {
      // Window from 2025-01-02 (the buy of that day held): 1000; then BETA bought for 210 and
      // valued at its last close 20: 1300 on 1210; then 820 held, 600 sold, 5 received: 1425
      // on 1300. TWR 1.07438 x 1.09615 - 1; IRR solves -1000 - 210/(1+x)^(181/365)
      // + 1425/(1+x) = 0. The journal starts before the window: no period of its own. The
      // year from 2025-07-02: 1425 on 1300, and IRR (1425/1300)^(365/184) - 1.
      {"holdings from the window's start, a suspension, a sale and a dividend",
       "2025-01-02,kupno,ALFA,100,10,,,\n2025-07-02,kupno,BETA,10,21,,,\n"
       "2026-01-02,sprzedaz,ALFA,50,12,,,\n2026-01-02,dywidenda,ALFA,,,,5,\n",
       {"window 2025-01-02 +17.77 +19.52 +21.00", "year 2025-07-02 +9.62 +19.98 +10.00"}},
      // Nothing held at the window's start; 210 buys 200 of value, then 220: TWR 200/210 x 1.1.
      // The journal's period starts at the last session before its first line.
      {"a journal that starts inside the window",
       "2025-07-02,kupno,BETA,10,21,,,\n",
       {"window 2025-01-02 +4.76 +9.67 +21.00", "journal 2025-01-02 +4.76 +9.67 +21.00",
        "year 2025-07-02 +10.00 +20.81 +10.00"}},
      // Stored prices are adjusted for the split, so the 10 shares held before it count as 20:
      // 200.00, 220.00, 240.00, a TWR of 20 % (not 120 % from 10 x 10.00).
      {"a split after the window's start",
       "2025-01-02,kupno,ALFA,10,20,,,\n2025-07-02,podzial,ALFA,2,,,,\n",
       {"window 2025-01-02 +20.00 +20.00 +21.00", "year 2025-07-02 +9.09 +18.84 +10.00"}},
      // 3 held before a reverse split are 1.5 in today's units: 15.00; then 1 sold for 22.00
      // leaves 1 worth 11.00: 33 on 15; then 12.00: TWR 2.2 x 12/11 - 1 = 140 %.
      {"a reverse split after a sale, a fraction of a share in today's units",
       "2025-01-02,kupno,ALFA,3,20,,,\n2025-07-02,sprzedaz,ALFA,1,22,,,\n"
       "2026-01-02,podzial,ALFA,1/2,,,,\n",
       {"window 2025-01-02 +140.00 +259.59 +21.00", "year 2025-07-02 +9.09 +18.84 +10.00"}},
      // Never quoted, GAMMA is outside every total and so is its buy: nothing is held that
      // counts, and no flow either.
      {"a holding never quoted",
       "2025-07-02,kupno,GAMMA,10,21,,,\n",
       {"window 2025-01-02 +0.00 - +21.00", "journal 2025-01-02 +0.00 - +21.00",
        "year 2025-07-02 +0.00 - +10.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<JournalEntry> entries = parsed(HEADER + std::string(c.lines));
    std::vector<std::string> periods;
    for (const PeriodReturns& p : journalReturns(loaded, entries)) {
      EXPECT_TRUE(p.fits);
      EXPECT_EQ(isoText(p.end.date), "2026-01-02");
      periods.push_back(stringFormat("%s %s %s %s %s", p.name, isoText(p.start.date).c_str(),
                                     returnText(p.timeWeighted, true).c_str(),
                                     returnText(p.moneyWeighted, true).c_str(),
                                     returnText(p.wig, true).c_str()));
    }
    EXPECT_EQ(periods, c.periods);
  }
}

// A period walks from its own start, as the window of the database from that session on does,
// also where the session before it bears a later date (a label typed by hand): the year from
// 2025-07-02 has not seen the buy of 2025-08-01, though the session of 2025-12-01 before it has.
TEST(JournalReturns, APeriodIsTheWindowOfTheDatabaseFromItsStart) {
  const std::pair<const char*, int> sessions[] = {
      {"2025-01-02", 10}, {"2025-12-01", 13}, {"2025-07-02", 11}, {"2026-01-02", 14}};
  static QuoteDatabase whole, fromYear;  // too large for a stack
  for (const auto& [first, db] : {std::pair<size_t, QuoteDatabase*>{0, &whole}, {2, &fromYear}}) {
    std::string text = "company 101 code ALFA name Alfa\n";
    for (size_t i = first; i < std::size(sessions); ++i)
      text += stringFormat("session %zu label \"%s\" wig %zu\nquote ALFA %d - 0 1\n", i - first + 1,
                           sessions[i].first, 1000 + 50 * i, sessions[i].second);
    load(builtDatabase(text));
    *db = loaded;
  }
  const char* const journals[] = {
      "2025-01-02,kupno,ALFA,10,10,,,\n2025-08-01,kupno,ALFA,5,12,1,,\n"
      "2025-10-01,sprzedaz,ALFA,3,13,1,,\n2026-01-02,dywidenda,ALFA,,,,5,\n",
      "2025-08-01,kupno,ALFA,5,12,,,\n",
      "2025-03-01,kupno,ALFA,4,10,,,\n2025-12-01,podzial,ALFA,2,,,,\n",
  };
  for (const char* lines : journals) {
    SCOPED_TRACE(lines);
    const std::vector<JournalEntry> entries = parsed(HEADER + std::string(lines));
    const std::vector<PeriodReturns> periods = journalReturns(whole, entries);
    const std::vector<PeriodReturns> alone = journalReturns(fromYear, entries);
    ASSERT_FALSE(periods.empty());
    ASSERT_FALSE(alone.empty());
    const PeriodReturns& year = periods.back();
    ASSERT_EQ(std::string(year.name), "year");
    EXPECT_EQ(isoText(year.start.date), "2025-07-02");
    EXPECT_EQ(year.timeWeighted, alone.front().timeWeighted);
    EXPECT_EQ(year.moneyWeighted, alone.front().moneyWeighted);
    EXPECT_EQ(year.wig, alone.front().wig);
  }
}

// The report's returns take the history's walk over the sessions: the periods are those of a
// walk of their own, also across a session whose label is no date (valued, walked past), one
// dated before the session ahead of it, a split, a transfer and a code quoted late.
TEST(JournalReturns, TheHistorysWalkGivesThePeriodsOfTheirOwnWalk) {
  load(builtDatabase(R"(
company 101 code ALFA name Alfa
company 104 code DELTA name Delta
session 1 label "2025-01-02" wig 1000
quote ALFA 10 - 0 1
quote DELTA 0 - 0 0
session 2 label "2025-12-01" wig 1040
quote ALFA 13 - 0 1
quote DELTA 0 - 0 0
session 3 label "reczna" wig 1050
quote ALFA 12 - 0 1
quote DELTA 0 - 0 0
session 4 label "2025-07-02" wig 1060
quote ALFA 11 - 0 1
quote DELTA 25 - 0 1
session 5 label "2026-01-02" wig 1100
quote ALFA 14 - 0 1
quote DELTA 30 - 0 1
)"));
  const std::vector<JournalEntry> entries = parsed(
      HEADER + std::string("2024-12-01,kupno,ALFA,10,9,,,\n2025-01-02,kupno,DELTA,5,20,,,\n"
                           "2025-03-01,podzial,ALFA,2,,,,\n2025-08-01,przyjecie,ALFA,4,0,8,,\n"
                           "2025-10-01,sprzedaz,ALFA,3,13,1,,\n2026-01-02,dywidenda,ALFA,,,,5,\n"));
  WalkedSessions walked;
  journalHistory(loaded, entries, nullptr, &walked);
  const std::vector<PeriodReturns> own = journalReturns(loaded, entries);
  const std::vector<PeriodReturns> shared = journalReturns(loaded, entries, &walked);
  ASSERT_EQ(own.size(), 2u);  // the window and the year: no session before the first line
  ASSERT_EQ(shared.size(), own.size());
  for (size_t i = 0; i < own.size(); ++i) {
    SCOPED_TRACE(own[i].name);
    EXPECT_EQ(std::string(shared[i].name), own[i].name);
    EXPECT_EQ(shared[i].start.row, own[i].start.row);
    EXPECT_EQ(shared[i].timeWeighted, own[i].timeWeighted);
    EXPECT_EQ(shared[i].moneyWeighted, own[i].moneyWeighted);
    EXPECT_EQ(shared[i].wig, own[i].wig);
    EXPECT_EQ(leftOutText(shared[i].leftOut, false), leftOutText(own[i].leftOut, false));
  }
  EXPECT_NE(leftOutText(own[0].leftOut, false), "");
}

// Prices flat; GAMMA never quoted, DELTA quoted from the last session on.
const char* const FLAT_DATABASE = R"(
company 101 code ALFA name Alfa
company 103 code GAMMA name Gamma first 4 span 0
company 104 code DELTA name Delta
session 1 label "2025-01-02" wig 1000
quote ALFA 10 - 0 1
quote DELTA 0 - 0 0
session 2 label "2025-07-02" wig 1000
quote ALFA 10 - 0 1
quote DELTA 0 - 0 0
session 3 label "2026-01-02" wig 1100
quote ALFA 10 - 0 1
quote DELTA 30 - 0 1
)";

TEST(JournalReturns, AHoldingWithoutACloseIsLeftOutOfTheValueAndTheFlowsAlike) {
  load(builtDatabase(FLAT_DATABASE));
  struct Case {
    const char* name;
    const char* lines;
    const char* window;  // "twr irr"
    const char* leftOut;
  };
  const Case cases[] = {
      // 100 of ALFA bought, worth 100 at every session; GAMMA's 100 is no flow: 0 %, where
      // counting its cost and not its value made it 100 / 200 - 1 = -50 %. IRR: -100, +100.
      {"two buys, one never quoted",
       "2025-07-02,kupno,ALFA,10,10,,,\n2025-07-02,kupno,GAMMA,10,10,,,\n", "+0.00 +0.00",
       "GAMMA (2 sesje od 2025-07-02 do 2026-01-02)"},
      // DELTA's 5 shares come in at their first close, 5 x 30 = 150: 250 on 100 + 150, 0 %,
      // not the 150 % of a value that appears from nothing. IRR: -100, then -150 and +250.
      {"held before its first close",
       "2025-01-02,kupno,ALFA,10,10,,,\n2025-01-02,kupno,DELTA,5,20,,,\n", "+0.00 +0.00",
       "DELTA (2 sesje od 2025-01-02 do 2025-07-02)"},
      // Bought unquoted for 100, sold after its first close for 5 x 32 = 160: it entered at
      // 150 beside ALFA's 100, so the last session is 260 / 250 = +4.00 %; the IRR's flows
      // are -100, then a year later -150 + 160 + 100 = 110: 10 %.
      {"sold after its first close",
       "2025-01-02,kupno,ALFA,10,10,,,\n2025-07-02,kupno,DELTA,5,20,,,\n"
       "2026-01-02,sprzedaz,DELTA,5,32,,,\n",
       "+4.00 +10.00", "DELTA (sesja 2025-07-02)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<JournalEntry> entries = parsed(HEADER + std::string(c.lines));
    const std::vector<PeriodReturns> periods = journalReturns(loaded, entries);
    ASSERT_FALSE(periods.empty());
    EXPECT_EQ(returnText(periods[0].timeWeighted, true) + " " +
                  returnText(periods[0].moneyWeighted, true),
              c.window);
    EXPECT_EQ(
        leftOutText(periods[0].leftOut, false),
        std::string("Pominiete w wartosci i stopach zwrotu (bez kursu do sesji): ") + c.leftOut);
  }
}

// The holdings of each session in the portfolio's form, which the views value by their own
// rules to the same figures as the journal's worth.
TEST(JournalHoldings, EachSessionsHoldingsAsThePortfolioFileWouldListThem) {
  load(builtDatabase(RETURNS_DATABASE));
  const std::vector<JournalEntry> entries =
      parsed(HEADER + std::string("2025-01-02,kupno,ALFA,100,10,1,,\n"
                                  "2025-07-02,kupno,BETA,10,21,,,\n"
                                  "2025-07-02,kupno,OMEGA,10,21,,,\n"
                                  "2026-01-02,sprzedaz,ALFA,50,12,,,\n"
                                  "2026-01-02,kupno,GAMMA,3,1,,,\n"
                                  "2026-01-02,podzial,BETA,2,,,,\n"));
  struct Case {
    int row;
    std::vector<std::string> holdings;  // "code count purchase"
    Grosze value;                       // as valued by the portfolio's rules
  };
  // ALFA's lot costs 1001.00, 10.01 a share; OMEGA is not in the database; BETA, split 2:1
  // later, counts 20 shares at 10.50 all along and is valued at its close of 2025-01-02 at the
  // suspension; GAMMA, never quoted, is worth nothing.
  const Case cases[] = {
      {0, {"ALFA 100 10.01"}, 100000},
      {1, {"ALFA 100 10.01", "BETA 20 10.50"}, 150000},
      {2, {"ALFA 50 10.01", "BETA 20 10.50", "GAMMA 3 1.00"}, 104000},
  };
  const std::vector<DatedSession> sessions = datedSessions(loaded);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const std::vector<Holding> holdings =
        journalHoldingsAt(loaded, entries, sessions[static_cast<size_t>(c.row)].date);
    std::vector<std::string> listed;
    for (const Holding& h : holdings)
      listed.push_back(trimmed(std::string(h.holding.code.data())) + " " +
                       std::to_string(h.holding.count) + " " +
                       decimalText(*h.holding.purchase, false));
    EXPECT_EQ(listed, c.holdings);
    const Valuation valuation = valueHoldings(holdings, loaded, c.row);
    EXPECT_EQ(valuation.total.value, c.value);
    Ledger ledger;
    std::string problem;
    applyThrough(entries, "", sessions[static_cast<size_t>(c.row)].date, ledger, problem);
    EXPECT_EQ(holdingsWorth(loaded, entries, ledger, c.row).value, c.value);
  }
}

TEST(JournalReturns, TheMoneyWeightedRateExistsOnlyWhereTheFlowsChangeSign) {
  using std::chrono::January;
  const Date start{std::chrono::year{2025}, January, std::chrono::day{1}};
  const Date later{std::chrono::year{2026}, January, std::chrono::day{1}};  // 365 days on
  EXPECT_NEAR(*moneyWeightedRate({{start, -1000}, {later, 1100}}), 0.10, 1e-9);
  EXPECT_NEAR(*moneyWeightedRate({{start, -1000}, {later, 500}}), -0.50, 1e-9);
  EXPECT_FALSE(moneyWeightedRate({{start, -1000}, {later, 0}}));
  EXPECT_FALSE(moneyWeightedRate({{start, 1000}, {later, 10}}));
  EXPECT_FALSE(moneyWeightedRate({{start, -1000}, {start, 1100}}));
}

}  // namespace
