// moxdb value against amounts worked out by hand, exact to the grosz; its refusals, named by
// line; and the holding lines read and written as the program reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "tools/moxdb/portfolio/holding_line.h"
#include "tools/moxdb/portfolio/money.h"
#include "views_fixtures.h"

namespace {

// ---- value --------------------------------------------------------------------------------

TEST(MoxdbValue, HoldingsWithPurchasePricesWeightsAndTotals) {
  TempDir dir;
  buildDatabase(dir, DATABASE_TEXT);
  dir.write("MERKASTO.PFL",
            "ALFA 300 38.50\r\n"  // 12600.00, +600.00 (+5 %), cost 11550.00
            "beta 100 30,00\r\n"  // 2000.00, -500.00 (-20 %), cost 3000.00
            "NOWA 40000\r\n"      // 500000.00, no previous close; the program holds -25536
            "BRAK 10\r\n"         // not in the database
            "STARA 10 12.00\r\n"  // no close at the newest session: its last, 13.00
            "PUSTA 5\r\n");       // never quoted
  RunResult run = runMoxdb(dir, {"value"}, apart());
  EXPECT_EQ(run.status, 1);  // an unknown code
  EXPECT_EQ(lines(run.output)[0], "Portfel MERKASTO.PFL, sesja 2026-12-22 (baza MOX.DAT)");
  // Weights of 514730.00: 2.45, 0.39, 97.14, 0.03. Totals: +100.00 on 14630.00 before
  // (+0.68 %), STARA unchanged at the close it kept; cost 14670.00 of holdings with a close,
  // worth 14730.00: +60.00 (+0.41 %).
  EXPECT_EQ(rowOf(run.output, "ALFA"),
            (std::vector<std::string>{"ALFA", "300", "42.00", "12600.00", "+600.00", "+5.00",
                                      "2.45", "38.50", "11550.00", "+1050.00", "+9.09"}));
  EXPECT_EQ(rowOf(run.output, "BETA"),
            (std::vector<std::string>{"BETA", "100", "20.00", "2000.00", "-500.00", "-20.00",
                                      "0.39", "30.00", "3000.00", "-1000.00", "-33.33"}));
  EXPECT_EQ(rowOf(run.output, "NOWA"),
            (std::vector<std::string>{"NOWA", "40000", "12.50", "500000.00", "-", "-", "97.14",
                                      "program", "liczy", "-25536"}));
  EXPECT_EQ(
      rowOf(run.output, "STARA"),
      (std::vector<std::string>{"STARA", "10", "13.00", "130.00", "+0.00", "+0.00", "0.03", "12.00",
                                "120.00", "+10.00", "+8.33", "kurs", "z", "2026-12-21"}));
  EXPECT_EQ(rowOf(run.output, "PUSTA"),
            (std::vector<std::string>{"PUSTA", "5", "-", "-", "-", "-", "-", "brak", "kursu"}));
  EXPECT_EQ(rowOf(run.output, "Razem"),
            (std::vector<std::string>{"Razem", "514730.00", "+100.00", "+0.68", "100.00",
                                      "14670.00", "+60.00", "+0.41"}));
  EXPECT_EQ(rowOf(run.output, "BRAK"), std::vector<std::string>{});
  EXPECT_NE(run.errors.find("moxdb: MERKASTO.PFL:4: spolka BRAK nie znajduje sie w bazie\n"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("MERKASTO.PFL:6: spolka PUSTA nie ma kursu do sesji 2026-12-22; "
                            "pominieta w sumie"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.errors.find("STARA"), std::string::npos) << run.errors;
}

// Amounts come from the prices as shown (52.20, not the float 52.2000007...), exactly, rounded
// once to the grosz; changes are differences of values as shown, so the lines add up to the
// totals.
TEST(MoxdbValue, AmountsAreExactOnThePricesAsShownAndAddUp) {
  TempDir dir;
  buildDatabase(dir, R"(
company 101 code DUZA
company 102 code CERP
company 103 code GROSZ
company 104 code TRZY
session 1 label "2026-12-21" wig 1000
quote DUZA 52.3 - 0 1
quote CERP 24.3 - 0 1
quote GROSZ 0.005 - 0 1
quote TRZY 41 - 0 1
session 2 label "2026-12-22" wig 1000
quote DUZA 52.2 - 0 1
quote CERP 24.2 - 0 1
quote GROSZ 0.014 - 0 1
quote TRZY 41.125 - 0 1
)");
  dir.write("MERKASTO.PFL",
            "DUZA 40000 50.10\n"  // 2088000.00, -4000.00; cost 2004000.00, gain +84000.00
            "CERP 4000\n"         // 96800.00, -400.00
            "GROSZ 1\n"           // 0.01 now and before (0.014 and 0.005 rounded): +0.00
            "TRZY 333\n");        // 13694.625 rounded up to 13694.63; before 13653.00
  RunResult run = runMoxdb(dir, {"value"}, apart());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(rowOf(run.output, "DUZA"),
            (std::vector<std::string>{"DUZA", "40000", "52.20", "2088000.00", "-4000.00", "-0.19",
                                      "94.97", "50.10", "2004000.00", "+84000.00", "+4.19",
                                      "program", "liczy", "-25536"}));
  EXPECT_EQ(
      rowOf(run.output, "CERP"),
      (std::vector<std::string>{"CERP", "4000", "24.20", "96800.00", "-400.00", "-0.41", "4.40"}));
  EXPECT_EQ(rowOf(run.output, "GROSZ"),
            (std::vector<std::string>{"GROSZ", "1", "0.014", "0.01", "+0.00", "+0.00", "0.00"}));
  EXPECT_EQ(
      rowOf(run.output, "TRZY"),
      (std::vector<std::string>{"TRZY", "333", "41.125", "13694.63", "+41.63", "+0.30", "0.62"}));
  // 2198494.64 is the sum of the four values, -4358.37 of the four changes, on 2202853.01.
  EXPECT_EQ(rowOf(run.output, "Razem"),
            (std::vector<std::string>{"Razem", "2198494.64", "-4358.37", "-0.20", "100.00",
                                      "2004000.00", "+84000.00", "+4.19"}));

  // With one session no holding has a change, and neither has the total.
  TempDir single;
  buildDatabase(single,
                "company 101 code DUZA\nsession 1 label \"2026-12-22\"\nquote DUZA 52.2 - 0 1\n");
  single.write("MERKASTO.PFL", "DUZA 40000\n");
  run = runMoxdb(single, {"value"}, apart());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(rowOf(run.output, "Razem"),
            (std::vector<std::string>{"Razem", "2088000.00", "-", "-", "100.00"}));
}

// An amount that no 64 bits of grosze hold is refused, not shown wrapped: a huge count, and a
// close too large to be shown in 18 digits.
TEST(MoxdbValue, AmountsBeyondRangeAreRefused) {
  struct Case {
    const char* database;
    const char* portfolio;
  };
  const Case cases[] = {
      {DATABASE_TEXT, "ALFA 18000000000000000000\n"},
      {"company 101 code HUGE\nsession 1 label \"2026-12-22\"\nquote HUGE 1e20 - 0 1\n",
       "HUGE 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.portfolio);
    TempDir dir;
    buildDatabase(dir, c.database);
    dir.write("MERKASTO.PFL", c.portfolio);
    for (const char* command : {"value", "history"}) {
      RunResult run = runMoxdb(dir, {command}, apart());
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.errors.find("nie mieszcza sie"), std::string::npos) << run.errors;
      EXPECT_EQ(run.output, "");
    }
  }
}

TEST(MoxdbValue, FileProblemsAreNamedByLine) {
  TempDir dir;
  buildDatabase(dir, DATABASE_TEXT);
  struct Case {
    const char* name;
    std::string portfolio;
    int status;
    std::string message;  // on standard error
    std::string shown;    // a row on standard output, by its first fields
  };
  const Case cases[] = {
      {"price no number", "ALFA 5 38.5zl\n", 1, "MERKASTO.PFL:1: zla cena zakupu \"38.5zl\"",
       "ALFA 5 42.00 210.00"},
      {"words after the count are the program's, not a price", "ALFA 5 kupione 2020\n", 0, "",
       "ALFA 5 42.00 210.00 +10.00 +5.00 100.00"},
      {"count beyond any number", "ALFA 99999999999999999999999\n", 1,
       "MERKASTO.PFL:1: liczba akcji spolki ALFA jest za duza", ""},
      {"blank line ends the program's list", "ALFA 5\n\nBETA 5\n", 0,
       "MERKASTO.PFL:2: tu program konczy liste akcji", "Razem 210.00 +10.00 +5.00 100.00"},
      {"blank lines at the end are nothing", "ALFA 5\n\n\n", 0, "",
       "Razem 210.00 +10.00 +5.00 100.00"},
      {"missing file", "", 1, "nie moge odczytac pliku", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.portfolio.empty()) dir.write("MERKASTO.PFL", c.portfolio);
    RunResult run =
        runMoxdb(dir, {"value", c.portfolio.empty() ? "NONE.PFL" : "MERKASTO.PFL"}, apart());
    EXPECT_EQ(run.status, c.status);
    if (c.message.empty()) {
      EXPECT_EQ(run.errors, "");
    } else {
      EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
    if (!c.shown.empty()) {
      std::vector<std::string> shown = fields(c.shown);
      std::vector<std::string> row = rowOf(run.output, shown[0]);
      row.resize(std::min(row.size(), shown.size()));
      EXPECT_EQ(row, shown) << run.output;
    }
  }
}

// The code and the count come from the program's own cut (its 16-bit count beside the whole
// one), the purchase price from the word after the count.
TEST(MoxdbValue, HoldingLinesReadAsTheProgramReadsThem) {
  struct Case {
    const char* line;
    const char* code;  // ten characters, as cut
    int16_t programCount;
    uint64_t count;
    const char* purchase;  // as the view shows it; nullptr for none
  };
  const Case cases[] = {
      {"ALFA 300 38.50", "ALFA      ", 300, 300, "38.50"},
      {"alfa 300 38,50", "alfa      ", 300, 300, "38.50"},
      {"ALFA 300 41.125", "ALFA      ", 300, 300, "41.125"},  // as written, no binary float
      {"ALFA\t32767\t7", "ALFA      ", 32767, 32767, "7.00"},
      {"ALFA 32768", "ALFA      ", -32768, 32768, nullptr},
      {"ALFA 65536", "ALFA      ", 0, 65536, nullptr},
      // The program reads ten digits: 1234567890 mod 65536.
      {"ALFA 123456789012", "ALFA      ", 722, 123456789012u, nullptr},
      {"ALFA: 25 szt.", "ALFA      ", 25, 25, nullptr},
      {"ALFA", "ALFA      ", 0, 0, nullptr},
      {"ALFA 300,5", "ALFA      ", 300, 300, nullptr},  // no blank after the count: no price
      {"AB_CD-E 20", "AB CD-E   ", 20, 20, nullptr},
      {"LONGCODE12XYZ 7", "LONGCODE12", 7, 7, nullptr},
      {"LONGCODE12-3 7", "LONGCODE12", 3, 3, "7.00"},
      {"BETA_X 4", "BETA X    ", 4, 4, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string line = c.line;
    HoldingLine holding = readHolding(line.data(), static_cast<int>(line.size()));
    EXPECT_EQ(std::string(holding.code.data()), c.code);
    EXPECT_EQ(holding.programCount, c.programCount);
    EXPECT_EQ(holding.count, c.count);
    EXPECT_TRUE(holding.countFits);
    EXPECT_EQ(holding.purchase ? decimalText(*holding.purchase, false) : "none",
              c.purchase ? c.purchase : "none");
  }
}

// The line moxdb writes for a holding is the one the program cuts back into the same code,
// count and price: a blank inside the code as '_'.
TEST(MoxdbValue, AHoldingWrittenAsALineReadsBackAsItWas) {
  struct Case {
    const char* code;  // ten characters
    uint64_t count;
    Decimal purchase;
    const char* line;
  };
  const Case cases[] = {
      {"ALFA      ", 300, {3850, -2}, "ALFA 300 38.50"},
      {"AB CD-E   ", 20, {5, -2}, "AB_CD-E 20 0.05"},
      {"A B C D E1", 32767, {123456, -2}, "A_B_C_D_E1 32767 1234.56"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    HoldingLine holding;
    std::copy_n(c.code, CODE_LENGTH, holding.code.begin());
    holding.code[CODE_LENGTH] = '\0';
    holding.count = c.count;
    holding.purchase = c.purchase;
    const std::string line = holdingText(holding);
    EXPECT_EQ(line, c.line);
    const HoldingLine read = readHolding(line.data(), static_cast<int>(line.size()));
    EXPECT_EQ(std::string(read.code.data()), c.code);
    EXPECT_EQ(read.count, c.count);
    EXPECT_EQ(static_cast<uint64_t>(read.programCount), c.count);
    ASSERT_TRUE(read.purchase.has_value());
    EXPECT_EQ(decimalText(*read.purchase, false), decimalText(c.purchase, false));
  }
}

}  // namespace
