// moxdb export read by the accounting tools it is made for, its CSV safe in a spreadsheet, and
// the names and outputs it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "harness.h"
#include "tools/moxdb/journal/commodity_name.h"
#include "views_fixtures.h"

namespace {

// ---- export -------------------------------------------------------------------------------

struct ExportedPrice {
  std::string date;
  std::string code;  // as stored
  float close;
  std::string volume;
};

// Every close of DATABASE_TEXT but those of the undated session and the sessions without a
// quote, in the order of the sessions, then of the companies.
const std::vector<ExportedPrice> EXPECTED_PRICES = {
    {"2026-12-17", "ALFA", 40, "1000"},       {"2026-12-17", "BETA", 20, "2000"},
    {"2026-12-17", "STARA", 10, "30"},        {"2026-12-17", "4fun", 0.0125f, "500000"},
    {"2026-12-17", "ZACH BANK", 128.4f, "7"}, {"2026-12-18", "ALFA", 50, "1100"},
    {"2026-12-18", "BETA", 20, "2100"},       {"2026-12-18", "STARA", 11, "31"},
    {"2026-12-18", "4fun", 0.013f, "400000"}, {"2026-12-21", "ALFA", 40, "1300"},
    {"2026-12-21", "BETA", 25, "2300"},       {"2026-12-21", "STARA", 13, "33"},
    {"2026-12-22", "ALFA", 42, "1400"},       {"2026-12-22", "BETA", 20, "2400"},
    {"2026-12-22", "NOWA", 12.5f, "100"},     {"2026-12-22", "ZACH BANK", 130, "9"},
};
// Sessions 2 and 4 have labels of the program's own imports.
const std::string EXPORT_WARNINGS =
    "moxdb: pominieto sesje bez daty w etykiecie: 1\n"
    "moxdb: sesje z importu programu (kursy: cena notowana / 1000): 2\n";

using PriceList = std::vector<std::tuple<std::string, std::string, float>>;

// The expected prices under the commodity names of one format, sorted as the clients' lists are
// compared.
PriceList expectedPrices(const std::map<std::string, std::string>& names) {
  PriceList prices;
  for (const ExportedPrice& p : EXPECTED_PRICES) {
    auto name = names.find(p.code);
    prices.emplace_back(p.date, name == names.end() ? p.code : name->second, p.close);
  }
  std::sort(prices.begin(), prices.end());
  return prices;
}

// A client's figure as the float it came from: the export writes every digit the float needs.
float figure(std::string text) {
  if (text.rfind("PLN", 0) == 0) text = text.substr(3);
  if (text.size() > 3 && text.compare(text.size() - 3, 3, "PLN") == 0)
    text = text.substr(0, text.size() - 3);
  return std::strtof(trimmed(text).c_str(), nullptr);
}

const std::map<std::string, std::string> LEDGER_NAMES = {{"4fun", "\"4fun\""},
                                                         {"ZACH BANK", "\"ZACH BANK\""}};
const std::map<std::string, std::string> BEANCOUNT_NAMES = {{"4fun", "X4FUN"},
                                                            {"ZACH BANK", "ZACH_BANK"}};

TEST(MoxdbExport, CsvHoldsEveryDatedCloseWithItsVolume) {
  TempDir dir;
  buildDatabase(dir, DATABASE_TEXT);
  RunResult run = runMoxdb(dir, {"export", "--format", "csv"}, apart());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, EXPORT_WARNINGS);
  EXPECT_EQ(run.output.find('\r'), std::string::npos);
  std::vector<std::string> rows = lines(run.output);
  ASSERT_EQ(rows.size(), EXPECTED_PRICES.size() + 1);
  EXPECT_EQ(rows[0], "date,code,close,volume");
  for (size_t i = 0; i < EXPECTED_PRICES.size(); ++i) {
    const ExportedPrice& p = EXPECTED_PRICES[i];
    SCOPED_TRACE(rows[i + 1]);
    std::vector<std::string> cells;
    std::istringstream in(rows[i + 1]);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0], p.date);
    EXPECT_EQ(cells[1], p.code);
    EXPECT_EQ(std::strtof(cells[2].c_str(), nullptr), p.close);
    EXPECT_GE(cells[2].size() - cells[2].find('.'), 3u);  // two decimals at least
    EXPECT_EQ(cells[3], p.volume);
  }

  // From a date on, into a file.
  run = runMoxdb(dir, {"export", "--format=csv", "--from", "2026-12-18", "--output", "OUT.csv"},
                 apart());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "");
  rows = lines(dir.read("OUT.csv"));
  EXPECT_EQ(rows.size(), 1 + EXPECTED_PRICES.size() - 5);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i].substr(0, 10), "2026-12-18");
}

