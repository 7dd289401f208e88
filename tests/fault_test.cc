// Failing file calls and crashes during the save, the rotation and the export, made by a
// preloaded shim of the tests' own (tests/fault_shim): after each one MOX.DAT is a complete
// database, the one loaded or the new one, and a run that reports success has written everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "mox_builder.h"
#include "screens.h"

namespace {

constexpr int KILLED = 128 + 9;

// One call the program makes on a traced file: "write MOX.NEW 2" is its second write to MOX.NEW.
struct Step {
  std::string call;
  std::string name;
  int number;
  std::string kind() const { return call + " " + name; }
  std::string text() const { return kind() + " " + std::to_string(number); }
};

RunOptions withShim(std::vector<std::string> environment) {
  RunOptions options;
  options.environment = std::move(environment);
  preloadFaultShim(options);
  return options;
}

// The traced calls of a run without faults, in order, each numbered among the calls like it.
std::vector<Step> tracedSteps(const FileMap& files, const std::string& input,
                              std::vector<std::string> environment, RunResult& clean) {
  TempDir dir, trace;
  dir.write(files);
  environment.push_back("MERKASTO_FAULT_TRACE=" + trace.path() + "/trace");
  clean = runIn(dir, input, withShim(environment));
  std::istringstream lines(trace.exists("trace") ? trace.read("trace") : "");
  std::map<std::string, int> seen;
  std::vector<Step> steps;
  std::string call, name;
  while (lines >> call >> name) steps.push_back({call, name, ++seen[call + " " + name]});
  return steps;
}

bool hasStep(const std::vector<Step>& steps, const std::string& kind, int atLeast = 1) {
  int count = 0;
  for (const Step& step : steps) count += step.kind() == kind;
  return count >= atLeast;
}

RunResult runWithFault(const TempDir& dir, const std::string& input, const Step& step,
                       const std::string& action, std::vector<std::string> environment) {
  environment.push_back("MERKASTO_FAULT_AT=" + step.text());
  environment.push_back("MERKASTO_FAULT_ACTION=" + action);
  return runIn(dir, input, withShim(environment));
}

// The database of the start, a split of its first company that changes it, and the files of a
// directory that already went through one save.
struct SaveCase {
  const char* name;
  bool withBackup;
  std::vector<std::string> environment;
};

const MoxFile LOADED = sampleDatabase(4, 30);
const MoxFile OLDER = sampleDatabase(4, 29);
const std::string SPLIT = "3101\n30\n2\n";

void PrintTo(const SaveCase& scenario, std::ostream* out) {
  *out << scenario.name;
}

class SaveFaults : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveFaults, EveryStepFailingOrDyingLeavesACompleteDatabase) {
  SKIP_ON_WINDOWS("the fault shim is a POSIX preload");
  const SaveCase& scenario = GetParam();
  FileMap start{{"MOX.DAT", LOADED.bytes()}};
  if (scenario.withBackup) start["MOX.OLD"] = OLDER.bytes();
  // Small writes, so that the save takes several and each can fail.
  std::vector<std::string> environment = scenario.environment;
  environment.push_back("MERKASTO_FAULT_SHORT=500");

  RunResult clean;
  const std::vector<Step> steps = tracedSteps(start, SPLIT, environment, clean);
  ASSERT_EQ(clean.status, 0) << clean.output;
  const std::string saved = clean.files.at("MOX.DAT");
  ASSERT_NE(saved, LOADED.bytes());
  EXPECT_EQ(clean.files.at("MOX.OLD"), LOADED.bytes());
  // The shim must see every step, or the loop below would test nothing.
  for (const char* kind : {"open MOX.NEW", "fsync MOX.NEW", "close MOX.NEW", "unlink MOX.OLD",
                           "link MOX.OLD", "rename MOX.DAT", "open .", "fsync ."})
    EXPECT_TRUE(hasStep(steps, kind)) << kind << " was not traced";
  EXPECT_TRUE(hasStep(steps, "write MOX.NEW", 3));

