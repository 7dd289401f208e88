// Menu choice 3 end to end: the company list, the three questions and what they refuse, and the
// prices that reach the saved database.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "mox_builder.h"
#include "screens.h"

namespace {

// Divides the stored prices of `company` in rows 0..rows-1, as the file describes them.
MoxFile divided(MoxFile file, size_t company, int rows, double ratio) {
  // Sessions count from 1 and rows from 0, so quotes[0] belongs to row firstSession - 1. With
  // firstSession 3, rows 0 and 1 give k = -2 and -1 and are passed over, and row 2 gives k = 0.
  // The guard also stops at sessionSpan, so quotes must hold at least that many entries.
  MoxCompany& target = file.companies[company];
  for (int row = 0; row < rows; ++row) {
    int k = row - (target.firstSession - 1);
    if (k >= 0 && k < target.sessionSpan) {
      float& price = target.quotes[static_cast<size_t>(k)].price;
      // Dividing in double and narrowing once fixes the rounding, which matters because the
      // results are compared byte for byte.
      price = static_cast<float>(static_cast<double>(price) / ratio);
    }
  }
  // The file came in by value, so the caller's copy still holds the undivided prices and can serve
  // as the expected MOX.OLD.
  return file;
}

// Checks a completed split: `before` must survive as MOX.OLD and `after` must be the new MOX.DAT.
// The ASSERT on the file count leaves this helper alone; the calling test carries on with its next
// case.
void expectSaved(const RunResult& result, const MoxFile& before, const MoxFile& after) {
  EXPECT_EQ(result.status, 0) << result.output;
  ASSERT_EQ(result.files.size(), 2u) << "expected exactly MOX.DAT and MOX.OLD";
  EXPECT_TRUE(sameBytes(result.files.at("MOX.DAT"), after.bytes())) << "MOX.DAT";
  EXPECT_TRUE(sameBytes(result.files.at("MOX.OLD"), before.bytes()))
      << "MOX.OLD is not the loaded file";
}

TEST(RecordSplit, ARepresentativeDialogueShowsTheListAndRepeatsEveryRefusedAnswer) {
  MoxFile file = sampleDatabase(6, 10, 20);  // sessions 21 to 30
  // The leading 3 is the menu key and takes no newline, so "3100" is choice 3 followed by the
  // company answer 100. Each of the three rows of input answers one question: three refused
  // answers, then an accepted one.
  RunResult result = runMerkasto({{"MOX.DAT", file.bytes()}},
                                 "3100\n107\nabc\n102\n"
                                 "20\nabc\n31\n25\n"
                                 "0\n-2\nx\n4\n");

  const std::string expected =
      menuScreen('3') +
      "\n"
      "\n101 : C01          102 : C02          103 : C03          104 : C04          "
      "\n105 : C05          106 : C06          " +
      SPLIT_COMPANY_PROMPT + SPLIT_COMPANY_PROMPT + SPLIT_COMPANY_PROMPT + SPLIT_COMPANY_PROMPT +
      SPLIT_SESSION_PROMPT + SPLIT_SESSION_PROMPT + SPLIT_SESSION_PROMPT + SPLIT_SESSION_PROMPT +
      SPLIT_RATIO_PROMPT + SPLIT_RATIO_PROMPT + SPLIT_RATIO_PROMPT + SPLIT_RATIO_PROMPT + SAVED;
  EXPECT_EQ(result.output, crlf(expected));

  // C02 held 11 + 0.125 per session; sessions 21 to 25 are its rows 0 to 4.
  MoxFile after = file;
  // Session 25 less the 20 dropped ones makes five rows. Dividing by 4 is exact in binary, for
  // example 11.125 / 4 = 2.78125, so the literals match to the last bit. The remaining five prices
  // stay as they were.
  after.companies[1].quotes[0].price = 2.75f;
  after.companies[1].quotes[1].price = 2.78125f;
  after.companies[1].quotes[2].price = 2.8125f;
  after.companies[1].quotes[3].price = 2.84375f;
  after.companies[1].quotes[4].price = 2.875f;
  expectSaved(result, file, after);
}

TEST(RecordSplit, CompanyNumbersOutsideTheTableAreAskedAgain) {
  struct Case {
    const char* answer;
    bool refused;
    size_t company;  // the company split, after the fallback answer 103 where refused
  };
  // An accepted answer n selects index n - 101. Answers are cut to 16 bits before the range check:
  // 65636 becomes 100 and is refused. Leading digits are enough, so "104xyz" counts as 104.
  const Case cases[] = {
      {"100", true, 2},     {"107", true, 2},    {"abc", true, 2},  {"-101", true, 2},
      {"65636", true, 2},   {"101", false, 0},   {"106", false, 5}, {"+102", false, 1},
      {"104xyz", false, 3}, {"65637", false, 0},  // the low 16 bits of 65637 are 101
  };
  MoxFile file = sampleDatabase(6, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The fallback 103 goes in only after a refused answer; after an accepted one it would be
    // taken as the session number. Session 1 and ratio 2 then halve a single row.
    RunResult result =
        runMerkasto({{"MOX.DAT", file.bytes()}},
                    std::string("3") + c.answer + (c.refused ? "\n103" : "") + "\n1\n2\n");
    // The count proves that a refusal costs exactly one more prompt, which the saved files alone
    // would not show.
    EXPECT_EQ(occurrences(result.output, crlf(SPLIT_COMPANY_PROMPT)), c.refused ? 2 : 1);
    expectSaved(result, file, divided(file, c.company, 1, 2));
  }
}

TEST(RecordSplit, SessionsUpToTheDroppedOnesOrBeyondTheNewestAreAskedAgain) {
  struct Case {
    const char* answer;
    bool refused;
    int rows;  // rows divided, after the fallback answer 22 where refused
  };
  // With 20 sessions dropped, an accepted session s divides s - 20 rows: 21 gives 1 and 30 gives
  // all 10. 65556 wraps to 20, the last dropped session, and is refused. The fallback 22 gives 2
  // rows.
  const Case cases[] = {
      {"20", true, 2},   {"0", true, 2},      {"abc", true, 2}, {"-5", true, 2},
      {"31", true, 2},   {"65556", true, 2},  {"21", false, 1}, {"25", false, 5},
      {"30", false, 10}, {"65557", false, 1},  // 65557 wraps to 21
  };
  MoxFile file = sampleDatabase(2, 10, 20);  // sessions 21 to 30
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    RunResult result =
        runMerkasto({{"MOX.DAT", file.bytes()}},
                    std::string("3101\n") + c.answer + (c.refused ? "\n22" : "") + "\n2\n");
    EXPECT_EQ(occurrences(result.output, crlf(SPLIT_SESSION_PROMPT)), c.refused ? 2 : 1);
    expectSaved(result, file, divided(file, 0, c.rows, 2));
  }
}