// Readers of one line of a client's price list, each adding the price it names to `listed`.
void readHledgerPrice(const std::string& line, PriceList& listed) {
  // P DATE COMMODITY PRICE PLN, the commodity perhaps quoted with a blank inside.
  ASSERT_EQ(line.rfind("P ", 0), 0u) << line;
  const size_t priceEnd = line.rfind(' ');
  const size_t priceStart = line.rfind(' ', priceEnd - 1);
  EXPECT_EQ(line.substr(priceEnd + 1), "PLN");
  listed.emplace_back(line.substr(2, 10), line.substr(13, priceStart - 13),
                      figure(line.substr(priceStart + 1, priceEnd - priceStart - 1)));
}

void readLedgerPrice(const std::string& line, PriceList& listed) {
  // DATE COMMODITY PRICE, the date with slashes and the price as PLN40 or as 40 PLN.
  std::string date = line.substr(0, 10);
  std::replace(date.begin(), date.end(), '/', '-');
  std::string rest = trimmed(line.substr(10));
  if (rest.size() > 4 && rest.compare(rest.size() - 4, 4, " PLN") == 0)
    rest.resize(rest.size() - 4);
  const size_t priceStart = rest.rfind(' ');
  ASSERT_NE(priceStart, std::string::npos) << line;
  listed.emplace_back(date, trimmed(rest.substr(0, priceStart)),
                      figure(rest.substr(priceStart + 1)));
}

void readBeancountPrice(const std::string& line, PriceList& listed) {
  std::vector<std::string> words = fields(line);  // DATE price NAME NUMBER PLN
  if (words.empty()) return;
  ASSERT_EQ(words.size(), 5u) << line;
  EXPECT_EQ(words[1], "price");
  EXPECT_EQ(words[4], "PLN");
  listed.emplace_back(words[0], words[2], figure(words[3]));
}

// Ledger's price report covers the commodities that postings hold, so a journal that holds each
// of them includes the export, which stays a file of prices alone.
std::string ledgerHoldings() {
  std::string journal = "include prices.ledger\n\n2026-12-22 * holdings\n";
  for (const char* name : {"ALFA", "BETA", "NOWA", "STARA", "\"4fun\"", "\"ZACH BANK\""})
    journal += std::string("    Assets:Shares  1 ") + name + "\n";
  return journal + "    Equity\n";
}

struct AccountingTool {
  const char* name;
  const char* format;
  const char* file;    // the export's name
  FileMap beside;      // written next to it
  const char* check;   // a command that must accept the file silently, or nullptr
  const char* report;  // the command that lists the prices it read
  void (*read)(const std::string& line, PriceList& listed);
  const std::map<std::string, std::string>* names;
};

void PrintTo(const AccountingTool& tool, std::ostream* out) {
  *out << tool.report;
}

class AccountingTools : public testing::TestWithParam<AccountingTool> {};