  for (const Step& step : steps) {
    for (const std::string action : {"fail", "die"}) {
      SCOPED_TRACE(action + " at " + step.text());
      TempDir dir;
      dir.write(start);
      RunResult result = runWithFault(dir, SPLIT, step, action, environment);
      const FileMap& files = result.files;

      // MOX.DAT is always whole: the loaded database or the new one.
      ASSERT_EQ(files.count("MOX.DAT"), 1u) << result.output;
      const std::string& database = files.at("MOX.DAT");
      const bool replaced = database == saved;
      EXPECT_TRUE(replaced || database == LOADED.bytes()) << "MOX.DAT is incomplete";
      // A run that lives says it saved if and only if the new database is in place.
      const bool saidSaved = result.output.find(crlf(SAVED)) != std::string::npos;
      if (action == "die") {
        EXPECT_EQ(result.status, KILLED);
        EXPECT_FALSE(saidSaved);
      } else {
        EXPECT_EQ(saidSaved, replaced) << result.output;
        if (replaced) {
          EXPECT_TRUE(endsWith(result.output, crlf(SAVED))) << result.output;
        }
        EXPECT_EQ(result.status, replaced ? 0 : 1) << result.output;
        // What a failed run leaves in MOX.NEW is the whole new database, or nothing.
        if (files.count("MOX.NEW")) {
          EXPECT_EQ(files.at("MOX.NEW"), saved);
        }
      }
      // MOX.OLD is never the only copy of the newest data: once the new database holds the
      // name, the backup is the loaded one; before that, the backup is never the new one.
      if (replaced) {
        EXPECT_EQ(files.count("MOX.OLD") ? files.at("MOX.OLD") : "", LOADED.bytes());
      } else if (files.count("MOX.OLD")) {
        EXPECT_NE(files.at("MOX.OLD"), saved);
      }

      RunResult next = runIn(dir, "0");
      EXPECT_EQ(next.status, 0);
      EXPECT_EQ(next.output, crlf(menuScreen('0'))) << "a fresh run does not load MOX.DAT";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rotation, SaveFaults,
    testing::Values(SaveCase{"LinkedBackupReplacingAnOlderOne", true, {}},
                    SaveCase{"FirstSave", false, {}},
                    SaveCase{"CopiedBackupWhereLinksFail", true, {"MERKASTO_FAULT_NO_LINKS=1"}}),
    [](const testing::TestParamInfo<SaveCase>& test) { return std::string(test.param.name); });

TEST(SaveFaults, WhereLinksFailTheBackupIsACompleteCopy) {
  SKIP_ON_WINDOWS("the fault shim is a POSIX preload");
  RunResult clean;
  const FileMap start{{"MOX.DAT", LOADED.bytes()}, {"MOX.OLD", OLDER.bytes()}};
  std::vector<Step> steps =
      tracedSteps(start, SPLIT, {"MERKASTO_FAULT_NO_LINKS=1", "MERKASTO_FAULT_SHORT=500"}, clean);
  EXPECT_EQ(clean.status, 0) << clean.output;
  EXPECT_TRUE(hasStep(steps, "write MOX.OLD", 3));
  EXPECT_TRUE(hasStep(steps, "fsync MOX.OLD"));
  EXPECT_EQ(clean.files.at("MOX.OLD"), LOADED.bytes());
}

TEST(ExportFaults, AFailedStepIsReportedAndASuccessHasWrittenTheWholeTable) {
  SKIP_ON_WINDOWS("the fault shim is a POSIX preload");
  const MoxFile file = sampleDatabase(5, 60);
  const FileMap start{{"MOX.DAT", file.bytes()}};
  const std::string input = "4EXPORT.TXT\n1\n";
  const std::vector<std::string> environment{"MERKASTO_FAULT_NAMES=EXPORT.TXT",
                                             "MERKASTO_FAULT_SHORT=500"};
  RunResult clean;
  std::vector<Step> steps = tracedSteps(start, input, environment, clean);
  ASSERT_EQ(clean.status, 0) << clean.output;
  const std::string table = clean.files.at("EXPORT.TXT");
  ASSERT_GT(table.size(), 2000u);
  for (const char* kind : {"open EXPORT.TXT", "fsync EXPORT.TXT", "close EXPORT.TXT"})
    EXPECT_TRUE(hasStep(steps, kind)) << kind << " was not traced";
  EXPECT_TRUE(hasStep(steps, "write EXPORT.TXT", 3));

  for (const Step& step : steps) {
    if (step.name != "EXPORT.TXT") continue;
    for (const std::string action : {"fail", "die"}) {
      SCOPED_TRACE(action + " at " + step.text());
      TempDir dir;
      dir.write(start);
      RunResult result = runWithFault(dir, input, step, action, environment);
      EXPECT_EQ(result.files.at("MOX.DAT"), file.bytes());
      EXPECT_EQ(result.files.count("MOX.NEW") + result.files.count("MOX.OLD"), 0u);
      if (action == "die") {
        EXPECT_EQ(result.status, KILLED);
        continue;
      }
      const std::string ending =
          step.call == "open" ? cannotOpen("EXPORT.TXT") : "\n\n Blad zapisu pliku EXPORT.TXT \n";
      EXPECT_EQ(result.status, 1);
      EXPECT_TRUE(endsWith(result.output, crlf(ending))) << result.output;
    }
  }
}

}  // namespace
