// The demo set as a new user meets it: the database built from its text, each results file
// imported by the real program into a fresh copy, and the portfolio valued.
#include <gtest/gtest.h>

#include <cstdio>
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

  load(dir.read("MOX.DAT"));
  const std::pair<const char*, int> holdings[] = {
      {"AMBERBUD", 1500}, {"CERPOL", 4000}, {"MAZBANK", 120}, {"ZACHODBANK", 300}};
  float totalNow = 0, totalBefore = 0;
  for (const auto& [code, count] : holdings) {
    int c = companyIndex(code);
    ASSERT_GE(c, 0) << code;
    float price = loaded.priceTable[c][59];
    float now = static_cast<float>(count) * price;
    float before = static_cast<float>(count) * loaded.priceTable[c][58];
    totalNow += now;
    totalBefore += before;
    char line[128];
    std::snprintf(line, sizeof line, "\r\n %s \t%5d \t%10.1f \t%11.1f \t%+11.1f",
                  loaded.companyCodes[c].data(), count, static_cast<double>(price),
                  static_cast<double>(now), static_cast<double>(now - before));
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
  char totals[160];
  std::snprintf(totals, sizeof totals,
                "\r\n\r\n Aktualna wartosc akcji w portfelu wynosi  %.1f tys."
                "\r\n Zmiana wartosci od ostatniej sesji wynosi %.1f tys.\r\n",
                static_cast<double>(totalNow), static_cast<double>(totalNow - totalBefore));
  EXPECT_NE(run.output.find(totals), std::string::npos) << totals << "\n" << run.output;
}

}  // namespace
