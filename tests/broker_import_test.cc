// moxdb journal --import run as a user runs it: brokers' exports shaped as mBank, Bossa and
// PKO BP BM write them (tests/data/brokers), each compared line by line with the journal a
// person would type from it; the year's gains against a FIFO of this test's own; re-imports and
// overlapping exports; names without codes; files that are no broker's.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "tools/moxdb/brokers/broker_file.h"

namespace {

// PKNORLEN, ASSECOPOL and KGHM are codes here and also the names the exports use, so a file that
// holds only these imports without --map. GPW2 and BETA ETF WIG20TR are not codes and need the map
// below.
const char* const DATABASE_TEXT = R"(
company 101 code PKNORLEN name "PKN Orlen"
company 102 code ASSECOPOL name "Asseco"
company 103 code GPW name "GPW"
company 104 code KGHM name "KGHM"
company 105 code ETFBW20TR name "Beta ETF"
session 1 label "2024-12-30" wig 1000
quote PKNORLEN 50 - 0 1
quote ASSECOPOL 80 - 0 1
quote GPW 40 - 0 1
quote KGHM 150 - 0 1
quote ETFBW20TR 100 - 0 1
)";

// The header of a journal the import creates. The expected lines below follow its ten columns, so
// a line with no settlement date still ends in a semicolon.
const char* const HEADER =
    "Data;Rodzaj;Kod;Liczba;Cena;Prowizja;Kwota;Uwagi;Rachunek;Rozliczenie\n";

// The allotment under its temporary name, and a fund whose name holds blanks.
const char* const MAP = "GPW2 GPW\nBETA ETF WIG20TR ETFBW20TR  # the fund\n";

// Bytes of a broker's export, unchanged: the exports differ in encoding and line ends, and the
// tests cut and extend them as bytes.
std::string fixture(const std::string& name) {
  return readFile(std::string(TEST_DATA_DIR) + "/brokers/" + name);
}

// Keeps the error text out of the output, so that a test can compare either one whole, as the
// summary and the unknown names do.
RunOptions apart() {
  RunOptions options;
  options.errors = ErrorOutput::apart;
  return options;
}

// What a person types from each export: oldest first, one line a fill, the time, the broker and
// its number in Uwagi, the settlement where the broker gives it.
const std::string MBANK =
    "2023-12-14 10:00:03;kupno;ASSECOPOL;300;65.00;76.05;;mBank;mBank;\n"
    "2024-06-20 11:30:45;kupno;ASSECOPOL;1200;72.35;338.60;;mBank;mBank;\n"
    "2024-07-03 17:04:58;kupno;GPW;50;38.00;0.00;;mBank;mBank;\n"
    "2024-09-12 09:15:02;kupno;PKNORLEN;100;61.50;23.99;;mBank;mBank;\n"
    "2024-11-15 15:42:10;sprzedaz;PKNORLEN;40;58.12;9.07;;mBank;mBank;\n"
    "2024-11-15 15:42:10;sprzedaz;PKNORLEN;40;58.12;9.07;;mBank;mBank;\n"
    "2024-12-02 09:01:17;sprzedaz;ASSECOPOL;500;80.10;156.20;;mBank;mBank;\n";
// The two November sales are equal in every field. Nothing but their number tells them from one
// sale imported twice, so they must stay two lines.
const std::string BOSSA =
    "2024-01-10 11:11:11;kupno;ETFBW20TR;20;95.40;7.25;;Bossa;Bossa;\n"
    "2024-09-10 10:12:44;kupno;KGHM;40;128.30;19.50;;Bossa;Bossa;\n"
    "2024-11-28 14:20:05;sprzedaz;KGHM;15;139.50;7.95;;Bossa;Bossa;\n"
    "2024-11-28 14:20:05;sprzedaz;KGHM;15;139.50;7.95;;Bossa;Bossa;\n";
const std::string PKO =
    "2024-10-14 09:00:12;kupno;KGHM;25;150.00;0.00;;PKO BP BM Z2428800000153;PKO BP BM;"
    "2024-10-16\n"
    "2024-10-14 09:00:12;kupno;KGHM;25;150.00;7.13;;PKO BP BM Z2428800000152;PKO BP BM;"
    "2024-10-16\n"
    "2024-11-19 16:07:40;sprzedaz;KGHM;40;160.50;12.20;;PKO BP BM Z2432400000113;PKO BP BM;"
    "2024-11-21\n";

