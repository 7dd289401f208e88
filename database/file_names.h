// The names of the files the program and its companion tool find without being told, each
// declared once: the database and the two its save rotates through, the portfolio, and the
// journal, which only moxdb reads.
#pragma once

inline constexpr char DATABASE_FILE[] = "MOX.DAT";
inline constexpr char NEW_DATABASE_FILE[] = "MOX.NEW";
inline constexpr char OLD_DATABASE_FILE[] = "MOX.OLD";
inline constexpr char PORTFOLIO_FILE[] = "MERKASTO.PFL";
inline constexpr char JOURNAL_FILE[] = "transakcje.csv";
