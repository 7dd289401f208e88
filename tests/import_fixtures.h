// What the import tests share: a run of `moxdb import`, a small database, the program's export,
// a session's label and quote files of many days.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

// `moxdb import WORDS...` in `dir`.
inline RunResult imported(const TempDir& dir, const std::vector<std::string>& words) {
  std::vector<std::string> all = {"import"};
  all.insert(all.end(), words.begin(), words.end());
  return runMoxdb(dir, all);
}

// Three companies over two sessions, the newest labelled `newest`.
inline std::string smallDatabase(const std::string& newest = "29-12-2023") {
  return "company 101 code ALFA name Alfa\n"
         "company 102 code BETA name Beta\n"
         "company 103 code GAMMA name Gamma\n"
         "session 1 label 28-12-2023 wig 1990\n"
         "quote ALFA 10 - 0 5\nquote BETA 20 - 0 5\nquote GAMMA 30 - 0 5\n"
         "session 2 label \"" +
         newest +
         "\" wig 1995\n"
         "quote ALFA 10.2 - 0 5\nquote BETA 20.2 - 0 5\nquote GAMMA 30.2 - 0 5\n";
}

// The program's export (menu choice 4) from session `first`, its lines without CR LF.
inline std::vector<std::string> exported(const TempDir& dir, int first) {
  RunResult result = runIn(dir, "4OUT.TXT\n" + std::to_string(first) + "\n");
  EXPECT_EQ(result.status, 0) << result.output;
  return crlfLines(dir.read("OUT.TXT"));
}

inline std::string label(int row) {
  const LabelField& field = loaded.sessionLabels[static_cast<size_t>(row)];
  return std::string(reinterpret_cast<const char*>(field.bytes.data() + 1), field.bytes[0]);
}

inline const std::string BOM = "\xef\xbb\xbf";
inline const std::string POLISH = "Data,Otwarcie,Najwyzszy,Najnizszy,Zamkniecie,Wolumen";

// Days from 2024-01-01 on, every one a session, as CSV rows with closes 1, 2, 3 ...
inline std::string dailyRows(int first, int count) {
  using namespace std::chrono;
  std::string text = POLISH + "\n";
  for (int i = first; i < first + count; ++i) {
    year_month_day day{sys_days{2024y / January / 1} + days{i}};
    char row[80];
    std::snprintf(row, sizeof row, "%04d-%02u-%02u,1,1,1,%d.5,%d\n", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()), i + 1,
                  i + 1);
    text += row;
  }
  return text;
}

// ALFA over `sessions` sessions ending 2023-12-31 (labelled DD-MM-YYYY), `dropped` before them.
inline std::string storedSessions(int sessions, int dropped = 0) {
  using namespace std::chrono;
  std::string text = "dropped " + std::to_string(dropped) + "\ncompany 101 code ALFA name Alfa\n";
  for (int i = 0; i < sessions; ++i) {
    year_month_day day{sys_days{2023y / December / 31} - days{sessions - 1 - i}};
    char line[120];
    std::snprintf(line, sizeof line, "session %d label %02u-%02u-%04d wig 1\nquote ALFA 7 - 0 1\n",
                  dropped + i + 1, static_cast<unsigned>(day.day()),
                  static_cast<unsigned>(day.month()), static_cast<int>(day.year()));
    text += line;
  }
  return text;
}
