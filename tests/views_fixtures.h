// The database the views of moxdb are tested on, and the helpers that read their output, shared
// by the tests of show, value and export.
#pragma once

#include <string>
#include <vector>

#include "harness.h"

// Standard output and standard error apart: data and complaints are checked separately.
inline RunOptions apart() {
  RunOptions options;
  options.errors = ErrorOutput::apart;
  return options;
}

inline RunResult sh(const TempDir& dir, const std::string& command) {
  RunOptions options = apart();
  options.arguments = {"-c", command};
  return runIn(dir, "", options, "/bin/sh");
}

// The line whose first field is `code`.
inline std::vector<std::string> rowOf(const std::string& text, const std::string& code) {
  for (const std::string& line : lines(text)) {
    std::vector<std::string> words = fields(line);
    if (!words.empty() && words[0] == code) return words;
  }
  return {};
}

// Five sessions, the third without a date. ALFA and BETA are quoted throughout, NOWA only in the
// newest, STARA not in the newest, PUSTA never; 4fun and "ZACH BANK" are codes no accounting
// tool takes as they stand.
inline const char* const DATABASE_TEXT = R"(
company 101 code ALFA name Alfa
company 102 code BETA name Beta
company 103 code NOWA name Nowa first 5 span 1
company 104 code STARA name Stara
company 105 code PUSTA name Pusta first 6 span 0
company 106 code 4fun name "4fun media"
company 107 code "ZACH BANK" name Zachodni

session 1 label "2026-12-17" wig 1000
quote ALFA 40 - 0 1000
quote BETA 20 - 0 2000
quote STARA 10 - 0 30
quote 4fun 0.0125 - 0 500000
quote "ZACH BANK" 128.4 - 0 7
session 2 label "18.12.26" wig 1010
quote ALFA 50 - 0 1100
quote BETA 20 - 0 2100
quote STARA 11 - 0 31
quote 4fun 0.013 - 0 400000
quote "ZACH BANK" 0 - 0 0
session 3 label "bez daty" wig 1020
quote ALFA 45 - 0 1200
quote BETA 25 - 0 2200
quote STARA 12 - 0 32
quote 4fun 0 - 0 0
quote "ZACH BANK" 0 - 0 0
session 4 label "21-12-2026" wig 1000
quote ALFA 40 - 0 1300
quote BETA 25 - 0 2300
quote STARA 13 - 0 33
quote 4fun 0 - 0 0
quote "ZACH BANK" 0 - 0 0
session 5 label "2026-12-22" wig 1030
quote ALFA 42 - 0 1400
quote BETA 20 - 0 2400
quote NOWA 12.5 - 0 100
quote STARA 0 - 0 0
quote 4fun 0 - 0 0
quote "ZACH BANK" 130 - 0 9
)";
