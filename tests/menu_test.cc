// The run flow around the menu: which keys choose, what a quit leaves behind, and how input ends.
#include <gtest/gtest.h>

#include "harness.h"
#include "mox_builder.h"
#include "screens.h"

namespace {

const std::string DATABASE = sampleDatabase(2, 3).bytes();

TEST(Menu, QuitPrintsTheMenuOnceAndTouchesNoFile) {
  RunResult run = runMerkasto({{"MOX.DAT", DATABASE}}, "0");
  EXPECT_EQ(run.output, crlf(menuScreen('0')));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.files, (FileMap{{"MOX.DAT", DATABASE}}));
}

TEST(Menu, KeysThatChooseNothingPrintTheOptionsAgainBelowTheEcho) {
  struct Case {
    const char* name;
    std::string keys;
  };
  const Case cases[] = {
      {"digits above five", "6789"},
      {"letters", "aZ"},
      {"enter", "\r"},
      {"line feed", "\n"},
      {"escape", "\x1b"},
      {"a zero code", std::string(1, '\0')},
      {"blank", " "},
      {"DOS letter", "\xA2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = runMerkasto({{"MOX.DAT", DATABASE}}, c.keys + "0");
    std::string expected = LOADING_LINE + MENU_TITLE;
    for (char key : c.keys) expected += MENU_OPTIONS + std::string(1, key);
    expected += MENU_OPTIONS + "0";
    EXPECT_EQ(run.output, crlf(expected));
    EXPECT_EQ(run.status, 0);
  }
}

TEST(Menu, EndOfInputAtTheMenuEndsWithStatusOne) {
  RunResult run = runMerkasto({{"MOX.DAT", DATABASE}}, "7");
  EXPECT_EQ(run.output,
            crlf(LOADING_LINE + MENU_TITLE + MENU_OPTIONS + "7" + MENU_OPTIONS + END_OF_INPUT));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.files, (FileMap{{"MOX.DAT", DATABASE}}));
}

TEST(Menu, EndOfInputAtAPromptWritesNoDatabaseFile) {
  // Choices 1 to 3 would save; ending the input at their first question must not.
  for (char choice : {'1', '2', '3', '4', '5'}) {
    SCOPED_TRACE(choice);
    RunResult run = runMerkasto({{"MOX.DAT", DATABASE}}, std::string(1, choice) + "  \n ");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(crlf(END_OF_INPUT)), std::string::npos) << run.output;
    EXPECT_EQ(run.files.count("MOX.NEW"), 0u);
    EXPECT_EQ(run.files.count("MOX.OLD"), 0u);
    EXPECT_EQ(run.files.at("MOX.DAT"), DATABASE);
  }
}

// Keys and answers come from one input, so the menu key and the file name may share a line, sit
// on lines of their own, or end without a line end.
TEST(Menu, AKeyAndTheAnswerAfterItReadAlikeWhateverSeparatesThem) {
  MoxFile file = sampleDatabase(1, 2);
  const std::string page = std::string(" AKCJE-rynek podstawowy          12.03.97\r\n") +
                           " C01          1.250,00 ok 07    1.000,00\r\n";
  const FileMap before{{"MOX.DAT", file.bytes()}, {"T.TXT", page}};
  RunResult reference = runMerkasto(before, "2T.TXT\n");
  ASSERT_EQ(reference.status, 0) << reference.output;
  for (const char* input : {"2\nT.TXT\n", "2 \t T.TXT", "2\r\n\r\nT.TXT \n0"}) {
    SCOPED_TRACE(input);
    RunResult run = runMerkasto(before, input);
    EXPECT_EQ(run.output, reference.output);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.files == reference.files);
  }
}

}  // namespace
