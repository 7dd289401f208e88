// The archive's page read into rows by column name, the answers that are no such page told for
// what they are, the archive's figures, and the days a fetch asks for, Warsaw's clock included.
#include "tools/moxdb/fetch/archive_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "tools/moxdb/fetch/archive_days.h"

namespace {

const std::string NBSP = "\xC2\xA0";
// The literal is cut after \x99 because a hex escape takes in as many hex digits as follow: joined
// up, the c of "cia" would become part of the escape.
const std::string CLOSE =
    "Kurs zamkni\xC4\x99"
    "cia";

// The menu table stands ahead of the quotes, so a reader that simply took the first table on the
// page would fail these tests.
std::string page(const std::string& heads, const std::string& rows) {
  return "<!DOCTYPE html><html><head><title>Archiwum</title></head><body>"
         "<table class=\"menu\"><tr><td>Akcje</td><td>Indeksy</td></tr></table>"
         "<table class=\"table footable\"><thead><tr>" +
         heads + "</tr></thead><tbody>" + rows + "</tbody></table></body></html>";
}

std::string heads(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += "<th>" + name + "</th>";
  return text;
}

std::string row(const std::vector<std::string>& cells) {
  std::string text = "<tr>";
  for (const std::string& cell : cells) text += "<td class=\"text-right\">" + cell + "</td>";
  return text + "</tr>";
}

const std::vector<std::string> SHARE_HEADS = {
    "Nazwa", "Kod ISIN", "Waluta", "Kurs otwarcia", CLOSE, "Wolumen obrotu (w szt.)"};

TEST(ArchiveTable, RowsComeByColumnNameInAnyOrderWithTheArchivesFigures) {
  // Columns moved about and a name with blanks around it: found by their heads.
  const std::string text =
      page(heads({"Wolumen obrotu (w szt.)", "Waluta", " Nazwa ", CLOSE, "Kod ISIN"}),
           row({"1" + NBSP + "250" + NBSP + "000", "PLN", "\n AMBERBUD\n", "1" + NBSP + "012,50",
                "PLAMBRB00011"}) +
               row({"-", "PLN", "CYFRA", "-", "PLCYFR000012"}) +
               row({"", "PLN", "DELTA", "0,0500", "PLDLT0000010"}) +
               // A note under the table, shorter than its rows.
               row({"Dane opoznione"}));
  ArchiveTable table;
  std::string problem;
  ASSERT_TRUE(readArchiveTable("t", text, TableType::shares, table, problem)) << problem;
  ASSERT_EQ(table.kind, TableKind::quotes);
  // Four body rows go in. The one-cell note is passed over as well as CYFRA, so DELTA, third on
  // the page, lands at index 1.
  ASSERT_EQ(table.rows.size(), 2u);  // CYFRA had no trade and gives no close
  EXPECT_EQ(table.rows[0].name, "AMBERBUD");
  EXPECT_EQ(table.rows[0].isin, "PLAMBRB00011");
  EXPECT_DOUBLE_EQ(table.rows[0].close, 1012.5);
  EXPECT_DOUBLE_EQ(table.rows[0].volume, 1250000);
  EXPECT_FALSE(table.rows[0].noVolume);
  EXPECT_EQ(table.rows[1].name, "DELTA");
  EXPECT_DOUBLE_EQ(table.rows[1].close, 0.05);
  EXPECT_TRUE(table.rows[1].noVolume);
}

TEST(ArchiveTable, TheArchivesPageGivesEveryShareWithItsCloseAndVolumeInShares) {
  // Read in binary so that line ends arrive as stored. If the file did not open, the text would be
  // empty, which counts as notTable, and the check of the kind below would fail.
  std::ifstream file(TEST_DATA_DIR "/archive_page.html", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ArchiveTable table;
  std::string problem;
  ASSERT_TRUE(readArchiveTable("t", text, TableType::shares, table, problem)) << problem;
  ASSERT_EQ(table.kind, TableKind::quotes);
  // One string for all rows lets a mismatch show the whole table. The " -" mark goes only to a row
  // without a volume; CYFRA lacks it, so its zero is a figure that was read.
  std::string rows;
  for (const ArchiveRow& r : table.rows)
    rows += r.name + " " + r.isin + " " + std::to_string(r.close) + " " + std::to_string(r.volume) +
            (r.noVolume ? " -" : "") + "\n";
  EXPECT_EQ(rows,
            "AMBERBUD PLAMBRB00011 12.550000 1250000.000000\n"
            "BETAPOL PLBTPL000018 44.150000 3100.000000\n"
            "CYFRA PLCYFR000012 12.000000 0.000000\n"
            "EUROCO NL0000000011 2.120000 18400.000000\n");
}

TEST(ArchiveTable, AnswersThatAreNoTableAreToldForWhatTheyAre) {
  struct Case {
    const char* name;
    std::string bytes;
    TableKind kind;
    const char* what;
  };
  // `what` stays empty for the kind empty. In the last case it quotes the text only up to its line
  // end.
  const Case cases[] = {
      {"heading alone", page(heads(SHARE_HEADS), ""), TableKind::empty, ""},
      {"the archive's no-data text",
       "<html><body><p>Brak danych dla wybranych kryteri\xC3\xB3w.</p></body></html>",
       TableKind::empty, ""},
      {"a site page", "<!doctype html><html><body><h1>GPW</h1><p>Witamy</p></body></html>",
       TableKind::notTable, "strona HTML bez tabeli notowan"},
      {"a verify page",
       "<html><body><form id=\"challenge-form\">Verify you are human</form></body></html>",
       TableKind::notTable, "strona weryfikacji (captcha) zamiast tabeli notowan"},
      {"a quota text", "Rate limit exceeded, try again tomorrow", TableKind::notTable,
       "komunikat o limicie zapytan zamiast tabeli notowan"},
      {"a spreadsheet", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(50, '\0'),
       TableKind::notTable, "arkusz .xls zamiast strony HTML"},
      {"nothing", "", TableKind::notTable, "pusta odpowiedz"},
      {"other text", "Service moved\nsee elsewhere", TableKind::notTable,
       "tekst \"Service moved\" zamiast strony z tabela notowan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveTable table;
    std::string problem;
    // An answer that is no table is still a successful read: true comes back, and kind and what
    // tell the outcome.
    ASSERT_TRUE(readArchiveTable("t", c.bytes, TableType::shares, table, problem)) << problem;
    EXPECT_EQ(table.kind, c.kind);
    EXPECT_EQ(table.what, c.what);
  }
}

// The first argument, "p" here, heads the message, and the table type sets the columns needed:
// four for shares, only the name and the close for indices. Others, such as Waluta, may be absent
// without being named.
TEST(ArchiveTable, AMissingColumnOrABadFigureIsRefusedSayingWhatWasExpected) {
  struct Case {
    const char* name;
    std::string bytes;
    TableType type;
    const char* problem;
  };
  // Messages spell the close's head without the Polish letter it has on the page, and count body
  // rows from 1.
  const Case cases[] = {
      {"no close",
       page(heads({"Nazwa", "Kod ISIN", "Wolumen obrotu (w szt.)"}), row({"A", "I", "1"})),
       TableType::shares,
       "p: tabela bez kolumn Kurs zamkniecia (oczekiwano kolumn: Nazwa, Kod ISIN, Kurs "
       "zamkniecia, Wolumen obrotu (w szt.))"},
      {"indices need no volume nor ISIN, but a close",
       page(heads({"Nazwa", "Kurs otwarcia"}), row({"WIG", "1,00"})), TableType::indices,
       "p: tabela bez kolumn Kurs zamkniecia (oczekiwano kolumn: Nazwa, Kurs zamkniecia)"},
      {"a close that is no number",
       page(heads(SHARE_HEADS), row({"ALFA", "I", "PLN", "1", "12.5x", "3"})), TableType::shares,
       "p: wiersz 1 (ALFA): kurs zamkniecia \"12.5x\" nie jest liczba"},
      {"a negative volume", page(heads(SHARE_HEADS), row({"ALFA", "I", "PLN", "1", "2,00", "-3"})),
       TableType::shares, "p: wiersz 1 (ALFA): wolumen \"-3\" nie jest liczba"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveTable table;
    std::string problem;
    EXPECT_FALSE(readArchiveTable("p", c.bytes, c.type, table, problem));
    EXPECT_EQ(problem, c.problem);
  }
}

TEST(ArchiveTable, FiguresAreReadAsTheArchiveWritesThem) {
  struct Case {
    std::string text;
    bool read;
    double value;
  };
  // A comma marks the decimals and a blank of either kind parts the thousands; a second comma, an
  // exponent or a unit spoils the whole figure.
  const Case cases[] = {
      {"12,50", true, 12.5},
      {"1 234,56", true, 1234.56},
      {"1" + NBSP + "234", true, 1234},
      {"-0,26", true, -0.26},
      {"0", true, 0},
      {"", false, 0},
      {"-", false, 0},
      {"12,5,0", false, 0},
      {"1e5", false, 0},
      {"12 zl", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects -1, so a figure reported as read but never stored shows up, even where 0 is
    // the right answer.
    double value = -1;
    EXPECT_EQ(archiveNumber(c.text, value), c.read);
    if (c.read) {
      EXPECT_DOUBLE_EQ(value, c.value);
    }
  }
}

using namespace std::chrono;

// Inside this namespace the name hides std::chrono::day, which the using directive brings in as if
// at global scope, so day(2027, 1, 4) calls this function.
Day day(int y, unsigned m, unsigned d) {
  return dayOf(year(y) / month(m) / d);
}

TEST(ArchiveDays, WarsawsDateFollowsItsWinterAndSummerTime) {
  struct Case {
    sys_seconds utc;
    Day warsaw;
  };
  // Times near Warsaw's midnight show which offset was applied. In January 22:59 UTC is 23:59
  // there, and a minute later the date changes. On 31 October 22:30 UTC is 23:30 at UTC+1, still
  // that day, where UTC+2 would give 00:30 on 1 November.
  const Case cases[] = {
      // Winter: UTC+1.
      {sys_days(year(2027) / 1 / 4) + hours(22) + minutes(59), day(2027, 1, 4)},
      {sys_days(year(2027) / 1 / 4) + hours(23), day(2027, 1, 5)},
      // Summer from the last Sunday of March, 01:00 UTC: UTC+2.
      {sys_days(year(2027) / 3 / 28) + seconds(3599), day(2027, 3, 28)},
      {sys_days(year(2027) / 6 / 30) + hours(22), day(2027, 7, 1)},
      {sys_days(year(2027) / 6 / 30) + hours(21) + minutes(59), day(2027, 6, 30)},
      // Back to winter on the last Sunday of October, 01:00 UTC.
      {sys_days(year(2027) / 10 / 30) + hours(22), day(2027, 10, 31)},
      {sys_days(year(2027) / 10 / 31) + hours(22) + minutes(30), day(2027, 10, 31)},
      {sys_days(year(2027) / 10 / 31) + hours(23), day(2027, 11, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utc.time_since_epoch().count());
    EXPECT_EQ(warsawDay(system_clock::time_point(c.utc)), c.warsaw);
  }
}

TEST(ArchiveDays, OnlyWeekdaysAreAskedAndNoMoreThanTheWindowHolds) {
  // Friday to Tuesday: the weekend left out.
  EXPECT_EQ(weekdaysBetween(day(2027, 1, 1), day(2027, 1, 5), 300),
            (std::vector<Day>{day(2027, 1, 1), day(2027, 1, 4), day(2027, 1, 5)}));
  // 2 and 3 January 2027 are a Saturday and a Sunday, so nothing is left to ask for.
  EXPECT_TRUE(weekdaysBetween(day(2027, 1, 2), day(2027, 1, 3), 300).empty());
  EXPECT_TRUE(weekdaysBetween(day(2027, 1, 5), day(2027, 1, 4), 300).empty());
  // Two years back: the newest 300 weekdays, ending today.
  const std::vector<Day> days = weekdaysBetween(day(2025, 1, 1), day(2027, 1, 5), 300);
  // Asserted, not merely expected, because back() and front() must not be called on an empty
  // vector.
  ASSERT_EQ(days.size(), 300u);
  EXPECT_EQ(days.back(), day(2027, 1, 5));
  // 300 weekdays make 60 weeks, or 420 days. That far before Tuesday 5 January 2027 lies Tuesday
  // 11 November 2025, and the window starts on the day after it.
  EXPECT_EQ(days.front(), day(2025, 11, 12));
  EXPECT_EQ(queryDate(day(2027, 1, 5)), "05-01-2027");
}

}  // namespace
