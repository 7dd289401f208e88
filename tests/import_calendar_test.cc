// moxdb import's calendar: which index dates become sessions when the company files end sooner or
// start later, the stored sessions without data that a later file fills, the new companies
// whose rows never reach the sessions that stay, and files imported in parts storing what one
// import of them all stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "harness.h"

namespace {

using namespace std::chrono;

const std::string POLISH = "Data,Otwarcie,Najwyzszy,Najnizszy,Zamkniecie,Wolumen";

std::string iso(sys_days day) {
  const year_month_day date{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// `count` working days from `first` on (weekends skipped, as the exchange does).
std::vector<std::string> workingDays(sys_days first, int count) {
  std::vector<std::string> dates;
  for (sys_days day = first; static_cast<int>(dates.size()) < count; day += days{1})
    if (weekday{day} != Saturday && weekday{day} != Sunday) dates.push_back(iso(day));
  return dates;
}

// A daily download in the Polish form over `dates`, closes `close`, `close` + 1 ...
std::string daily(const std::vector<std::string>& dates, double close) {
  std::string text = POLISH + "\r\n";
  for (const std::string& date : dates) {
    char row[96];
    std::snprintf(row, sizeof row, "%s,%.2f,%.2f,%.2f,%.2f,%d\r\n", date.c_str(), close, close + 1,
                  close - 1, close, 1000 + static_cast<int>(close));
    text += row;
    close += 1;
  }
  return text;
}

std::vector<std::string> slice(const std::vector<std::string>& days, size_t from, size_t to) {
  return std::vector<std::string>(days.begin() + static_cast<long>(from),
                                  days.begin() + static_cast<long>(to));
}

bool says(const RunResult& result, const std::string& text) {
  return result.output.find(text) != std::string::npos;
}

// The program's export from session `first`, its lines without CR LF.
std::vector<std::string> exported(const TempDir& dir, int first) {
  RunResult result = runIn(dir, "4OUT.TXT\n" + std::to_string(first) + "\n");
  EXPECT_EQ(result.status, 0) << result.output;
  return crlfLines(dir.read("OUT.TXT"));
}

const std::string TWO_COMPANIES =
    "company 101 code ALFA name Alfa\ncompany 102 code BETA name Beta\n"
    "session 1 label 2022-04-07 wig 60000\nquote ALFA 10 - 0 5\nquote BETA 20 - 0 5\n"
    "session 2 label 2022-04-08 wig 60100\nquote ALFA 11 - 0 5\nquote BETA 21 - 0 5\n";

// A WIG history downloaded two weeks after the company files: its last sessions wait for them,
// and the later download both adds them and fills the sessions BETA's shorter file left empty.
TEST(ImportCalendar, IndexSessionsAfterTheCompaniesWaitForTheirRows) {
  const std::vector<std::string> days = workingDays(sys_days{2022y / April / 11}, 20);
  TempDir dir;
  buildDatabase(dir, TWO_COMPANIES);
  dir.write("wig.csv", daily(days, 60000));
  dir.write("alfa_d.csv", daily(slice(days, 0, 10), 12));
  dir.write("beta_d.csv", daily(slice(days, 0, 8), 22));
  RunResult first = runMoxdb(dir, {"import", "wig.csv", "alfa_d.csv", "beta_d.csv"});
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_TRUE(says(first, "Nowe sesje: 10, od 2022-04-11 do 2022-04-22 (daty WIG)"))
      << first.output;
  EXPECT_TRUE(says(first, "BETA             8            0          2")) << first.output;
  EXPECT_TRUE(says(first,
                   "Sesje WIG po ostatniej dacie spolek (2022-04-22) zostawione na pozniej: 10, "
                   "od 2022-04-25\n"))
      << first.output;

  dir.write("alfa_d.csv", daily(days, 12));
  dir.write("beta_d.csv", daily(days, 22));
  RunResult later = runMoxdb(dir, {"import", "--dry-run", "wig.csv", "alfa_d.csv", "beta_d.csv"});
  ASSERT_EQ(later.status, 0) << later.output;
  for (const RunResult& result :
       {later, runMoxdb(dir, {"import", "wig.csv", "alfa_d.csv", "beta_d.csv"})}) {
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(says(result, "Nowe sesje: 10, od 2022-04-25 do 2022-05-06 (daty WIG)"))
        << result.output;
    EXPECT_TRUE(says(result, "Uzupelnione zapisane sesje bez danych: BETA 2\n")) << result.output;
    EXPECT_FALSE(says(result, "zostawione na pozniej")) << result.output;
  }
  const std::vector<std::string> lines = exported(dir, 10);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[1], "10\t60007.0\t19.0\t29.0");  // 2022-04-20, BETA's last row at first
  EXPECT_EQ(lines[2], "11\t60008.0\t20.0\t30.0");  // filled by the later file
  EXPECT_EQ(lines[13], "22\t60019.0\t31.0\t41.0");
}

// A session stored without a company's quote takes the quote a file has for its date; a carried
// price is a quote and stays, and a file that only fills is written all the same.
TEST(ImportCalendar, StoredSessionsWithoutDataAreFilledAndCarriedOnesKept) {
  TempDir dir;
  buildDatabase(dir,
                "company 101 code ALFA name Alfa\ncompany 102 code BETA name Beta\n"
                "session 1 label 02.01.24 wig 1\nquote ALFA 10 - 0 5\nquote BETA 0 - 0 0\n"
                "session 2 label 2024-01-03 wig 1\nquote ALFA 11 - 0 5\nquote BETA 20 - 0 0\n"
                "session 3 label \"sesja 3\" wig 1\nquote ALFA 12 - 0 5\nquote BETA 0 - 0 0\n"
                "session 4 label 2024-01-05 wig 1\nquote ALFA 13 - 0 5\nquote BETA 0 - 0 0\n");
  dir.write("beta.csv", POLISH +
                            "\n2024-01-02,1,1,1,19.5,700\n2024-01-03,1,1,1,20.5,800\n"
                            "2024-01-04,1,1,1,21.5,900\n2024-01-05,1,1,1,22.5,950\n");
  const std::string before = dir.read("MOX.DAT");
  RunResult dry = runMoxdb(dir, {"import", "--dry-run", "--after", "2024-01-05", "beta.csv"});
  ASSERT_EQ(dry.status, 0) << dry.output;
  EXPECT_TRUE(says(dry, "Nowe sesje: 0\nUzupelnione zapisane sesje bez danych: BETA 2\n"))
      << dry.output;
  EXPECT_EQ(dir.read("MOX.DAT"), before);
  RunResult result = runMoxdb(dir, {"import", "--after", "2024-01-05", "beta.csv"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(says(result, "Zapisano MOX.DAT")) << result.output;
  EXPECT_EQ(
      exported(dir, 1),
      (std::vector<std::string>{"\tWIG\tALFA      \tBETA      ", "1\t1.0\t10.0\t19.5",
                                "2\t1.0\t11.0\t20.0", "3\t1.0\t12.0\t0.0", "4\t1.0\t13.0\t22.5"}));
  // Nothing left to fill: nothing is written.
  EXPECT_TRUE(says(runMoxdb(dir, {"import", "--after", "2024-01-05", "beta.csv"}),
                   "Brak nowych sesji po 2024-01-05; baza nie zostala zmieniona"));
}

// A database ending 2022-03-25 and an index that goes on only in 2023: the months between would
// be skipped for good, so the import stops unless told they may be.
TEST(ImportCalendar, AnIndexThatStartsLongAfterTheDatabaseIsRefusedUnlessAllowed) {
  const std::string database =
      "company 101 code ALFA name Alfa\n"
      "session 1 label 24.03.22 wig 1\nquote ALFA 10 - 0 5\n"
      "session 2 label 25.03.22 wig 1\nquote ALFA 11 - 0 5\n";
  const std::vector<std::string> spring = workingDays(sys_days{2022y / March / 28}, 5);
  const std::vector<std::string> winter = workingDays(sys_days{2023y / January / 2}, 5);
  std::vector<std::string> alfa = spring;
  alfa.insert(alfa.end(), winter.begin(), winter.end());
  struct Case {
    const char* name;
    std::vector<std::string> wig;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"it starts the next week", workingDays(sys_days{2022y / April / 1}, 3), false},
      {"it holds the newest stored date", {"2022-03-25", "2023-01-02"}, false},
      {"it starts ten days later", workingDays(sys_days{2022y / April / 4}, 3), true},
      {"it starts nine months later", winter, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    buildDatabase(dir, database);
    dir.write("wig.csv", daily(test.wig, 60000));
    dir.write("alfa.csv", daily(alfa, 12));
    const FileMap before = dir.files();
    RunResult result = runMoxdb(dir, {"import", "wig.csv", "alfa.csv"});
    EXPECT_EQ(result.status, test.refused ? 1 : 0) << result.output;
    if (test.refused) {
      EXPECT_TRUE(says(result,
                       "moxdb: najnowsza data w bazie to 2022-03-25, a pierwsza pozniejsza "
                       "data WIG w zrodlach to " +
                           test.wig.front()))
          << result.output;
      EXPECT_TRUE(says(result, "--allow-gap")) << result.output;
      EXPECT_EQ(dir.files(), before);
    }
  }
  // Allowed, the rows the gap leaves out are counted as those after the index's end are.
  TempDir dir;
  buildDatabase(dir, database);
  dir.write("wig.csv", daily(winter, 60000));
  dir.write("alfa.csv", daily(alfa, 12));
  RunResult allowed = runMoxdb(dir, {"import", "--allow-gap", "wig.csv", "alfa.csv"});
  ASSERT_EQ(allowed.status, 0) << allowed.output;
  EXPECT_TRUE(says(allowed, "Nowe sesje: 5, od 2023-01-02 do 2023-01-06 (daty WIG)"));
  EXPECT_TRUE(says(allowed,
                   "Pominiete wiersze przed pierwsza data WIG (2023-01-02): 5, od 2022-03-28: "
                   "ALFA\n"))
      << allowed.output;
}

// Of 400 new sessions the newest 300 stay. A history that ends among the oldest 100 would give a
// company of 300 zeros; one that starts among them is stored from the first session that stays.
TEST(ImportCalendar, ANewCompanyNeedsAQuoteInTheSessionsThatStay) {
  const std::vector<std::string> days = workingDays(sys_days{2020y / January / 1}, 400);
  TempDir dir;
  buildDatabase(dir, "company 101 code ALFA name Alfa\n");
  dir.write("wig.csv", daily(days, 50000));
  dir.write("alfa.csv", daily(days, 10));
  std::string kghm = "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\n";
  for (size_t i = 0; i < 50; ++i) {
    std::string date = days[i];
    date.erase(7, 1).erase(4, 1);
    kghm += "KGHM," + date + ",100,101,99,100.5,3794\n";
  }
  dir.write("kghm.mst", kghm);
  dir.write("nowa.csv", daily(slice(days, 50, 400), 5));
  RunResult result =
      runMoxdb(dir, {"import", "--add", "wig.csv", "alfa.csv", "kghm.mst", "nowa.csv"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(says(result, "Nowe spolki: NOWA (od " + days[100] + ")\n")) << result.output;
  // The table counts what the 300 stored sessions hold, not the sessions pushed out again.
  EXPECT_TRUE(says(result, "ALFA           300            0          0\n")) << result.output;
  EXPECT_TRUE(says(result, "NOWA           300            0          0\n")) << result.output;
  EXPECT_TRUE(says(result, "Nie dodane spolki (brak notowan w sesjach, ktore zostaja w bazie, od " +
                               days[100] + "): KGHM (notowania do " + days[49] + ")\n"))
      << result.output;
  ASSERT_EQ(runMoxdb(dir, {"check"}).status, 0);
  load(dir.read("MOX.DAT"));
  ASSERT_EQ(loaded.companyCount, 2);
  EXPECT_EQ(loaded.companies[1].sessionSpan, 300);
  EXPECT_EQ(loaded.priceTable[1][0], 55.0f);  // its 51st row, the first session kept
}

// Working days from `first` to `last`.
std::vector<std::string> workingDaysTo(sys_days first, sys_days last) {
  std::vector<std::string> dates;
  for (sys_days day = first; day <= last; day += days{1})
    if (weekday{day} != Saturday && weekday{day} != Sunday) dates.push_back(iso(day));
  return dates;
}

// A .mst history that ends in 2010 is no company of a window that starts after it: the same
// words whether its last rows fall among the sessions pushed out or before the first new one.
TEST(ImportCalendar, AnOldHistoryIsNotAddedWhereverTheIndexStarts) {
  std::string kghm = "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\n";
  for (std::string date : workingDaysTo(sys_days{2008y / January / 2}, sys_days{2010y / May / 4}))
    kghm += "KGHM," + date.erase(7, 1).erase(4, 1) + ",100,101,99,100.5,3794\r\n";
  for (sys_days start : {sys_days{2010y / January / 4}, sys_days{2020y / January / 2}}) {
    const std::vector<std::string> wig = workingDays(start, 400);
    SCOPED_TRACE(wig.front());
    TempDir dir;
    buildDatabase(dir, "company 101 code ALFA name Alfa\n");
    dir.write({{"wig_d.csv", daily(wig, 50000)}, {"alfa.csv", daily(wig, 10)}, {"KGHM.mst", kghm}});
    RunResult result = runMoxdb(dir, {"import", "--add", "wig_d.csv", "alfa.csv", "KGHM.mst"});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(
        says(result, "Nie dodane spolki (brak notowan w sesjach, ktore zostaja w bazie, od " +
                         wig[100] + "): KGHM (notowania do 2010-05-04)\n"))
        << result.output;
    EXPECT_FALSE(says(result, "Pominiete tickery")) << result.output;
  }
}

// A company first imported from a shorter file: a later, longer one fills both the sessions
// after its rows and those before its window, which then starts earlier.
TEST(ImportCalendar, RowsBeforeACompanysWindowFillItsStoredSessions) {
  const std::vector<std::string> days =
      workingDaysTo(sys_days{2022y / January / 3}, sys_days{2022y / March / 31});
  const auto from =
      static_cast<size_t>(std::find(days.begin(), days.end(), "2022-02-01") - days.begin());
  const auto to =
      static_cast<size_t>(std::find(days.begin(), days.end(), "2022-03-16") - days.begin());
  TempDir dir;
  dir.write({{"wig_d.csv", daily(days, 60000)},
             {"pkn_d.csv", daily(days, 50)},
             {"alr_d.csv", daily(slice(days, from, to), 30)}});
  ASSERT_EQ(runMoxdb(dir, {"import", "--add", "wig_d.csv", "pkn_d.csv", "alr_d.csv"}).status, 0);
  load(dir.read("MOX.DAT"));
  ASSERT_EQ(loaded.companies[1].firstSession, static_cast<int16_t>(from + 1));

  dir.write("alr_d.csv", daily(days, 10));
  const std::string before = dir.read("MOX.DAT");
  const std::string filled = "Uzupelnione zapisane sesje bez danych: ALR " +
                             std::to_string(days.size() - (to - from)) + "\n";
  RunResult dry = runMoxdb(dir, {"import", "--dry-run", "alr_d.csv"});
  EXPECT_EQ(dry.status, 0) << dry.output;
  EXPECT_TRUE(says(dry, filled)) << dry.output;
  EXPECT_EQ(dir.read("MOX.DAT"), before);
  RunResult result = runMoxdb(dir, {"import", "alr_d.csv"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(says(result, filled)) << result.output;
  ASSERT_EQ(runMoxdb(dir, {"check"}).status, 0);
  load(dir.read("MOX.DAT"));
  EXPECT_EQ(loaded.companies[1].firstSession, 1);
  EXPECT_EQ(loaded.companies[1].sessionSpan, loaded.sessionCount);
  EXPECT_EQ(loaded.priceTable[1][0], 10.0f);     // the later file's first row
  EXPECT_EQ(loaded.priceTable[1][from], 30.0f);  // kept from the first file
  EXPECT_EQ(loaded.priceTable[1][days.size() - 1], static_cast<float>(10 + days.size() - 1));
}

// A week of the exchange's session files, one a day as it publishes them: ALFA on every day,
// BETA missing for two days, GAMMA listed from the fourth, DELTA gone after the third.
FileMap sessionFiles(std::vector<std::string>& names) {
  const std::vector<std::string> days = workingDays(sys_days{2024y / January / 2}, 6);
  const struct {
    const char* ticker;
    double close;
    size_t from, to;
    std::vector<size_t> missing;
  } companies[] = {{"ALFA", 10, 0, 6, {}},
                   {"BETA", 20, 0, 6, {2, 3}},
                   {"GAMMA", 30, 3, 6, {}},
                   {"DELTA", 40, 0, 3, {}}};
  FileMap files;
  names.clear();
  for (size_t i = 0; i < days.size(); ++i) {
    std::string date = days[i];
    date.erase(7, 1).erase(4, 1);
    char row[96];
    std::snprintf(row, sizeof row, "WIG,%s,1,1,1,%.2f,0\r\n", date.c_str(),
                  70000.0 + 10.0 * static_cast<double>(i));
    std::string text = row;
    for (const auto& company : companies) {
      if (i < company.from || i >= company.to ||
          std::count(company.missing.begin(), company.missing.end(), i) > 0)
        continue;
      const double close = company.close + 0.5 * static_cast<double>(i);
      std::snprintf(row, sizeof row, "%s,%s,%.2f,%.2f,%.2f,%.2f,%zu\r\n", company.ticker,
                    date.c_str(), close, close + 1, close - 1, close, 1000 + i);
      text += row;
    }
    names.push_back(date + ".prn");
    files[names.back()] = text;
  }
  return files;
}

// The same session files give the same database whether imported at once, in two parts split
// at any day, or day by day: a company missing on a day carries its previous close (volume 0)
// wherever the parts meet, into a database made by the first part or one that held sessions.
TEST(ImportCalendar, FilesImportedInPartsStoreWhatOneImportOfThemStores) {
  std::vector<std::string> names;
  const FileMap files = sessionFiles(names);
  const std::string stored =
      "company 101 code ALFA name Alfa\ncompany 102 code BETA name Beta\n"
      "session 1 label 2023-12-28 wig 69000\nquote ALFA 9 - 0 5\nquote BETA 19 - 0 5\n"
      "session 2 label 2023-12-29 wig 69100\nquote ALFA 9.5 - 0 5\nquote BETA 0 - 0 0\n";
  for (const std::string& start : {std::string(), stored}) {
    SCOPED_TRACE(start.empty() ? "no database" : "a database of two sessions");
    // Each import takes the files of one part, in order.
    auto importedInParts = [&](const std::vector<size_t>& ends) {
      TempDir dir;
      if (!start.empty()) buildDatabase(dir, start);
      dir.write(files);
      size_t from = 0;
      for (size_t end : ends) {
        std::vector<std::string> arguments = {"import", "--add"};
        arguments.insert(arguments.end(), names.begin() + static_cast<long>(from),
                         names.begin() + static_cast<long>(end));
        RunResult result = runMoxdb(dir, arguments);
        EXPECT_EQ(result.status, 0) << result.output;
        from = end;
      }
      return dir.read("MOX.DAT");
    };
    const std::string whole = importedInParts({names.size()});
    load(whole);
    const size_t first = start.empty() ? 0 : 2;  // the row of 2024-01-02
    ASSERT_EQ(loaded.companyCount, 4);
    // BETA's two missing days carry its close of 2024-01-03, with no volume.
    EXPECT_EQ(loaded.priceTable[1][first + 2], 20.5f);
    EXPECT_EQ(loaded.priceTable[1][first + 3], 20.5f);
    EXPECT_EQ(loaded.secondTable[1][first + 3], 0.0f);
    EXPECT_EQ(loaded.priceTable[2][first + 3], 0.0f);  // DELTA after its last row
    if (!start.empty()) {
      EXPECT_EQ(loaded.priceTable[1][1], 19.0f);  // its stored 0, carried
    }
    for (size_t split = 1; split < names.size(); ++split) {
      SCOPED_TRACE("split before " + names[split]);
      EXPECT_EQ(importedInParts({split, names.size()}), whole);
    }
    std::vector<size_t> daily;
    for (size_t end = 1; end <= names.size(); ++end) daily.push_back(end);
    EXPECT_EQ(importedInParts(daily), whole) << "day by day";
  }
}

// With --add, a company whose rows all fall in stored sessions fills its column there as the
// stored sessions without data are filled, and is added; one with nothing to store is named.
TEST(ImportCalendar, ANewCompanyOfStoredSessionsOnlyFillsThem) {
  const std::string database =
      "company 101 code ALFA name Alfa\n"
      "session 1 label 2024-01-02 wig 70000\nquote ALFA 10 - 0 5\n"
      "session 2 label 2024-01-03 wig 70010\nquote ALFA 11 - 0 5\n"
      "session 3 label 2024-01-04 wig 70020\nquote ALFA 12 - 0 5\n"
      "session 4 label 2024-01-05 wig 70030\nquote ALFA 13 - 0 5\n";
  struct Case {
    const char* name;
    FileMap files;
    std::string said;
    std::vector<float> closes;  // GAMMA's stored ones, from 2024-01-02 on; none when not added
    std::vector<float> volumes;
  };
  const std::vector<Case> cases = {
      {"rows on two stored sessions, none between",
       {{"gamma_d.csv", POLISH + "\n2024-01-03,1,1,1,30.5,700\n2024-01-05,1,1,1,31.5,800\n"}},
       "Nowe sesje: 0\nNowe spolki: GAMMA (od 2024-01-03)\n",
       {0, 30.5f, 30.5f, 31.5f},
       {0, 700, 0, 800}},
      {"rows on a stored session and a new one",
       {{"gamma_d.csv", POLISH + "\n2024-01-04,1,1,1,30.5,700\n2024-01-08,1,1,1,31.5,800\n"},
        {"wig_d.csv", POLISH + "\n2024-01-08,1,1,1,70040,0\n"}},
       "Nowe sesje: 1, od 2024-01-08 do 2024-01-08 (daty WIG)",
       {0, 0, 30.5f, 30.5f, 31.5f},
       {0, 0, 700, 0, 800}},
      {"rows before the stored sessions only",
       {{"gamma_d.csv", POLISH + "\n2023-12-28,1,1,1,30.5,700\n2023-12-29,1,1,1,31.5,800\n"}},
       "Brak nowych sesji po 2024-01-05; baza nie zostala zmieniona\n"
       "Pominiete tickery (nie ma ich w bazie albo brak nowych sesji): GAMMA\n",
       {},
       {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    buildDatabase(dir, database);
    dir.write(test.files);
    std::vector<std::string> arguments = {"import", "--add"};
    for (const auto& [name, bytes] : test.files) arguments.push_back(name);
    const std::string before = dir.read("MOX.DAT");
    RunResult result = runMoxdb(dir, arguments);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(says(result, test.said)) << result.output;
    if (test.closes.empty()) {
      EXPECT_EQ(dir.read("MOX.DAT"), before);
      continue;
    }
    EXPECT_TRUE(says(result, "Nowe spolki: GAMMA (od 2024-01-0")) << result.output;
    ASSERT_EQ(runMoxdb(dir, {"check"}).status, 0);
    load(dir.read("MOX.DAT"));
    ASSERT_EQ(loaded.companyCount, 2);
    ASSERT_EQ(loaded.sessionCount, static_cast<int>(test.closes.size()));
    const auto firstQuoted = static_cast<int>(
        std::find_if(test.closes.begin(), test.closes.end(), [](float c) { return c != 0; }) -
        test.closes.begin());
    EXPECT_EQ(loaded.companies[1].firstSession, firstQuoted + 1);
    EXPECT_EQ(loaded.companies[1].sessionSpan, loaded.sessionCount - firstQuoted);
    for (size_t row = 0; row < test.closes.size(); ++row) {
      EXPECT_EQ(loaded.priceTable[1][row], test.closes[row]) << row;
      EXPECT_EQ(loaded.secondTable[1][row], test.volumes[row]) << row;
    }
  }
}

// A company file whose rows all lie after the index's last date gives no session a value, so it
// keeps no index session: those after the other companies' rows wait for them, in a new
// database as in one that holds both companies.
TEST(ImportCalendar, RowsAfterTheIndexKeepNoSession) {
  const std::vector<std::string> days = workingDays(sys_days{2024y / January / 2}, 8);
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "a database of both companies" : "a new database");
    TempDir dir;
    if (existing)
      buildDatabase(dir,
                    "company 101 code ALFA name Alfa\ncompany 102 code BETA name Beta\n"
                    "session 1 label 2023-12-29 wig 69000\nquote ALFA 9 - 0 5\n"
                    "quote BETA 19 - 0 5\n");
    dir.write({{"wig_d.csv", daily(slice(days, 0, 5), 70000)},
               {"alfa_d.csv", daily(slice(days, 0, 2), 10)},
               {"beta_d.csv", daily(slice(days, 6, 8), 20)}});
    std::vector<std::string> arguments = {"import", "wig_d.csv", "alfa_d.csv", "beta_d.csv"};
    if (!existing) arguments.insert(arguments.begin() + 1, "--add");
    RunResult result = runMoxdb(dir, arguments);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(says(result, "Nowe sesje: 2, od 2024-01-02 do 2024-01-03 (daty WIG)"))
        << result.output;
    EXPECT_TRUE(says(result,
                     "Sesje WIG po ostatniej dacie spolek (2024-01-03) zostawione na pozniej: 3, "
                     "od 2024-01-04\n"))
        << result.output;
    EXPECT_TRUE(says(result,
                     "Pominiete wiersze po ostatniej dacie WIG (2024-01-08): 2, od 2024-01-10: "
                     "BETA\n"))
        << result.output;
    load(dir.read("MOX.DAT"));
    EXPECT_EQ(loaded.sessionCount, existing ? 3 : 2);
    EXPECT_EQ(loaded.companyCount, existing ? 2 : 1);
    if (existing) {
      EXPECT_EQ(loaded.priceTable[1][1], 0.0f);  // BETA: no row up to 2024-01-03
    }
  }
  // A file that only fills a stored session feeds no new one, and still keeps them for later.
  TempDir dir;
  buildDatabase(dir,
                "company 101 code ALFA name Alfa\nsession 1 label 2024-01-02 wig 69000\n"
                "quote ALFA 0 - 0 0\nsession 2 label 2024-01-03 wig 69100\nquote ALFA 9 - 0 5\n");
  dir.write({{"wig_d.csv", daily(slice(days, 2, 5), 70000)},
             {"alfa_d.csv", daily(slice(days, 0, 1), 10)}});
  RunResult result = runMoxdb(dir, {"import", "wig_d.csv", "alfa_d.csv"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(says(result,
                   "Nowe sesje: 0\nSesje WIG po ostatniej dacie spolek (2024-01-02) zostawione "
                   "na pozniej: 3, od 2024-01-04\nUzupelnione zapisane sesje bez danych: ALFA 1\n"))
      << result.output;
}

}  // namespace