// The real accounting tools read the export: each lists every price under its own name for the
// commodity, and the one with a checker accepts the file without a word.
TEST_P(AccountingTools, ReadEveryPrice) {
  SKIP_ON_WINDOWS(
      "the tools run from a POSIX shell; the exports are compared with the POSIX "
      "build's in tests/same_bytes_test.sh");
  const AccountingTool& tool = GetParam();
  TempDir dir;
  buildDatabase(dir, DATABASE_TEXT);
  dir.write(tool.beside);
  RunResult run =
      runMoxdb(dir, {"export", "--format", tool.format, "--output", tool.file}, apart());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, EXPORT_WARNINGS);
  if (tool.check != nullptr) {
    RunResult check = sh(dir, tool.check);
    EXPECT_EQ(check.status, 0) << check.errors << check.output;
    EXPECT_EQ(check.output + check.errors, "");
  }
  RunResult client = sh(dir, tool.report);
  ASSERT_EQ(client.status, 0) << client.errors;
  EXPECT_EQ(client.errors, "");
  PriceList listed;
  for (const std::string& line : lines(client.output)) tool.read(line, listed);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expectedPrices(*tool.names)) << client.output;
}

INSTANTIATE_TEST_SUITE_P(MoxdbExport, AccountingTools,
                         testing::Values(AccountingTool{"Hledger",
                                                        "ledger",
                                                        "prices.journal",
                                                        {},
                                                        nullptr,
                                                        "hledger -f prices.journal prices",
                                                        readHledgerPrice,
                                                        &LEDGER_NAMES},
                                         AccountingTool{"Ledger",
                                                        "ledger",
                                                        "prices.ledger",
                                                        {{"holdings.ledger", ledgerHoldings()}},
                                                        nullptr,
                                                        "ledger -f holdings.ledger prices",
                                                        readLedgerPrice,
                                                        &LEDGER_NAMES},
                                         AccountingTool{"Beancount",
                                                        "beancount",
                                                        "prices.beancount",
                                                        {},
                                                        "bean-check prices.beancount",
                                                        "bean-report prices.beancount all_prices",
                                                        readBeancountPrice,
                                                        &BEANCOUNT_NAMES}),
                         [](const testing::TestParamInfo<AccountingTool>& row) {
                           return std::string(row.param.name);
                         });

