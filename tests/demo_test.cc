// The demo set as a new user meets it: the database built from its text, each results file
// imported by the real program into a fresh copy, and the portfolio valued.
#include <gtest/gtest.h>

#include <cstring>

#include "harness.h"

namespace {

int companyIndex(const char* code) {
  for (int c = 0; c < loaded.companyCount; ++c)
    if (std::strncmp(loaded.companyCodes[c].data(), code, std::strlen(code)) == 0) return c;
  return -1;
}

struct DemoImport {
  const char* input;
  std::string label;  // the new session's label, length byte first
};

TEST(Demo, EachResultsFileAddsSessionSixtyOneForEveryCompany) {
  const std::vector<DemoImport> imports = {
      {"1KINGBLOK.TXT\n", std::string("\x0A"
                                      "31-03-1997",
                                      11)},
      {"1KINGLIN.TXT\n", std::string("\x0A"
                                     "31/03/1997",
                                     11)},
      {"2TELEGAZ.TXT\n", std::string("\x08"
                                     "31-03-97\0\0",
                                     11)},
  };
  for (const DemoImport& test : imports) {
    SCOPED_TRACE(test.input);
    TempDir dir;
    layOutDemo(dir);
    const std::string before = dir.read("MOX.DAT");
    RunResult run = runIn(dir, test.input);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(crlf("\n\n     WIG \t   15395.3"
                                   "\n\nLiczba spolek w bazie wynosi 12"
                                   "\nWyniki zostaly wczytane dla  12 spolek"
                                   "\n\nUtworzony zostal nowy plik MOX.DAT\n")),
              std::string::npos)
        << run.output;
    EXPECT_EQ(dir.read("MOX.OLD"), before);

    load(dir.read("MOX.DAT"));
    ASSERT_EQ(loaded.sessionCount, 61);
    EXPECT_EQ(
        std::string(loaded.sessionLabels[60].bytes.begin(), loaded.sessionLabels[60].bytes.end()),
        test.label);
    EXPECT_EQ(loaded.wigTable[60], 15395.3f);
    // The same session in all three layouts, so the same figures: two companies checked whole.
    int amberbud = companyIndex("AMBERBUD");
    EXPECT_EQ(loaded.priceTable[amberbud][60], 39.8f);
    EXPECT_EQ(loaded.secondTable[amberbud][60], 39199.0f);
    EXPECT_EQ(loaded.noteCodeTable[amberbud][60], 0);
    int goralka = companyIndex("GORALKA");
    EXPECT_EQ(loaded.priceTable[goralka][60], 15.5f);
    EXPECT_EQ(loaded.noteCodeTable[goralka][60], 1);  // rk
    EXPECT_EQ(loaded.noteNumberTable[goralka][60], 45);
    // The teletext page cuts this code to nine letters.
    int zachodbank = companyIndex("ZACHODBANK");
    EXPECT_EQ(loaded.priceTable[zachodbank][60], 129.9f);
    EXPECT_EQ(loaded.companies[zachodbank].sessionSpan, 41);
  }
}

TEST(Demo, ThePortfolioIsValuedAtTheLastTwoSessions) {
  TempDir dir;
  layOutDemo(dir);
  RunResult run = runIn(dir, "5");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(dir.files().count("MOX.NEW"), 0u);

  // MERKASTO.PFL's counts at the closes of sessions 60 and 59 in MOX.txt: AMBERBUD's 1500 shares
  // at 40.8 are 61200.0, at 41.7 they were 62550.0, so the change is -1350.0.
  EXPECT_TRUE(
      endsWith(run.output, crlf("\n AMBERBUD   \t 1500 \t      40.8 \t    61200.0 \t    -1350.0"
                                "\n CERPOL     \t 4000 \t      23.3 \t    93200.0 \t    -4000.0"
                                "\n MAZBANK    \t  120 \t     372.4 \t    44688.0 \t    -1020.0"
                                "\n ZACHODBANK \t  300 \t     129.3 \t    38790.0 \t     -360.0"
                                "\n\n Aktualna wartosc akcji w portfelu wynosi  237878.0 tys."
                                "\n Zmiana wartosci od ostatniej sesji wynosi -6730.0 tys.\n")))
      << run.output;
}

}  // namespace
