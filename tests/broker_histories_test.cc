// The histories of ING BM, DEGIRO and XTB, as these brokers export them (tests/data/brokers),
// imported into the journal: each compared line by line with the journal a person would write
// from it, re-imported, and checked through `gains` against a FIFO of this test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "tools/moxdb/brokers/broker_file.h"

extern const BrokerReader ING_READER;
extern const BrokerReader DEGIRO_READER;
extern const BrokerReader XTB_READER;
extern const BrokerReader XTB_WORKBOOK_READER;

namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/brokers/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* const DATABASE_TEXT = R"(
company 101 code PKN name Orlen
company 102 code LPP name Lpp
company 103 code CDR name Cdprojekt
company 104 code KGHM name Kghm
company 105 code PZU name Pzu
session 1 label "2024-12-30" wig 1000
quote PKN 60 - 0 1
quote LPP 15000 - 0 1
quote CDR 130 - 0 1
quote KGHM 125 - 0 1
quote PZU 48 - 0 1
session 2 label "2025-01-10" wig 1000
quote PKN 61 - 0 1
quote LPP 15100 - 0 1
quote CDR 131 - 0 1
quote KGHM 126 - 0 1
quote PZU 49 - 0 1
)";

const char* const HEADER =
    "Data;Rodzaj;Kod;Liczba;Cena;Prowizja;Kwota;Uwagi;Rachunek;Rozliczenie\n";

// The journal a person would write from the ING file: one line a fill, the order's number in
// Uwagi, the two equal fills of one order kept both.
const char* const ING_JOURNAL =
    "2024-01-02 09:05:12;kupno;PKN;40;62.50;9.75;;ING 812345601;ING;\n"
    "2024-01-02 09:05:12;kupno;PKN;40;62.50;9.75;;ING 812345601;ING;\n"
    "2024-01-02 09:06:40;kupno;PKN;20;62.48;4.87;;ING 812345601;ING;\n"
    "2024-03-15 14:22:03;kupno;LPP;1;12480.00;48.67;;ING 815550010;ING;\n"
    "2024-04-04 10:01:55;kupno;CDR;25;110.40;10.76;;ING 816000222;ING;\n"
    "2024-06-10 10:15:00;sprzedaz;PKN;70;68.10;18.59;;ING 820000111;ING;\n"
    "2024-09-18 15:40:21;sprzedaz;CDR;25;121.00;11.80;;ING 824440777;ING;\n"
    "2024-12-05 09:30:00;sprzedaz;LPP;1;14950.00;58.31;;ING 829990001;ING;\n"
    "2025-01-07 11:02:09;sprzedaz;PKN;30;55.00;6.44;;ING 830100055;ING;\n";

// DEGIRO's Warsaw rows, oldest first; the fee charged in euro taken at the row's own rate
// (4.00 EUR x 4.3075 = 17.23 zl) and said in Uwagi; the Apple and SAP rows are not Warsaw's.
const char* const DEGIRO_JOURNAL =
    "2024-03-04 09:30:00;kupno;KGHM;15;118.0000;17.23;;DEGIRO "
    "1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d oplata 4.00 EUR po kursie 4.3075;DEGIRO;\n"
    "2024-05-06 11:41:00;kupno;PZU;50;47.2000;0.00;;DEGIRO 5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9;"
    "DEGIRO;\n"
    "2024-08-20 09:12:00;kupno;KGHM;10;140.2000;8.56;;DEGIRO "
    "c3d2a1b0-1e2f-4a5b-8c7d-9e0f1a2b3c4d oplata 2.00 EUR po kursie 4.2810;DEGIRO;\n"
    "2024-08-20 09:12:00;kupno;KGHM;10;140.2000;8.56;;DEGIRO "
    "c3d2a1b0-1e2f-4a5b-8c7d-9e0f1a2b3c4d oplata 2.00 EUR po kursie 4.2810;DEGIRO;\n"
    "2024-11-14 15:02:00;sprzedaz;KGHM;30;128.5000;17.29;;DEGIRO "
    "7f1c0a52-3d4e-4b8a-9a61-2c5e8d7b1f03 oplata 4.00 EUR po kursie 4.3228;DEGIRO;\n";