TEST(RecordSplit, RatiosBelowOneAreAskedAgainWithTheirPrompt) {
  struct Case {
    const char* answers;
    int prompts;
    float price;  // the first price of C01, 10.0 before the split
  };
  // The number of prompts equals the number of answers, since the last one in each case is
  // accepted. Ratio 1 is allowed: the price stays 10.0, yet the save still has to happen and leave
  // a MOX.OLD. The thirds are divided in double and then narrowed, as the stored price is.
  const Case cases[] = {
      {"1", 1, 10.0f},       {"3", 1, static_cast<float>(10.0 / 3.0)},
      {"0\n1", 2, 10.0f},    {"-2\n3", 2, static_cast<float>(10.0 / 3.0)},
      {"x\n4", 2, 2.5f},     {"0\n-2\nx\n2", 4, 5.0f},
      {"65536\n2", 2, 5.0f},  // wraps to 0
      {"65540", 1, 2.5f},     // wraps to 4
      {"8abc", 1, 1.25f},
  };
  MoxFile file = sampleDatabase(2, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    RunResult result =
        runMerkasto({{"MOX.DAT", file.bytes()}}, std::string("3101\n1\n") + c.answers + "\n");
    EXPECT_EQ(occurrences(result.output, crlf(SPLIT_RATIO_PROMPT)), c.prompts);
    MoxFile after = file;
    // Session 1 limits the split to row 0, so this is the one price that may differ.
    after.companies[0].quotes[0].price = c.price;
    expectSaved(result, file, after);
  }
}