// Each test starts from a fresh directory with the database and the map but no journal. The map is
// used only by a run that names it with --map.
class BrokerImport : public ::testing::Test {
 protected:
  void SetUp() override {
    buildDatabase(dir_, DATABASE_TEXT);
    dir_.write("mapa.txt", MAP);
  }
  // Runs one import of `files` together. The names follow --import directly and `more` comes after
  // them, so that an option such as --map ends the list of files.
  RunResult import(const std::vector<std::string>& files, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"journal", "--import"};
    for (const std::string& file : files) {
      // A file the test has put there itself is left alone. That lets a test import a made-up
      // export, or a changed one, under a name of its own; any other name must be a fixture's.
      if (!dir_.exists(file)) dir_.write(file, fixture(file));
      arguments.push_back(file);
    }
    arguments.insert(arguments.end(), more.begin(), more.end());
    return runMoxdb(dir_, arguments, apart());
  }
  // A missing journal reads as "(none)", so a comparison with the expected text fails showing that
  // no journal was made.
  std::string journal() const {
    return dir_.exists("transakcje.csv") ? dir_.read("transakcje.csv") : "(none)";
  }
  TempDir dir_;
};

// Seven exports of three brokers, each imported alone into an empty place. The expected text is
// the whole journal, so an extra line, a lost one or a changed order fails.
TEST_F(BrokerImport, EachExportGivesTheJournalAPersonWouldWrite) {
  struct Case {
    const char* file;
    std::string journal;
    // Compared together with the line end after it, so a further reason for skipping at the end of
    // the line would fail the test.
    const char* skipped;  // the summary's line
  };
  const std::vector<Case> cases = {
      {"mbank_historia.csv", MBANK, "  pominiete: inna gielda 1"},
      // The day's trades carry no fee.
      {"mbank_biezace.csv", "2025-01-10 11:20:31;kupno;PKNORLEN;10;60.20;0.00;;mBank;mBank;\n",
       "  pominiete: inna gielda 1"},
      {"mbank_walor.csv",
       "2019-02-07 09:30:12;kupno;PKNORLEN;20;92.50;7.22;;mBank;mBank;\n"
       "2019-03-18 16:50:00;sprzedaz;PKNORLEN;20;101.40;7.91;;mBank;mBank;\n",
       "  pominiete: brak"},
      {"hisPW.csv", BOSSA, "  pominiete: inna waluta 1"},
      {"hisPW_bez_isin.csv",
       "2019-02-05;kupno;KGHM;10;97.00;5.00;;Bossa;Bossa;\n"
       "2019-03-14;sprzedaz;KGHM;10;98.00;5.00;;Bossa;Bossa;\n",
       "  pominiete: brak"},
      {"pko_raport_transakcji.csv", PKO,
       "  pominiete: inna gielda 1, anulowane 1, sumy i stopka 1"},
      {"pko_raport_2021.csv",
       "2021-03-15 10:02:11;kupno;PKNORLEN;22;60.00;5.00;;PKO BP BM Z2107400000310;PKO BP BM;"
       "2021-03-17\n"
       "2021-10-06 16:26:34;sprzedaz;PKNORLEN;22;80.00;3.34;;PKO BP BM Z2127900000044;PKO BP BM;"
       "2021-10-08\n",
       "  pominiete: sumy i stopka 1"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.file);
    // A directory for each case: in a shared one the second export would be merged into the first
    // one's journal, and the whole-file comparison would not hold.
    TempDir dir;
    buildDatabase(dir, DATABASE_TEXT);
    dir.write("mapa.txt", MAP);
    dir.write(test.file, fixture(test.file));
    RunResult run = runMoxdb(dir, {"journal", "--import", test.file, "--map", "mapa.txt"}, apart());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(dir.read("transakcje.csv"), HEADER + test.journal);
    EXPECT_NE(run.output.find(std::string(test.skipped) + "\n"), std::string::npos) << run.output;
    // None of these exports lists dividends, and the summary has to say so, since the user must
    // add them from elsewhere.
    EXPECT_NE(run.output.find("dywidend ten plik nie ma"), std::string::npos);
    // What was written reads back as a journal.
    RunResult check = runMoxdb(dir, {"journal"}, apart());
    EXPECT_EQ(check.status, 0) << check.errors;
  }
}