// XTB's trades with count and price from the comments, and the PZU dividend as one line of the
// net cash: 77.00 less the 14.63 withheld.
const char* const XTB_JOURNAL =
    "2024-03-01 09:15:10;kupno;CDR;4;118.00;0.00;;XTB 605000001;XTB;\n"
    "2024-03-14 15:55:43;kupno;CDR;2;120.60;0.00;;XTB 607700400;XTB;\n"
    "2024-03-14 15:55:43;kupno;CDR;2;120.60;0.00;;XTB 607700401;XTB;\n"
    "2024-05-20 11:30:45;kupno;PZU;22;57.40;0.00;;XTB 608800501;XTB;\n"
    "2024-07-01 12:00:14;dywidenda;PZU;;;;62.37;XTB 610500332 brutto 77.00 podatek 14.63;XTB;\n"
    "2024-11-12 14:05:31;sprzedaz;CDR;8;132.02;0.00;;XTB 612000450;XTB;\n";

struct Export {
  const char* file;
  const char* map;      // the --map file, empty for none
  const char* journal;  // without its header
  std::vector<const char*> summary;
};

const Export EXPORTS[] = {
    {"ing_historiaTransakcji.csv",
     "PKNORLEN PKN\nLPP LPP\nCDPROJEKT CDR\n",
     ING_JOURNAL,
     {"ING, historia transakcji (bez naglowka, rozpoznana po ukladzie kolumn)",
      "wiersze tabeli: 9; dodane: 9; juz w dzienniku: 0", "pominiete: brak",
      "transakcje od 2024-01-02 do 2025-01-07", "dywidend ten plik nie ma"}},
    {"degiro_Transactions.csv",
     "PLKGHM000017 KGHM\nPLPZU0000011 PZU\n",
     DEGIRO_JOURNAL,
     {"DEGIRO, Transactions.csv", "wiersze tabeli: 7; dodane: 5", "pominiete: inna gielda 2",
      "transakcje od 2024-03-04 do 2024-11-14"}},
    // CDR.PL and PZU.PL are the database's codes without their suffix: no map needed.
    {"xtb_cash_operations.csv",
     "",
     XTB_JOURNAL,
     {"XTB, historia operacji gotowkowych (CSV)", "wiersze tabeli: 11; dodane: 6",
      "pominiete: inna gielda 1, operacje gotowkowe 4"}},
    {"xtb_cash_operations.xlsx",
     "",
     XTB_JOURNAL,
     {"XTB, historia operacji gotowkowych (xlsx, czas jako data)", "wiersze tabeli: 12; dodane: 6",
      "pominiete: inna gielda 1, sumy i stopka 1, operacje gotowkowe 4"}},
    {"xtb_cash_operations_2023.xlsx",
     "",
     XTB_JOURNAL,
     {"XTB, historia operacji gotowkowych (xlsx, czas jako tekst)", "wiersze tabeli: 12; dodane: 6",
      "pominiete: inna gielda 1, sumy i stopka 1, operacje gotowkowe 4"}},
};

void PrintTo(const Export& from, std::ostream* out) {
  *out << from.file;
}

RunOptions apart() {
  RunOptions options;
  options.errors = ErrorOutput::apart;
  return options;
}

std::vector<std::string> split(const std::string& text, char mark) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, mark)) parts.push_back(part);
  if (!text.empty() && text.back() == mark) parts.push_back("");
  return parts;
}

// Grosze of a decimal text with at most four decimals, times `count`, rounded half up once.
long long times(long long count, const std::string& price) {
  const size_t point = price.find('.');
  std::string digits = price.substr(0, point);
  std::string decimals = point == std::string::npos ? "" : price.substr(point + 1);
  decimals.resize(4, '0');
  const long long tenThousandths = std::stoll(digits + decimals);
  return (count * tenThousandths + 50) / 100;
}