TEST(RecordSplit, DividesOnlyTheRowsUpToTheNamedSession) {
  // C02's values start at row 2: rows before it hold no price and none is written for them.
  auto database = [](int16_t droppedCount) {
    MoxFile file = sampleDatabase(2, 8, droppedCount);
    MoxCompany& late = file.companies[1];
    // firstSession counts rows that are still stored, not session numbers, so it stays 3 whatever
    // droppedCount is. Rows 2 to 7 make the span of 6, and the quotes below must match it in
    // number.
    late.firstSession = 3;
    late.sessionSpan = 6;
    late.quotes = {{24, 1, 10, 1}, {32, 2, 20, 2}, {40, 3, 30, 3},
                   {48, 4, 40, 4}, {56, 5, 50, 5}, {64, 6, 60, 6}};
    return file;
  };
  struct Case {
    int16_t droppedCount;
    const char* session;
    std::vector<float> prices;
  };
  // The prices are C02's six after dividing by 8, starting at row 2. Session 23 with 20 dropped
  // covers rows 0 to 2, which reaches only the first quote: 24 / 8 = 3. Session 28 covers all
  // eight rows and so all six quotes.
  const Case cases[] = {
      {0, "5", {3, 4, 5, 48, 56, 64}},     // rows 0 to 4, of which C02 holds 2 to 4
      {0, "2", {24, 32, 40, 48, 56, 64}},  // rows 0 and 1 only: nothing of C02's changes
      {20, "23", {3, 32, 40, 48, 56, 64}},
      {20, "28", {3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.session);
    MoxFile file = database(c.droppedCount);
    RunResult result =
        runMerkasto({{"MOX.DAT", file.bytes()}}, std::string("3102\n") + c.session + "\n8\n");
    MoxFile after = file;
    // Here k indexes C02's own quotes, not the rows of the database.
    for (size_t k = 0; k < c.prices.size(); ++k) after.companies[1].quotes[k].price = c.prices[k];
    expectSaved(result, file, after);
  }

  // Session 21 after 20 dropped ones is row 0 alone.
  MoxFile file = sampleDatabase(2, 8, 20);
  RunResult result = runMerkasto({{"MOX.DAT", file.bytes()}}, "3102\n21\n8\n");
  MoxFile after = file;
  // In this unmodified sample C02 starts at row 0 with the price 11, so the first row does hold
  // something to divide.
  after.companies[1].quotes[0].price = 11.0f / 8;
  expectSaved(result, file, after);
}

TEST(RecordSplit, WithoutAnyAcceptableAnswerTheQuestionRepeatsUntilInputEnds) {
  struct Case {
    const char* name;
    MoxFile file;
    std::string input;
    std::string dialogue;
  };
  MoxFile noCompanies = sampleDatabase(0, 4);
  MoxFile noSessions = sampleDatabase(2, 0);
  // Both inputs give two answers that are refused at the last question reached, so its prompt
  // shows three times: the third finds the input at its end. With no sessions, 101 is still
  // accepted as a company, but neither 0 nor 1 is a valid session.
  const Case cases[] = {
      {"no companies", noCompanies, "3101\n102\n",
       "\n" + SPLIT_COMPANY_PROMPT + SPLIT_COMPANY_PROMPT + SPLIT_COMPANY_PROMPT},
      {"no sessions", noSessions, "3101\n0\n1\n",
       "\n\n101 : C01          102 : C02          " + SPLIT_COMPANY_PROMPT + SPLIT_SESSION_PROMPT +
           SPLIT_SESSION_PROMPT + SPLIT_SESSION_PROMPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult result = runMerkasto({{"MOX.DAT", c.file.bytes()}}, c.input);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, crlf(menuScreen('3') + c.dialogue + END_OF_INPUT));
    // Comparing the whole map catches a changed MOX.DAT as well as a stray MOX.OLD or other new
    // file.
    EXPECT_TRUE(result.files == FileMap({{"MOX.DAT", c.file.bytes()}})) << "files were touched";
  }
}

}  // namespace