TEST(MoxdbExport, RefusesNamesThatWouldMixOrCannotBeWritten) {
  struct Case {
    const char* name;
    std::string companies;
    std::map<std::string, int> statusOf;  // by format
    std::string message;
  };
  const Case cases[] = {
      {"one beancount name for two codes",
       "company 101 code ALFA\ncompany 102 code alfa\n",
       {{"csv", 0}, {"ledger", 0}, {"beancount", 1}},
       "spolki 101 \"ALFA\" i 102 \"alfa\" mialyby ten sam kod ALFA"},
      {"one code twice",
       "company 101 code ALFA\ncompany 102 code ALFA\n",
       {{"csv", 1}, {"ledger", 1}, {"beancount", 1}},
       "spolki 101 \"ALFA\" i 102 \"ALFA\" mialyby ten sam kod"},
      {"the currency",
       "company 101 code PLN\n",
       {{"csv", 0}, {"ledger", 1}, {"beancount", 1}},
       "kod spolki 101 \"PLN\" to nazwa waluty PLN"},
      {"a quote inside",
       "company 101 code \"A\\\"B\"\n",
       {{"csv", 0}, {"ledger", 1}, {"beancount", 0}},
       "kodu spolki 101 \"A\"B\" nie da sie zapisac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string text = c.companies + "session 1 label 2026-12-22\n";
    for (const std::string& line : lines(c.companies))
      text += "quote " + line.substr(line.find("code ") + 5) + " 10 - 0 1\n";
    buildDatabase(dir, text);
    for (const auto& [format, status] : c.statusOf) {
      SCOPED_TRACE(format);
      RunResult run = runMoxdb(dir, {"export", "--format", format}, apart());
      EXPECT_EQ(run.status, status) << run.errors;
      if (status != 0) {
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_EQ(run.output, "");
      } else if (format == "csv" && c.companies.find('\\') != std::string::npos) {
        EXPECT_NE(run.output.find("2026-12-22,\"A\"\"B\",10.00,1\n"), std::string::npos)
            << run.output;
      }
    }
  }
}

// A text field that a spreadsheet would take for a formula (a label "=1+1,"x", codes starting
// with '@', '+' or '-') is quoted with a ' before it; numbers, negative ones too, stay numbers.
TEST(MoxdbCsv, FormulaTextIsNeutralisedAndNumbersStayNumbers) {
  TempDir dir;
  buildDatabase(dir, R"db(
company 101 code ALFA
company 102 code "@B" first 2 span 1
company 103 code "+C" first 2 span 1
company 104 code "-D" first 2 span 1
company 105 code "=SUM(A1)" first 2 span 1
session 1 label "=1+1,\"x" wig 1000
quote ALFA 10 - 0 1
session 2 label "2026-12-22" wig 1010
quote ALFA 8 - 0 1
quote "@B" 5 - 0 2
quote "+C" 6 - 0 3
quote "-D" 7 - 0 4
quote "=SUM(A1)" 9 - 0 5
)db");
  dir.write("MERKASTO.PFL", "ALFA 100\r\n");
  RunResult history = runMoxdb(dir, {"history", "--format", "csv"}, apart());
  ASSERT_EQ(history.status, 0) << history.errors;
  EXPECT_EQ(
      lines(history.output),
      (std::vector<std::string>{"date,value,change,change_percent,wig,wig_change_percent,estimated",
                                "\"'=1+1,\"\"x\",1000.00,,,1000.00,,",
                                "2026-12-22,800.00,-200.00,-20.00,1010.00,1.00,"}));
  RunResult exported = runMoxdb(dir, {"export", "--format", "csv"}, apart());
  ASSERT_EQ(exported.status, 0) << exported.errors;
  EXPECT_EQ(exported.output,
            "date,code,close,volume\n"
            "2026-12-22,ALFA,8.00,1\n"
            "2026-12-22,\"'@B\",5.00,2\n"
            "2026-12-22,\"'+C\",6.00,3\n"
            "2026-12-22,\"'-D\",7.00,4\n"
            "2026-12-22,\"'=SUM(A1)\",9.00,5\n");
}

TEST(MoxdbExport, BeancountNamesFollowItsRules) {
  struct Case {
    const char* code;
    const char* name;  // empty: none
  };
  const Case cases[] = {
      {"PKOBP", "PKOBP"}, {"cd-projekt", "CD-PROJEKT"},
      {"4fun", "X4FUN"},  {"ZACH BANK", "ZACH_BANK"},
      {"A", "XA"},        {"AB-", "AB"},
      {"A.B'C", "A.B'C"}, {"\xA3OD\xAF", "X_OD"},
      {"---", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::optional<std::string> name = beancountCommodity(c.code);
    EXPECT_EQ(name.value_or(""), c.name);
  }
}

TEST(MoxdbExport, RefusesBadUsageAndTheDatabaseAsOutput) {
  TempDir dir;
  buildDatabase(dir, DATABASE_TEXT);
  const std::string database = dir.read("MOX.DAT");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"export"}, 2, "brak --format"},
      {{"export", "--format", "qif"}, 2, "--format"},
      {{"export", "--format", "csv", "--from", "22.12.2026"}, 2, "--from"},
      {{"export", "--format", "csv", "--from", "2026-02-30"}, 2, "--from"},
      {{"export", "--format", "csv", "--output", "MOX.DAT"}, 1, "nie zapisze wyniku na plik bazy"},
      {{"export", "--format", "csv", "--output", "./MOX.DAT"}, 1, "nie zapisze wyniku na plik"},
      {{"export", "--format", "csv", "--output", "MOX.OLD"}, 1, "nie zapisze wyniku na plik"},
      {{"export", "--format", "csv", "--output", "NOWHERE/OUT.csv"}, 1, "nie moge utworzyc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    RunResult run = runMoxdb(dir, c.arguments, apart());
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  }
  EXPECT_EQ(dir.read("MOX.DAT"), database);
  EXPECT_FALSE(dir.exists("MOX.OLD"));

  // A full disk is a failure, not a short file reported as done.
  RunOptions toFull = apart();
  toFull.output = StandardOutput::full;
  RunResult full = runMoxdb(dir, {"export", "--format", "csv"}, toFull);
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.errors.find("blad zapisu"), std::string::npos) << full.errors;
}

}  // namespace