// The whole output is compared, so its wording and order are fixed here. The counts must add up: 6
// rows are 3 added, 0 already there and 3 skipped, one for each reason. No map is given, as KGHM
// is a code of the database.
TEST_F(BrokerImport, SummaryNamesTheBrokerTheCountsAndTheDates) {
  RunResult run = import({"pko_raport_transakcji.csv"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output,
            "pko_raport_transakcji.csv: PKO BP BM, raport transakcji\n"
            "  wiersze tabeli: 6; dodane: 3; juz w dzienniku: 0\n"
            "  pominiete: inna gielda 1, anulowane 1, sumy i stopka 1\n"
            "  transakcje od 2024-10-14 do 2024-11-19\n"
            "  dywidend ten plik nie ma: dopisz je z historii finansowej (gotowkowej) maklera\n"
            "Dopisano 3 wiersze do transakcje.csv\n");
}

// A FIFO of this test's own over journal lines as written above: per account and code, each
// sale taking the oldest lots first, a lot's cost (count x price + fee) shared out in proportion
// and rounded half away from zero to the grosz, the sale's fee its own.
struct Sale {
  // One sale with its amounts in grosze. `proceeds` is count x price before the fee, and `cost`
  // gathers the parts of all the lots the sale took, so the gain is proceeds - cost - fee.
  std::string date, code;
  int64_t count, proceeds, cost, fee;
};

// Gives ten-thousandths of a zloty, not grosze, so that prices with up to four decimals stay whole
// numbers: "58.12" becomes "58" and "1200", that is 581200. Further decimals are cut off. Callers
// divide by 100 to get grosze.
int64_t grosze(const std::string& text) {
  const size_t dot = text.find('.');
  std::string digits = text.substr(0, dot);
  std::string decimals = dot == std::string::npos ? "" : text.substr(dot + 1);
  decimals.resize(4, '0');
  return std::stoll(digits + decimals);  // in 1/10000 zl
}

// Takes journal lines without the header, oldest first, since lots are used in the order they are
// met. A line that is not "kupno" counts as a sale, so dividends and receipts must not be passed
// in.
std::vector<Sale> fifo(const std::string& journal) {
  struct Lot {
    // `count` and `cost` keep the size and price of the whole purchase, as every later share is
    // worked out from them; only `left` falls.
    int64_t count, left, cost;  // cost in grosze
  };
  std::map<std::string, std::vector<Lot>> lots;
  std::vector<Sale> sales;
  for (const std::string& line : lines(journal)) {
    std::vector<std::string> field;
    size_t at = 0;
    // Takes each field that ends in a semicolon; the text after the last one is added below, empty
    // or not.
    for (size_t end; (end = line.find(';', at)) != std::string::npos; at = end + 1)
      field.push_back(line.substr(at, end - at));
    field.push_back(line.substr(at));
    // Field 8 is the account. KGHM is held at both Bossa and PKO BP BM: with one queue for both,
    // PKO's sale of 40 would use up Bossa's older lot at 5151.50 instead of its own lots at
    // 6004.28.
    const std::string key = field[8] + "/" + field[2];
    const int64_t count = std::stoll(field[3]);
    // Rounded once, on the whole value and not on the price: 40 x 581200 is 23248000, and adding
    // 50 before dividing by 100 gives 232480 grosze, or 2324.80 zl.
    const int64_t value = (count * grosze(field[4]) + 50) / 100;  // grosze
    // Fees in these lines have two decimals, so the division loses nothing.
    const int64_t fee = grosze(field[5]) / 100;
    if (field[1] == "kupno") {
      // The purchase fee is part of the lot's cost: 300 x 65.00 + 76.05 makes 19576.05.
      lots[key].push_back({count, count, value + fee});
      continue;
    }
    Sale sale{field[0].substr(0, 10), field[2], count, value, 0, fee};
    int64_t wanted = count;
    // Used-up lots stay in the list with nothing left and are passed over. Once the sale is
    // covered, `wanted` is 0 and the remaining lots are passed over in the same way.
    for (Lot& lot : lots[key]) {
      const int64_t take = std::min(wanted, lot.left);
      if (take == 0) continue;
      // Twice the share is worked out first, so that adding 1 and halving rounds to the nearest
      // grosz without fractions. Of the 1200 Asseco shares bought for 87158.60, 200 are taken:
      // 8715860 x 200 x 2 / 1200 is 2905286, and half of 2905287 is 1452643, or 14526.43 zl.
      const int64_t scaled = lot.cost * take * 2 / lot.count;
      sale.cost += (scaled + 1) / 2;
      lot.left -= take;
      wanted -= take;
    }
    sales.push_back(sale);
  }
  return sales;
}

// The sign is written apart, because a loss under one zloty has 0 whole zlotys and would lose its
// minus. -15387 gives "-153.87" and 5 gives "0.05".
std::string money(int64_t grosze) {
  const char* sign = grosze < 0 ? "-" : "";
  const int64_t magnitude = grosze < 0 ? -grosze : grosze;
  return sign + std::to_string(magnitude / 100) + "." + (magnitude % 100 < 10 ? "0" : "") +
         std::to_string(magnitude % 100);
}

// Three brokers in one run and one journal, then the report for 2024 set against the FIFO above.
// Purchases from 2023 count too, since the December sale of Asseco starts with that year's lot.
TEST_F(BrokerImport, TheYearsGainsAgreeWithAFifoOfTheirOwn) {
  RunResult run = import({"mbank_historia.csv", "hisPW.csv", "pko_raport_transakcji.csv"},
                         {"--map", "mapa.txt"});
  ASSERT_EQ(run.status, 0) << run.errors;
  RunResult gains = runMoxdb(dir_, {"gains", "--year", "2024", "--format", "csv"}, apart());
  ASSERT_EQ(gains.status, 0) << gains.errors;
  std::vector<std::string> expected;
  // The journal holds the three brokers' lines merged by time; the FIFO reads them in that order.
  std::multimap<std::string, std::string> byTime;
  // The first 19 characters are the date and time, which sort as text in order of time. A multimap
  // keeps equal keys in the order they were put in, so PKO's two purchases of the same second stay
  // as listed, and the cost depends on that.
  for (const std::string& text : {MBANK, BOSSA, PKO})
    for (const std::string& line : lines(text)) byTime.emplace(line.substr(0, 19), line);
  std::string merged;
  for (const auto& [time, line] : byTime) merged += line + "\n";
  for (const Sale& sale : fifo(merged))
    expected.push_back(sale.date + "," + sale.code + "," + std::to_string(sale.count) + "," +
                       money(sale.proceeds) + "," + money(sale.cost) + "," + money(sale.fee) + "," +
                       money(sale.proceeds - sale.cost - sale.fee));
  std::vector<std::string> shown;
  // Drops the heading and the last column. The FIFO here works out no settlement dates, so that
  // column is left out of the comparison.
  for (const std::string& line : lines(gains.output)) {
    if (line.rfind("date,", 0) == 0) continue;
    shown.push_back(line.substr(0, line.rfind(',')));  // without the settlement date
  }
  // Three sales from mBank, two from Bossa and one from PKO BP BM. The fixed number keeps two
  // empty lists from passing as equal.
  ASSERT_EQ(expected.size(), 6u);
  EXPECT_EQ(shown, expected);
}

// Three ways to meet the same trades again: the same file twice, a later export over an earlier
// one, and both in one run. Each must end in the same journal, byte for byte.
TEST_F(BrokerImport, ReimportAddsNothingAndAnOverlappingExportOnlyTheNew) {
  ASSERT_EQ(import({"mbank_historia.csv"}, {"--map", "mapa.txt"}).status, 0);
  const std::string once = journal();
  RunResult again = import({"mbank_historia.csv"}, {"--map", "mapa.txt"});
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_NE(again.output.find("dodane: 0; juz w dzienniku: 7"), std::string::npos);
  EXPECT_EQ(journal(), once);
  EXPECT_FALSE(dir_.exists("transakcje.csv.OLD"));  // nothing new, nothing rotated

  // An earlier export (without the two newest trades), then the later one that overlaps it.
  TempDir dir;
  buildDatabase(dir, DATABASE_TEXT);
  dir.write("mapa.txt", MAP);
  std::string earlier = fixture("mbank_historia.csv");
  for (const char* newest : {"02.12.2024 09:01:17;", "15.11.2024 15:42:10;"})
    while (earlier.find(newest) != std::string::npos) {
      // Cuts the whole row with its line end. The November mark stands in two rows, hence the
      // loop: three rows go and four trades remain.
      const size_t at = earlier.find(newest);
      earlier.erase(at, earlier.find('\n', at) + 1 - at);
    }
  dir.write("wczesniej.csv", earlier);
  dir.write("pozniej.csv", fixture("mbank_historia.csv"));
  RunResult first =
      runMoxdb(dir, {"journal", "--import", "wczesniej.csv", "--map", "mapa.txt"}, apart());
  ASSERT_EQ(first.status, 0) << first.errors;
  EXPECT_NE(first.output.find("dodane: 4;"), std::string::npos) << first.output;
  RunResult later =
      runMoxdb(dir, {"journal", "--import", "pozniej.csv", "--map", "mapa.txt"}, apart());
  ASSERT_EQ(later.status, 0) << later.errors;
  EXPECT_NE(later.output.find("dodane: 3; juz w dzienniku: 4"), std::string::npos) << later.output;
  EXPECT_EQ(dir.read("transakcje.csv"), once);
  // The import that adds lines keeps the journal as it was before under .OLD: here the header and
  // the four trades older than 2024-11-15.
  EXPECT_EQ(dir.read("transakcje.csv.OLD"), HEADER + MBANK.substr(0, MBANK.find("2024-11-15")));

  // Both exports in one run, in either order: the trades they share are added once, and the
  // equal fills of one file stay two.
  for (const auto& files : {std::vector<std::string>{"wczesniej.csv", "pozniej.csv"},
                            std::vector<std::string>{"pozniej.csv", "wczesniej.csv"}}) {
    // The order of the files is what is tried here, so each order needs a directory without a
    // journal.
    TempDir both;
    buildDatabase(both, DATABASE_TEXT);
    both.write("mapa.txt", MAP);
    both.write("wczesniej.csv", earlier);
    both.write("pozniej.csv", fixture("mbank_historia.csv"));
    RunResult together =
        runMoxdb(both, {"journal", "--import", files[0], files[1], "--map", "mapa.txt"}, apart());
    ASSERT_EQ(together.status, 0) << together.errors;
    EXPECT_EQ(both.read("transakcje.csv"), once) << files[0];
  }
}

TEST_F(BrokerImport, EqualFillsAreCountedNotMerged) {
  // The journal holds one of the two equal sales: the export's second one is new.
  const std::string one = MBANK.substr(0, MBANK.find("2024-11-15 15:42:10;sprzedaz", 0) +
                                              std::string("2024-11-15 15:42:10;sprzedaz;PKNORLEN;"
                                                          "40;58.12;9.07;;mBank;mBank;\n")
                                                  .size());
  // Five of the seven trades, ending with the first of the equal sales. The import has to add the
  // second one and the December sale, which makes 2 added and 5 found.
  dir_.write("transakcje.csv", HEADER + one);
  RunResult run = import({"mbank_historia.csv"}, {"--map", "mapa.txt"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("dodane: 2; juz w dzienniku: 5"), std::string::npos) << run.output;
  EXPECT_EQ(journal(), HEADER + MBANK);
}

TEST_F(BrokerImport, NewLinesTakeTheirPlaceAmongTheJournalsOwn) {
  // A spreadsheet's journal: CP1250, CR LF, its own column order, lines without a time, a
  // comment. Its bytes stay; the broker's lines go where their dates fall, in its form.
  const std::string own =
      "# moje\r\n"
      "Data;Kod;Rodzaj;Liczba;Cena;Prowizja;Rachunek;Uwagi;Kwota\r\n"
      "2024-01-02;KGHM;kupno;5;120,00;5,00;Bossa;r\xea"
      "czny;\r\n"
      "2024-10-14;KGHM;sprzeda\xbf;5;150,00;5,00;Bossa;;\r\n"
      "2024-12-20;KGHM;dywidenda;;;;Bossa;;12,50\r\n";
  dir_.write("transakcje.csv", own);
  RunResult run = import({"hisPW.csv"}, {"--map", "mapa.txt"});
  ASSERT_EQ(run.status, 0) << run.errors;
  // The added lines take the journal's column order and its CR LF, but keep the import's own
  // decimal point, time of day and plain "sprzedaz". The lines already there keep their comma and
  // their CP1250 letters, so both forms stand side by side.
  EXPECT_EQ(journal(),
            "# moje\r\n"
            "Data;Kod;Rodzaj;Liczba;Cena;Prowizja;Rachunek;Uwagi;Kwota\r\n"
            "2024-01-02;KGHM;kupno;5;120,00;5,00;Bossa;r\xea"
            "czny;\r\n"
            "2024-01-10 11:11:11;ETFBW20TR;kupno;20;95.40;7.25;Bossa;Bossa;\r\n"
            "2024-09-10 10:12:44;KGHM;kupno;40;128.30;19.50;Bossa;Bossa;\r\n"
            "2024-10-14;KGHM;sprzeda\xbf;5;150,00;5,00;Bossa;;\r\n"
            "2024-11-28 14:20:05;KGHM;sprzedaz;15;139.50;7.95;Bossa;Bossa;\r\n"
            "2024-11-28 14:20:05;KGHM;sprzedaz;15;139.50;7.95;Bossa;Bossa;\r\n"
            "2024-12-20;KGHM;dywidenda;;;;Bossa;;12,50\r\n");
  EXPECT_EQ(dir_.read("transakcje.csv.OLD"), own);
}

// The name given replaces the broker's in Rachunek alone; Uwagi still says which broker the line
// came from.
TEST_F(BrokerImport, AnAccountNamedOnTheCommandLine) {
  RunResult run = import({"mbank_biezace.csv"}, {"--account", "IKE mBank"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(journal(), std::string(HEADER) +
                           "2025-01-10 11:20:31;kupno;PKNORLEN;10;60.20;0.00;;mBank;IKE mBank;\n");
}

// Both files are gone through before the refusal, so one run names all that is lacking. The test
// rests on nothing being written, even for the trades whose codes are known.
TEST_F(BrokerImport, UnknownNamesAreListedWithTheLinesToMapAndNothingIsWritten) {
  dir_.write("mapa.txt", "# empty yet\n");
  RunResult run = import({"mbank_historia.csv", "hisPW.csv"}, {"--map", "mapa.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "");
  // Each line listed can be pasted into the map once KOD is replaced, as the rest is a comment.
  // The fund is asked for by its ISIN, with its name beside it, while GPW2 is asked for by name.
  EXPECT_EQ(run.errors,
            "moxdb: 2 papiery bez kodu w bazie ani w pliku --map; nic nie zapisano. Dopisz do "
            "pliku --map (NAZWA KOD albo ISIN KOD, KOD spolki z bazy):\n"
            "GPW2 KOD    # mbank_historia.csv:41\n"
            "PLFUND000019 KOD    # hisPW.csv:6, BETA ETF WIG20TR\n");
  EXPECT_FALSE(dir_.exists("transakcje.csv"));
  // The lines it names, with the codes filled in, are what the map needs.
  dir_.write("mapa.txt", "GPW2 GPW\nPLFUND000019 ETFBW20TR\n");
  // The exports are in the directory from the first run, so only the map has changed.
  RunResult mapped = import({"mbank_historia.csv", "hisPW.csv"}, {"--map", "mapa.txt"});
  ASSERT_EQ(mapped.status, 0) << mapped.errors;
  EXPECT_NE(journal().find("2024-01-10 11:11:11;kupno;ETFBW20TR;20;"), std::string::npos);
}

TEST_F(BrokerImport, RightsReceivedFreeAreNamedUntilTheirReceiptIsTyped) {
  // Subscription rights credited free, then sold: mBank shows the sale alone.
  std::string rights = fixture("mbank_walor.csv");
  const std::string header = "Czas transakcji;Walor;";
  // Keeps what the fixture has above its table and puts a table with a single sale in place of the
  // old one.
  rights = rights.substr(0, rights.find(header));
  rights +=
      "Czas transakcji;Papier;Gie\xb3"
      "da;K/S;Liczba;Kurs;Waluta;Prowizja;Waluta;"
      "Warto\x9c\xe6;Waluta\r\n"
      "21.05.2024 10:00:00;PKNORLEN-PP;WWA-GPW;S;7;1,15;PLN;0,03;PLN;8,05;PLN\r\n";
  dir_.write("prawa.csv", rights);
  // PKNORLENPP is no company of the database above. The import is expected to accept it from the
  // map and to stop at the holding instead.
  dir_.write("mapa.txt", "PKNORLEN-PP PKNORLENPP\n");
  RunResult run = import({"prawa.csv"}, {"--map", "mapa.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("PKNORLENPP (rachunek mBank, 2024-05-21: sprzedaz 7, posiadane 0)"),
            std::string::npos)
      << run.errors;
  EXPECT_FALSE(dir_.exists("transakcje.csv"));
  // The receipt must be in the same account, mBank, and dated before the sale, as holdings are
  // counted by account. Its price of 0 says the rights cost nothing.
  dir_.write("transakcje.csv",
             std::string(HEADER) + "2024-05-10;przyjecie;PKNORLENPP;7;0;;;prawa;mBank;\n");
  RunResult typed = import({"prawa.csv"}, {"--map", "mapa.txt"});
  ASSERT_EQ(typed.status, 0) << typed.errors;
  EXPECT_EQ(journal(), std::string(HEADER) +
                           "2024-05-10;przyjecie;PKNORLENPP;7;0;;;prawa;mBank;\n"
                           "2024-05-21 10:00:00;sprzedaz;PKNORLENPP;7;1.15;0.03;;mBank;mBank;\n");
}

// Every refusal must leave the journal as it was and make no .OLD. The cases are files of no known
// broker, and journals that would overwrite the export, the database, the portfolio, their copies
// or the map.
TEST_F(BrokerImport, RefusalsWriteNothing) {
  dir_.write("notowania.csv", "Data;Otwarcie;Zamkniecie\n2024-01-02;10;11\n");
  const std::string own = std::string(HEADER) + "2024-01-02;kupno;KGHM;5;120;;;;;\n";
  dir_.write("transakcje.csv", own);
  dir_.write("stary.csv", own);
  struct Case {
    // The first is the file to import, the others are options passed after it.
    std::vector<std::string> arguments;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"notowania.csv"}, "notowania.csv: to nie jest plik transakcji znanego maklera"},
      // A journal is no broker's export either.
      {{"stary.csv"}, "stary.csv: to nie jest plik transakcji znanego maklera"},
      {{"transakcje.csv"}, "dziennik transakcje.csv to plik maklera transakcje.csv"},
      {{"hisPW.csv", "--journal", "hisPW.csv"}, "dziennik hisPW.csv to plik maklera hisPW.csv"},
      {{"hisPW.csv", "--journal", "MOX.DAT"}, "to plik bazy"},
      {{"hisPW.csv", "--journal", "MOX.OLD"}, "dziennik MOX.OLD to plik bazy MOX.OLD"},
      {{"hisPW.csv", "--journal", "MERKASTO.PFL"}, "dziennik MERKASTO.PFL to plik portfela"},
      {{"hisPW.csv", "--journal", "MERKASTO.PFL.OLD"}, "to plik kopii portfela"},
      {{"hisPW.csv", "--map", "mapa.txt", "--journal", "mapa.txt"}, "to plik --map mapa.txt"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.says);
    std::vector<std::string> files = {test.arguments.front()};
    RunResult run = import(files, {test.arguments.begin() + 1, test.arguments.end()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(test.says), std::string::npos) << run.errors;
    // This is the default journal, which must stay untouched also where --journal names another
    // file.
    EXPECT_EQ(journal(), own);
    EXPECT_FALSE(dir_.exists("transakcje.csv.OLD"));
  }
  RunResult unknown = import({"notowania.csv"});
  // For an unknown file the message also says what each broker's file looks like; Bossa's line
  // stands for the list.
  EXPECT_NE(unknown.errors.find("\n  Bossa: naglowek data;papier;isin;"), std::string::npos);

  // A journal whose header cannot hold what the import writes.
  dir_.write("transakcje.csv", "Data;Rodzaj;Kod;Liczba;Cena;Prowizja\n");
  // The header lacks Uwagi, where the import writes the broker's name, so the run is refused
  // rather than leaving that out.
  RunResult narrow = import({"hisPW.csv"}, {"--map", "mapa.txt"});
  EXPECT_EQ(narrow.status, 1);
  EXPECT_NE(narrow.errors.find("naglowek dziennika bez kolumny Uwagi"), std::string::npos)
      << narrow.errors;
}

// The lines are shown under the header, since there is no journal yet, in the form they would be
// written.
TEST_F(BrokerImport, DryRunShowsTheLinesAndWritesNothing) {
  RunResult run = import({"pko_raport_2021.csv"}, {"--dry-run"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("Bez zapisu (--dry-run); transakcje.csv dopisalby 2 wiersze:\n" +
                            std::string(HEADER) +
                            "2021-03-15 10:02:11;kupno;PKNORLEN;22;60.00;5.00;;PKO BP BM "
                            "Z2107400000310;PKO BP BM;2021-03-17\n"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(dir_.exists("transakcje.csv"));
}

// Numbers and dates as the brokers write them, through the one text reader.
TEST(BrokerFields, NumbersAndDates) {
  struct Number {
    // The same text can be a number in one file and not in another: "12,5" is 12.50 where
    // semicolons part the fields, and nothing where commas do.
    std::string file;  // a line of the file, for its separator and encoding
    const char* text;
    // Empty where the text is no whole number: "1200,00" is a count of 1200, but "12,5" is only an
    // amount. A blank may part groups of three digits, so "12 00" is neither.
    std::optional<uint64_t> count;
    std::optional<Grosze> grosze;
  };
  const std::vector<Number> numbers = {
      {"a;b\n", "1 200", 1200, 120000},
      {"a;b\n", "1200,00", 1200, 120000},
      {"a;b\n", "12,5", std::nullopt, 1250},
      {"a;b\n",
       "1\xA0"
       "200,50",
       std::nullopt, 120050},  // CP1250 no-break space
      {"a;b\n\xC5\x82;\n",
       "1\xC2\xA0"
       "200",
       1200, 120000},  // UTF-8 no-break space
      {"a;b\n", "-3,10", std::nullopt, -310},
      {"a;b\n", "12 00", std::nullopt, std::nullopt},
      {"a,b\n", "12,5", std::nullopt, std::nullopt},  // no decimal comma between commas
      {"a;b\n", "", std::nullopt, std::nullopt},
      {"a;b\n", "0", std::nullopt, 0},
  };
  for (const Number& number : numbers) {
    SCOPED_TRACE(number.text);
    TextReader lines(number.file, {});
    // The reader must stand on a line before a number is read. One line is enough even where the
    // UTF-8 letter comes in the second.
    ASSERT_TRUE(lines.next());
    EXPECT_EQ(brokerCount(lines, number.text), number.count);
    EXPECT_EQ(brokerGrosze(lines, number.text), number.grosze);
  }
  struct When {
    const char* text;
    std::optional<Date> date;
    // Seconds since midnight, or -1 for a date without a time: 15:42:10 is 15 x 3600 + 42 x 60 +
    // 10 = 56530.
    int second;
  };
  using namespace std::chrono;
  const std::vector<When> dates = {
      {"15.11.2024 15:42:10", 2024y / 11 / 15, 56530},
      {"19-11-2024 16:07:40", 2024y / 11 / 19, 58060},
      {"2021-10-06 16:26:34", 2021y / 10 / 6, 59194},
      {"14.03.2019", 2019y / 3 / 14, -1},
      {"2024-02-30", std::nullopt, -1},
      {"15.11.2024 25:00:00", std::nullopt, -1},
      {"15.11.2024x", std::nullopt, -1},
  };
  for (const When& when : dates) {
    SCOPED_TRACE(when.text);
    // Neither a time nor the -1 for none, so a date read without setting the second would show.
    int second = -2;
    EXPECT_EQ(brokerDate(when.text, second), when.date);
    // Where the date is refused the second has no meaning and is not checked.
    if (when.date) {
      EXPECT_EQ(second, when.second);
    }
  }
}

}  // namespace
