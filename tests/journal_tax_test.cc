// The journal as a tax history: FIFO per account, shares received and delivered without a
// trade, the year of a sale by its settlement, earlier years' losses, a line that cannot be
// applied, and the beancount export of random histories checked by the real bean-check. Each
// expected figure is worked out here from the lines' own numbers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/journal/gains.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/journal/returns.h"
#include "tools/moxdb/journal/settlement.h"

namespace {

const char* const HEADER = "Data,Rodzaj,Kod,Liczba,Cena,Prowizja,Rachunek\n";

struct Replay {
  std::vector<JournalEntry> entries;
  Ledger ledger;
  bool applied = false;
  std::string problem;
};

// The sales point into the entries, so a replay keeps both.
void replay(const std::string& lines, Replay& r) {
  ASSERT_TRUE(parseJournal(HEADER + lines, "j.csv", r.entries, r.problem)) << r.problem;
  r.applied = applyAll(r.entries, "j.csv", r.ledger, r.problem);
}

TEST(JournalAccounts, EachAccountSellsFromItsOwnLotsAndTheCompanyAddsThemUp) {
  struct Case {
    const char* name;
    const char* lines;
    Grosze saleCost;            // of the last sale
    std::vector<int> lotLines;  // the lines of the lots it took
    uint64_t held;              // ALFA over every account afterwards
    Grosze heldCost;
  };
  const Case cases[] = {
      // The first account's lot is older and cheaper; FIFO over both would take it.
      {"bought at two prices in two accounts, sold from the second",
       "2024-01-10,kupno,ALFA,10,10,,mBank\n2024-02-10,kupno,ALFA,10,20,,Bossa\n"
       "2024-03-10,sprzedaz,ALFA,5,30,,Bossa\n",
       5 * 2000,
       {3},
       15,
       10 * 1000 + 5 * 2000},
      // An empty Rachunek is the default account, another than any named one.
      {"the default account apart from a named one",
       "2024-01-10,kupno,ALFA,4,10,1,\n2024-02-10,kupno,ALFA,4,12,1,IKE\n"
       "2024-03-10,sprzedaz,ALFA,4,30,,\n",
       4 * 1000 + 100,
       {2},
       4,
       4 * 1200 + 100},
      // Within one account the oldest lot goes first, across both of its lots.
      {"FIFO within the account",
       "2024-01-10,kupno,ALFA,3,10,,A\n2024-01-11,kupno,ALFA,3,50,,B\n"
       "2024-01-12,kupno,ALFA,3,20,,A\n2024-03-10,sprzedaz,ALFA,4,30,,A\n",
       3 * 1000 + 1 * 2000,
       {2, 4},
       5,
       3 * 5000 + 2 * 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay r;
    replay(c.lines, r);
    ASSERT_TRUE(r.applied) << r.problem;
    ASSERT_FALSE(r.ledger.sales.empty());
    const Sale& sale = r.ledger.sales.back();
    EXPECT_EQ(sale.cost, c.saleCost);
    std::vector<int> lines;
    for (const LotTaken& taken : sale.taken) lines.push_back(taken.lotLine);
    EXPECT_EQ(lines, c.lotLines);
    ASSERT_EQ(r.ledger.positions.size(), 1u);
    EXPECT_EQ(r.ledger.positions[0].count(), c.held);
    EXPECT_EQ(r.ledger.positions[0].cost(), c.heldCost);
  }

  // Shares held in one account cannot be sold from another.
  Replay r;
  replay("2024-01-10,kupno,ALFA,10,10,,A\n2024-03-10,sprzedaz,ALFA,1,30,,B\n", r);
  EXPECT_FALSE(r.applied);
  EXPECT_EQ(r.problem,
            "j.csv:3:26: sprzedaz 1 akcji ALFA, a w dniu 2024-03-10 jest ich 0 na "
            "rachunku B");
}

TEST(JournalAccounts, SharesReceivedAndDeliveredWithoutATrade) {
  // 10 x 12.00 + 2.00 = 122.00 in A; 4 delivered take 122 x 4 / 10 = 48.80 and leave no
  // income; B receives them at that cost (Cena 0, the cost as Prowizja) and sells them at
  // 15.00: 60.00 - 48.80 = 11.20. Bonus shares at 0 cost sell for their whole price.
  Replay r;
  replay(
      "2024-01-10,kupno,ALFA,10,12,2,A\n2024-02-01,wydanie,ALFA,4,,,A\n"
      "2024-02-03,przyjecie,ALFA,4,0,48.80,B\n2024-03-01,sprzedaz,ALFA,4,15,,B\n"
      "2024-04-01,przyjecie,BETA,5,0,,A\n2024-05-01,sprzedaz,BETA,5,7,1,A\n",
      r);
  ASSERT_TRUE(r.applied) << r.problem;
  ASSERT_EQ(r.ledger.deliveries.size(), 1u);
  EXPECT_EQ(r.ledger.deliveries[0].cost, 122 * 100 * 4 / 10);
  EXPECT_EQ(r.ledger.deliveries[0].gain, 0);
  ASSERT_EQ(r.ledger.sales.size(), 2u);
  EXPECT_EQ(r.ledger.sales[0].gain, 4 * 1500 - 4880);
  EXPECT_EQ(r.ledger.sales[1].gain, 5 * 700 - 100);
  EXPECT_EQ(r.ledger.positions[0].count(), 6u);
  EXPECT_EQ(r.ledger.positions[0].cost(), 12200 - 4880);

  // Each refused with its line and column, whether by the reading or by the replay.
  const char* const WITH_SETTLEMENT = "Data,Rodzaj,Kod,Liczba,Cena,Prowizja,Rachunek,Rozliczenie\n";
  const struct {
    const char* lines;
    const char* problem;
  } refused[] = {
      {"2024-01-10,wydanie,ALFA,4,,,A\n",
       "j.csv:2:25: wydanie 4 akcji ALFA, a w dniu 2024-01-10 jest ich 0 na rachunku A"},
      {"2024-01-10,przyjecie,ALFA,4,-1,,A\n",
       "j.csv:2:29: zle pole Cena (zl za akcje, do 4 miejsc po przecinku) \"-1\""},
      {"2024-01-10,kupno,ALFA,4,0,,A\n", "j.csv:2:25: cena musi byc dodatnia"},
      {"2024-01-10,przyjecie,ALFA,4,0,,A,2024-01-12\n",
       "j.csv:2:34: Rozliczenie tylko przy kupnie i sprzedazy"},
      {"2024-01-10,kupno,ALFA,4,1,,A,2024-01-09\n",
       "j.csv:2:30: rozliczenie przed data transakcji"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.lines);
    std::vector<JournalEntry> entries;
    Ledger ledger;
    std::string problem;
    const bool read =
        parseJournal(WITH_SETTLEMENT + std::string(c.lines), "j.csv", entries, problem);
    EXPECT_FALSE(read && applyAll(entries, "j.csv", ledger, problem));
    EXPECT_EQ(problem, c.problem);
  }
}

TEST(JournalSettlement, TheCycleCountsTheDepositorysWorkingDays) {
  const struct {
    const char* trade;
    const char* settled;
    const char* why;
  } cases[] = {
      {"2025-12-30", "2026-01-05", "31.12 closed, 1.01 a holiday, then Friday and Monday"},
      {"2025-12-22", "2025-12-29", "23.12, then 24-26.12 and the weekend"},
      {"2026-03-02", "2026-03-04", "an ordinary week"},
      {"2014-10-03", "2014-10-08", "T+3 to the last Friday before the shorter cycle"},
      {"2014-10-06", "2014-10-08", "T+2 from its first day"},
      {"2024-03-28", "2024-04-03", "Good Friday, the weekend and Easter Monday"},
      {"2025-06-17", "2025-06-20", "Corpus Christi, Easter + 60, on 19.06"},
      {"2010-01-04", "2010-01-07", "6 January a working day before 2011"},
      {"2011-01-04", "2011-01-10", "and a holiday since"},
      {"2018-11-08", "2018-11-13", "12.11.2018, a day off by its own act"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.trade) + ": " + c.why);
    EXPECT_EQ(isoText(settlementDate(*isoDate(c.trade))), c.settled);
  }
}

TEST(JournalLosses, TheLargestDeductionEachEarlierLossAllows) {
  // Buys and sales of round lots, no fees: each year's income is 100 x (sale - buy).
  auto year = [](int y, int buy, int sale) {
    return stringFormat("%d-03-02,kupno,ALFA,100,%d,,\n%d-06-02,sprzedaz,ALFA,100,%d,,\n", y, buy,
                        y, sale);
  };
  struct Case {
    const char* name;
    std::string lines;
    int year;
    std::vector<std::pair<int, Grosze>> largest;  // per loss year
    Grosze base, tax;
  };
  const Grosze income2022 = 100 * (40 - 10) * 100;
  const Case cases[] = {
      {"a loss of 2019 on may go at once; one before 2019 by half; one six years back not",
       year(2016, 20, 10) + year(2018, 20, 14) + year(2020, 20, 10) + year(2022, 10, 40),
       2022,
       {{2018, 100 * 600 / 2}, {2020, 100 * 1000}},
       (income2022 - 100 * 300 - 100 * 1000),
       (income2022 - 100 * 300 - 100 * 1000) * 19 / 100},
      // 12 000 000 zl lost: half of it (6 000 000) is more than the one-off 5 000 000.
      {"half of a loss above ten million",
       year(2020, 130000, 10000) + year(2021, 10, 1000010),
       2021,
       {{2020, Grosze{100} * 120000 * 100 / 2}},
       Grosze{100} * 1000000 * 100 - Grosze{100} * 120000 * 100 / 2,
       (Grosze{100} * 1000000 * 100 - Grosze{100} * 120000 * 100 / 2) * 19 / 100},
      // No more can be deducted than the year's income.
      {"no more than the income",
       year(2020, 50, 10) + year(2021, 10, 11),
       2021,
       {{2020, 100 * 4000}},
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay r;
    replay(c.lines, r);
    ASSERT_TRUE(r.applied) << r.problem;
    const LossDeduction deduction = lossDeduction(r.ledger.sales, c.year);
    std::vector<std::pair<int, Grosze>> largest;
    for (const EarlierLoss& loss : deduction.losses) largest.push_back({loss.year, loss.largest});
    EXPECT_EQ(largest, c.largest);
    EXPECT_EQ(deduction.taxBase, c.base);  // whole zl already
    EXPECT_EQ(deduction.tax, c.tax);
  }
}

TEST(JournalReturns, AFigureBeyondHundredthsIsSaidNeverWrapped) {
  EXPECT_EQ(returnText(9.9e13, true), "poza zakresem");
  EXPECT_EQ(returnText(-2e12, false), "poza zakresem");
  EXPECT_EQ(returnText(123456789.0, true), "+12345678900.00");
}

// Two sessions' worth: ALFA 10.00, 12.00, 15.00.
const char* const DATABASE_TEXT = R"(
company 101 code ALFA name Alfa
session 1 label "2025-12-15" wig 1000
quote ALFA 10 - 0 1
session 2 label "2025-12-30" wig 1000
quote ALFA 12 - 0 1
session 3 label "2026-01-09" wig 1000
quote ALFA 15 - 0 1
)";

RunOptions apart() {
  RunOptions options;
  options.errors = ErrorOutput::apart;
  return options;
}

class JournalTaxCommands : public ::testing::Test {
 protected:
  void SetUp() override { buildDatabase(dir_, DATABASE_TEXT); }
  RunResult moxdb(const std::string& journal, const std::vector<std::string>& arguments) {
    dir_.write("transakcje.csv", journal);
    return runMoxdb(dir_, arguments, apart());
  }
  TempDir dir_;
};

TEST_F(JournalTaxCommands, TheYearOfASaleIsThatOfItsSettlement) {
  // Three sales of one share bought at 10.00: on the year's last session (settles 2026-01-05),
  // a week before (2025-12-29), and on the last session with its own Rozliczenie in 2025.
  const std::string journal =
      "Data,Rodzaj,Kod,Liczba,Cena,Prowizja,Kwota,Uwagi,Rozliczenie\n"
      "2025-12-01,kupno,ALFA,3,10,,,,\n"
      "2025-12-22,sprzedaz,ALFA,1,11,,,,\n"
      "2025-12-30,sprzedaz,ALFA,1,12,,,,\n"
      "2025-12-30,sprzedaz,ALFA,1,13,,,,2025-12-31\n";
  const RunResult y2025 = moxdb(journal, {"gains", "--year", "2025", "--format", "csv"});
  ASSERT_EQ(y2025.status, 0) << y2025.errors;
  EXPECT_EQ(y2025.output,
            "date,code,count,proceeds,cost,fees,gain,settled\n"
            "2025-12-22,ALFA,1,11.00,10.00,0.00,1.00,2025-12-29\n"
            "2025-12-30,ALFA,1,13.00,10.00,0.00,3.00,2025-12-31\n");
  const RunResult y2026 = moxdb(journal, {"gains", "--year", "2026"});
  ASSERT_EQ(y2026.status, 0) << y2026.errors;
  EXPECT_NE(y2026.output.find("2025-12-30  2026-01-05   ALFA       1     12.00  10.00"),
            std::string::npos)
      << y2026.output;
  EXPECT_NE(y2026.output.find("Dziennik od 2025-12-01; liczone sa tylko jego transakcje, w zl, "
                              "na gieldzie w Warszawie."),
            std::string::npos)
      << y2026.output;
  EXPECT_NE(y2026.output.find("PIT-8C"), std::string::npos);
}

TEST_F(JournalTaxCommands, EarlierLossesAndALineThatCannotBeApplied) {
  // 2024: 10 x (8 - 10) = a loss of 20.00; 2025: 10 x (16 - 10) = 60.00, less the whole loss
  // (of 2019 on, at once up to 5 000 000 zl): 40.00, tax 7.60 -> 8. In 2026 a sale of more than
  // is held stops 2026, not the years before it.
  const std::string journal =
      "Data,Rodzaj,Kod,Liczba,Cena\n2024-03-01,kupno,ALFA,10,10\n2024-04-01,sprzedaz,ALFA,10,8\n"
      "2025-03-03,kupno,ALFA,10,10\n2025-04-01,sprzedaz,ALFA,10,16\n"
      "2026-01-05,sprzedaz,ALFA,1,16\n";
  const RunResult y2025 = moxdb(journal, {"gains", "--year", "2025"});
  EXPECT_EQ(y2025.status, 1);
  EXPECT_EQ(y2025.errors,
            "moxdb: transakcje.csv:6:26: sprzedaz 1 akcji ALFA, a w dniu "
            "2026-01-05 jest ich 0\n");
  const std::string expected[] = {
      "2024          20.00                   20.00",
      "Odliczenie strat (najwyzej)  20.00",
      "Podstawa po odliczeniu       40.00",
      "Podatek 19% po odliczeniu     8.00",
      "tego moxdb nie wie",
  };
  for (const std::string& piece : expected)
    EXPECT_NE(y2025.output.find(piece), std::string::npos) << piece << "\n" << y2025.output;
  const RunResult y2026 = moxdb(journal, {"gains", "--year", "2026"});
  EXPECT_EQ(y2026.status, 1);
  EXPECT_EQ(y2026.output, "");
  EXPECT_EQ(y2026.errors, y2025.errors);
}

TEST_F(JournalTaxCommands, AccountsAndTransfersInTheViews) {
  // 10 bought at 10.00 in A; at 12.00, 4 leave A and reach B the same day; at 15.00, one sold
  // from B. Neither the transfer nor the sale moves the return: ALFA's own, 15 / 10 - 1 = 50 %.
  const std::string journal =
      "Data,Rodzaj,Kod,Liczba,Cena,Prowizja,Rachunek\n"
      "2025-12-15,kupno,ALFA,10,10,,A\n2025-12-30,wydanie,ALFA,4,,,A\n"
      "2025-12-30,przyjecie,ALFA,4,0,40.00,B\n2026-01-09,sprzedaz,ALFA,1,15,,B\n";
  const RunResult returns = moxdb(journal, {"returns", "--format", "csv"});
  ASSERT_EQ(returns.status, 0) << returns.errors;
  EXPECT_EQ(lines(returns.output)[1].rfind("window,2025-12-15,2026-01-09,50.00,", 0), 0u)
      << returns.output;
  // The sale takes B's cost, 40.00 / 4, and names its account.
  const RunResult gains = moxdb(journal, {"gains", "--year", "2026"});
  ASSERT_EQ(gains.status, 0) << gains.errors;
  EXPECT_NE(gains.output.find("2026-01-09  2026-01-13   ALFA  B              1     15.00  10.00"),
            std::string::npos)
      << gains.output;
  const RunResult view = moxdb(journal, {"journal"});
  ASSERT_EQ(view.status, 0) << view.errors;
  for (const char* piece : {"A         ALFA         6  60.00", "B         ALFA         3  30.00",
                            "2025-12-30  A         ALFA       4  40.00        10.00"})
    EXPECT_NE(view.output.find(piece), std::string::npos) << piece << "\n" << view.output;

  // 10 bought at 10.00, 10 more received at 12.00: the return is still ALFA's, 50 %, where a
  // receipt taken for a gain would make it 20 x 12 / (10 x 10) x 15 / 12 - 1 = 200 %.
  const RunResult opening = moxdb(
      "Data,Rodzaj,Kod,Liczba,Cena\n2025-12-15,kupno,ALFA,10,10\n2025-12-30,przyjecie,ALFA,10,0\n",
      {"returns", "--format", "csv"});
  ASSERT_EQ(opening.status, 0) << opening.errors;
  EXPECT_EQ(lines(opening.output)[1].rfind("window,2025-12-15,2026-01-09,50.00,", 0), 0u)
      << opening.output;
}

// Random histories of buys, sales, splits and transfers over two accounts, with costs no split
// divides: every export must pass bean-check.
TEST_F(JournalTaxCommands, EveryExportedJournalPassesBeanCheck) {
  if (!haveCommand("bean-check")) GTEST_SKIP() << "bean-check is not installed";
  std::mt19937 random(33);
  auto next = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    std::string journal = "Data,Rodzaj,Kod,Liczba,Cena,Prowizja,Rachunek\n";
    uint64_t held[2] = {0, 0};
    const char* accounts[] = {"", "IKE 2"};
    for (int day = 1; day <= 28; ++day) {
      const std::string date = stringFormat("2025-02-%02d", day);
      const int a = static_cast<int>(next(2));
      const unsigned pick = next(10);
      if (pick < 4 || held[a] == 0) {
        const unsigned count = 1 + next(7);
        journal += stringFormat("%s,kupno,ALFA,%u,%u.%02u,%u.%02u,%s\n", date.c_str(), count,
                                1 + next(50), next(100), next(5), next(100), accounts[a]);
        held[a] += count;
      } else if (pick < 6) {
        const uint64_t count = 1 + static_cast<uint64_t>(random()) % held[a];
        journal += stringFormat("%s,sprzedaz,ALFA,%llu,%u.%02u,1.%02u,%s\n", date.c_str(),
                                static_cast<unsigned long long>(count), 1 + next(50), next(100),
                                next(100), accounts[a]);
        held[a] -= count;
      } else if (pick < 8) {
        const unsigned ratio = 2 + next(5);
        journal += stringFormat("%s,podzial,ALFA,%u,,,\n", date.c_str(), ratio);
        held[0] *= ratio;
        held[1] *= ratio;
      } else {
        const uint64_t count = 1 + static_cast<uint64_t>(random()) % held[a];
        journal +=
            stringFormat("%s,wydanie,ALFA,%llu,,,%s\n%s,przyjecie,ALFA,%llu,0,7.77,%s\n",
                         date.c_str(), static_cast<unsigned long long>(count), accounts[a],
                         date.c_str(), static_cast<unsigned long long>(count), accounts[1 - a]);
        held[a] -= count;
        held[1 - a] += count;
      }
    }
    const RunResult exported =
        moxdb(journal, {"export", "--format", "beancount", "--output", "all.beancount"});
    ASSERT_EQ(exported.status, 0) << exported.errors << journal;
    int status = -1;
    const std::string checked =
        commandOutput("cd '" + dir_.path() + "' && bean-check all.beancount 2>&1", &status);
    EXPECT_EQ(status, 0) << checked << journal;
  }
}

// A dividend paid into an account that holds no lot of it (its shares moved away before the
// payment, or a history that starts late) is booked to that account's cash, not refused.
TEST_F(JournalTaxCommands, ADividendOfAnAccountWithoutLotsIsBookedToItsCash) {
  if (!haveCommand("bean-check")) GTEST_SKIP() << "bean-check is not installed";
  const RunResult exported = moxdb(
      "Data,Rodzaj,Kod,Liczba,Cena,Prowizja,Kwota,Rachunek\n"
      "2025-02-03,kupno,ALFA,10,5,1,,\n2025-02-10,dywidenda,ALFA,,,,4.20,IKE 2\n",
      {"export", "--format", "beancount", "--output", "all.beancount"});
  ASSERT_EQ(exported.status, 0) << exported.errors;
  const std::string text = dir_.read("all.beancount");
  EXPECT_NE(text.find("open Assets:Maklerski:IKE"), std::string::npos) << text;
  int status = -1;
  const std::string checked =
      commandOutput("cd '" + dir_.path() + "' && bean-check all.beancount 2>&1", &status);
  EXPECT_EQ(status, 0) << checked << text;
}

}  // namespace