std::string zl(long long grosze) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", grosze < 0 ? "-" : "",
                (grosze < 0 ? -grosze : grosze) / 100, (grosze < 0 ? -grosze : grosze) % 100);
  return text;
}

// Two weekdays after `date`: none of the fixtures' sales stands before a holiday.
std::string settledOf(const std::string& date) {
  using namespace std::chrono;
  sys_days day{year{std::stoi(date.substr(0, 4))} / std::stoi(date.substr(5, 2)) /
               std::stoi(date.substr(8, 2))};
  for (int left = 2; left > 0;) {
    day += days{1};
    const unsigned weekday = year_month_weekday(day).weekday().c_encoding();
    if (weekday != 0 && weekday != 6) --left;
  }
  const year_month_day settled{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(settled.year()),
                static_cast<unsigned>(settled.month()), static_cast<unsigned>(settled.day()));
  return text;
}

// The sales of `year` as `gains --format csv` lists them, by a FIFO of lots kept here: a lot of n
// shares bought for C gives k of them for C x k / n, the last ones what is left of C.
std::string fifoGains(const std::string& journal, int year) {
  struct Lot {
    long long bought, cost, left, costLeft;
  };
  std::map<std::string, std::deque<Lot>> lots;
  std::string rows = "date,code,count,proceeds,cost,fees,gain,settled\n";
  for (const std::string& line : split(journal, '\n')) {
    const std::vector<std::string> field = split(line, ';');
    if (field.size() < 6 || (field[1] != "kupno" && field[1] != "sprzedaz")) continue;
    const long long count = std::stoll(field[3]);
    const long long fee = times(1, field[5]);
    auto& queue = lots[field[2]];
    if (field[1] == "kupno") {
      const long long cost = times(count, field[4]) + fee;
      queue.push_back({count, cost, count, cost});
      continue;
    }
    long long wanted = count, cost = 0;
    while (wanted > 0) {
      Lot& lot = queue.front();
      const long long taken = std::min(wanted, lot.left);
      const long long part =
          taken == lot.left ? lot.costLeft : (lot.cost * taken * 2 + lot.bought) / (2 * lot.bought);
      cost += part;
      lot.costLeft -= part;
      lot.left -= taken;
      wanted -= taken;
      if (lot.left == 0) queue.pop_front();
    }
    const std::string date = field[0].substr(0, 10), settled = settledOf(date);
    if (std::stoi(settled.substr(0, 4)) != year) continue;
    const long long proceeds = times(count, field[4]);
    rows += date + "," + field[2] + "," + field[3] + "," + zl(proceeds) + "," + zl(cost) + "," +
            zl(fee) + "," + zl(proceeds - cost - fee) + "," + settled + "\n";
  }
  return rows;
}

class BrokerHistories : public ::testing::TestWithParam<Export> {
 protected:
  void SetUp() override { buildDatabase(dir_, DATABASE_TEXT); }
  RunResult import(const std::string& file, const Export& from) {
    std::vector<std::string> arguments = {"journal", "--import", file};
    if (*from.map != '\0') {
      dir_.write("mapa.txt", from.map);
      arguments.insert(arguments.end(), {"--map", "mapa.txt"});
    }
    return runMoxdb(dir_, arguments, apart());
  }
  TempDir dir_;
};

TEST_P(BrokerHistories, TheJournalAPersonWouldWriteThenNothingTwiceAndTheYearsGains) {
  const Export& from = GetParam();
  dir_.write(from.file, fixture(from.file));
  const RunResult first = import(from.file, from);
  ASSERT_EQ(first.status, 0) << first.errors;
  const std::string expected = std::string(HEADER) + from.journal;
  EXPECT_EQ(split(dir_.read("transakcje.csv"), '\n'), split(expected, '\n'));
  for (const char* piece : from.summary)
    EXPECT_NE(first.output.find(piece), std::string::npos) << piece << "\n" << first.output;

  const RunResult again = import(from.file, from);
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_NE(
      again.output.find("juz w dzienniku: " + std::to_string(split(from.journal, '\n').size() - 1)),
      std::string::npos)
      << again.output;
  EXPECT_EQ(dir_.read("transakcje.csv"), expected);

  const RunResult gains = runMoxdb(dir_, {"gains", "--year", "2024", "--format", "csv"}, apart());
  ASSERT_EQ(gains.status, 0) << gains.errors;
  EXPECT_EQ(gains.output, fifoGains(from.journal, 2024));
}

INSTANTIATE_TEST_SUITE_P(Exports, BrokerHistories, ::testing::ValuesIn(EXPORTS),
                         [](const ::testing::TestParamInfo<Export>& param) {
                           std::string name = param.param.file;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(BrokerHistories, ALaterExportAddsOnlyTheTradesTheJournalLacks) {
  // ING's first five rows exported in spring, the whole year later: the later export overlaps.
  TempDir dir;
  buildDatabase(dir, DATABASE_TEXT);
  dir.write("mapa.txt", "PKNORLEN PKN\nLPP LPP\nCDPROJEKT CDR\n");
  const std::string whole = fixture("ing_historiaTransakcji.csv");
  size_t cut = 0;
  for (int line = 0; line < 5; ++line) cut = whole.find('\n', cut) + 1;
  dir.write("wiosna.csv", whole.substr(0, cut));
  dir.write("rok.csv", whole);
  const RunResult spring =
      runMoxdb(dir, {"journal", "--import", "wiosna.csv", "--map", "mapa.txt"}, apart());
  ASSERT_EQ(spring.status, 0) << spring.errors;
  const RunResult year =
      runMoxdb(dir, {"journal", "--import", "rok.csv", "--map", "mapa.txt"}, apart());
  ASSERT_EQ(year.status, 0) << year.errors;
  EXPECT_NE(year.output.find("dodane: 4; juz w dzienniku: 5"), std::string::npos) << year.output;
  EXPECT_EQ(dir.read("transakcje.csv"), std::string(HEADER) + ING_JOURNAL);
}

TEST(BrokerHistories, EachFileIsKnownByItsOwnBrokersReaderAlone) {
  // Every broker's fixture, so that ING's file, told by its shape alone, and the others' stay
  // apart both ways.
  const std::pair<const char*, const char*> files[] = {
      {"ing_historiaTransakcji.csv", "ING"},
      {"degiro_Transactions.csv", "DEGIRO"},
      {"xtb_cash_operations.csv", "XTB"},
      {"xtb_cash_operations.xlsx", "XTB"},
      {"xtb_cash_operations_2023.xlsx", "XTB"},
      {"xtb_cash_operations_eur.xlsx", "XTB"},
      {"hisPW.csv", "Bossa"},
      {"hisPW_bez_isin.csv", "Bossa"},
      {"mbank_historia.csv", "mBank"},
      {"mbank_biezace.csv", "mBank"},
      {"mbank_walor.csv", "mBank"},
      {"pko_raport_transakcji.csv", "PKO BP BM"},
      {"pko_raport_2021.csv", "PKO BP BM"},
  };
  for (const auto& [file, broker] : files) {
    const std::string bytes = fixture(file);
    std::vector<std::string> detecting;
    for (const BrokerReader& reader : brokerReaders())
      if (reader.detects(bytes)) detecting.push_back(reader.broker);
    EXPECT_EQ(detecting, std::vector<std::string>{broker}) << file;
  }
}

struct Case {
  const BrokerReader* reader;
  std::string bytes;
  std::string outcome;  // the refusal, or "ROWS skipped..." of what was read
};

// What a file read gives in short: its rows as kind, name, count, price, fee, cash, remarks,
// and its skipped counts.
std::string readShort(const BrokerReader& reader, const std::string& bytes) {
  BrokerFile file;
  std::string problem;
  if (!reader.read(bytes, "f", file, problem)) return problem;
  std::string text;
  for (const BrokerRow& row : file.rows)
    text += std::string(row.kind == EntryKind::buy    ? "kupno"
                        : row.kind == EntryKind::sale ? "sprzedaz"
                                                      : "dywidenda") +
            " " + row.name + " " + std::to_string(row.count) + " " +
            std::to_string(row.price.significand) + "e" + std::to_string(row.price.exponent) + " " +
            zl(row.fee) + " " + zl(row.cash) + (row.remarks.empty() ? "" : " " + row.remarks) +
            "; ";
  for (size_t reason = 0; reason < SKIP_REASONS; ++reason)
    if (file.skipped[reason] > 0)
      text += std::string(skipReasonText(static_cast<SkipReason>(reason))) + " " +
              std::to_string(file.skipped[reason]) + "; ";
  return text;
}

const char* const DEGIRO_HEADER =
    "Data,Czas,Produkt,ISIN,Gie\xC5\x82"
    "da referenc,Miejsce wykonania,Liczba,Kurs,,"
    "Warto\xC5\x9B\xC4\x87 lokalna,,Warto\xC5\x9B\xC4\x87,,Kurs wymian,Op\xC5\x82"
    "ata "
    "transakcyjna,,Razem,,Identyfikator zlecenia\n";

TEST(BrokerHistories, RowsEachReaderTakesSkipsOrRefuses) {
  const Case cases[] = {
      // ING's older form: a header, the time as GG-MM-SS.
      {&ING_READER,
       "Data transakcji;Numer zlecenia;Papier;Kierunek;Ilo\x9c\xe6;Kurs;Warto\x9c\xe6;Prowizja;"
       "Warto\x9c\xe6 z prowizj\xb9\r\n"
       "14-02-2020 09-00-00;700000001;PZU;Sprzeda\xbf;10;40,00;400,00;3.00;397,00\r\n",
       "sprzedaz PZU 10 4000e-2 3.00 397.00; "},
      // A value that is not count x price: the columns are not what the reader takes them for.
      {&ING_READER,
       "02-01-2024 09:05:12;1;PKNORLEN;Kupno;40;62,50;2\xa0"
       "400,00;9.75;2\xa0"
       "409,75\r\n",
       "f:1:47: wartosc rozna od liczba x kurs = 2500.00 zl \"2?400,00\" (ING)"},
      {&ING_READER,
       "02-01-2024 09:05:12;1;PKNORLEN;Kupno;40;62,50;2\xa0"
       "500,00;9.75;2\xa0"
       "500,00\r\n",
       "f:1:61: wartosc z prowizja rozna od wartosc + prowizja = 2509.75 zl \"2?500,00\" (ING)"},
      // DEGIRO: a fee in zl taken as it is, a row in another currency on Warsaw skipped, a local
      // value that disagrees refused.
      {&DEGIRO_READER,
       std::string(DEGIRO_HEADER) +
           "09-01-2020,09:05,ALFA SA,PL0000000001,WSE,XWAR,-4,\"10,5\",PLN,\"42,00\",PLN,"
           "\"9,80\",EUR,\"4,2860\",\"-5,00\",PLN,\"9,80\",EUR,id1\n"
           "09-01-2020,09:06,ALFA SA,PL0000000001,WSE,XWAR,4,\"2,5\",EUR,\"-10,00\",EUR,"
           "\"-10,00\",EUR,,,,\"-10,00\",EUR,id2\n",
       "sprzedaz ALFA SA 4 105e-1 5.00 37.00; inna waluta 1; "},
      {&DEGIRO_READER,
       std::string(DEGIRO_HEADER) +
           "09-01-2020,09:05,ALFA SA,PL0000000001,WSE,XWAR,4,\"10,5\",PLN,\"-41,00\",PLN,"
           "\"-9,80\",EUR,\"4,2860\",,,\"-9,80\",EUR,id1\n",
       "f:2:62: wartosc lokalna rozna od liczba x kurs = -42.00 zl \"-41,00\" (DEGIRO)"},
      // XTB: English types; an amount that is not count x price is an account in another
      // currency; a fraction of a share, and a comment that contradicts its type, refused.
      {&XTB_READER,
       "ID;Type;Time;Symbol;Comment;Amount\n"
       "1;Stocks/ETF sale;02.05.2024 13:03:22;CDR.PL;CLOSE BUY 1/3 @ 122.30;122.3\n"
       "2;Stocks/ETF purchase;02.05.2024 13:00:00;PKN.PL;OPEN BUY 10 @ 60.00;-139.5\n"
       "3;Dividend;10.05.2023 12:00:14;PCR.PL;PCR.PL PLN 21.5700/ SHR;21.57\n"
       "4;Withholding tax;10.05.2023 12:00:14;PCR.PL;PCR.PL PLN WHT 19%;-4.1\n"
       "5;Withholding tax;11.05.2023 12:00:14;PCR.PL;PCR.PL PLN WHT 19%;-4.1\n",
       "sprzedaz CDR.PL 1 12230e-2 0.00 122.30; dywidenda PCR.PL 0 0e0 0.00 17.47 brutto 21.57 "
       "podatek 4.10; inna waluta 1; operacje gotowkowe 1; "},
      {&XTB_READER,
       "ID;Type;Time;Symbol;Comment;Amount\n"
       "1;Stocks/ETF purchase;11.03.2024 10:05:05;CDR.PL;OPEN BUY 0.5 @ 11.28;-5.64\n",
       "f:2:50: ulamkowa liczba akcji, ktorej dziennik nie zapisze \"OPEN BUY 0.5 @ 11.28\" (XTB)"},
      {&XTB_READER,
       "ID;Type;Time;Symbol;Comment;Amount\n"
       "1;Zakup akcji/ETF;11.03.2024 10:05:05;CDR.PL;CLOSE BUY 1 @ 11.28;11.28\n",
       "f:2:46: komentarz niezgodny z typem operacji \"CLOSE BUY 1 @ 11.28\" (XTB)"},
  };
  for (const Case& c : cases) EXPECT_EQ(readShort(*c.reader, c.bytes), c.outcome) << c.bytes;
  // An account in euro says so above its table: its trade and its dividend are in euro.
  EXPECT_EQ(readShort(XTB_WORKBOOK_READER, fixture("xtb_cash_operations_eur.xlsx")),
            "inna waluta 2; sumy i stopka 1; operacje gotowkowe 1; ");
}

TEST(BrokerHistories, AWorkbookThatIsNoneIsRefusedNamingIt) {
  // A zip without a workbook in it, and a workbook's bytes cut short.
  const std::string workbook = fixture("xtb_cash_operations.xlsx");
  BrokerFile file;
  std::string problem;
  EXPECT_FALSE(
      XTB_WORKBOOK_READER.read(workbook.substr(0, workbook.size() / 2), "r.xlsx", file, problem));
  EXPECT_EQ(problem, "nie moge otworzyc archiwum r.xlsx (uszkodzone albo to nie zip)");
  EXPECT_FALSE(XTB_WORKBOOK_READER.detects(workbook.substr(0, workbook.size() / 2)));
}

#ifndef _WIN32
// Where a library the workbook is read with is not installed, the workbook is refused naming
// it, not taken for no broker's file, and no journal is made.
TEST(BrokerHistories, AWorkbookWithoutItsLibrariesIsRefusedNamingTheMissingOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"libzip.so.4",
       "moxdb: xtb.xlsx: do czytania archiwow potrzebna jest biblioteka libzip.so.4\n"},
      {"libexpat.so.1",
       "moxdb: xtb.xlsx:xl/workbook.xml: do czytania arkuszy potrzebna jest biblioteka "
       "libexpat.so.1\n"},
  };
  for (const auto& [library, says] : cases) {
    SCOPED_TRACE(library);
    TempDir dir;
    buildDatabase(dir, DATABASE_TEXT);
    dir.write("xtb.xlsx", fixture("xtb_cash_operations.xlsx"));
    RunOptions options = apart();
    preloadFaultShim(options);
    options.environment.push_back(std::string("MERKASTO_FAULT_NO_LIBRARY=") + library);
    const RunResult run = runMoxdb(dir, {"journal", "--import", "xtb.xlsx"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, says);
    EXPECT_FALSE(dir.exists("transakcje.csv"));
  }
}
#endif

}  // namespace
