/*
 * Builds the fixture for a week of archive downloads: a small stored database, HTML pages for four
 * days, a name map and the CSV rows that match them. The page builders all go through one table
 * writer, so shares, indices and an empty day share the same markup. layOutWeek puts the files
 * into a temporary directory, while the expected rows are a hand-kept constant that must change
 * together with the prices, steps and dates.
 */
#include "archive_week.h"

#include <filesystem>

namespace {

// U+00A0 in UTF-8, placed between digit groups, so numbers in the pages contain bytes that are not
// plain spaces.
const std::string NBSP = "\xC2\xA0";

// The order must match `cells` in archivePage, which is read by the same index. One literal is
// split after \x99 because the following "c" would otherwise be taken as another hex digit.
const char* const HEADS[] = {"Nazwa",
                             "Kod ISIN",
                             "Waluta",
                             "Kurs otwarcia",
                             "Kurs maksymalny",
                             "Kurs minimalny",
                             "Kurs zamkni\xC4\x99"
                             "cia",
                             "Zmiana kursu %",
                             "Wolumen obrotu (w szt.)",
                             "Liczba transakcji",
                             "Warto\xC5\x9B\xC4\x87 obrotu (w tys.)"};

}  // namespace

// A page as the archive serves it: its site around one table of every instrument of the day.
std::string archivePage(const std::vector<ArchiveQuote>& quotes, const std::string& without) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"pl\">\n<head><meta charset=\"utf-8\">"
      "<title>Archiwum notowa\xC5\x84 - GPW</title></head>\n<body>\n"
      "<nav><ul><li><a href=\"/\">Strona g\xC5\x82\xC3\xB3wna</a></li></ul></nav>\n"
      "<form action=\"/archiwum-notowan\"><select id=\"selectType\"><option value=\"10\">Akcje"
      "</option></select></form>\n"
      "<table class=\"table footable\" data-sorting=\"true\">\n<thead>\n<tr>\n";
  // Indices of the columns left in, so that dropping a heading also drops its cell from every row.
  // A `without` that equals no heading drops nothing.
  std::vector<size_t> kept;
  for (size_t at = 0; at < std::size(HEADS); ++at) {
    if (without == HEADS[at]) continue;
    kept.push_back(at);
    page += std::string("<th class=\"text-right\" data-type=\"numeric\">") + HEADS[at] + "</th>\n";
  }
  page += "</tr>\n</thead>\n<tbody>\n";
  for (const ArchiveQuote& quote : quotes) {
    const std::string cells[] = {
        quote.name,  quote.isin, "PLN",        quote.close, quote.close,          quote.close,
        quote.close, "0,00",     quote.volume, "12",        "1" + NBSP + "234,56"};
    page += "<tr>\n";
    for (size_t at : kept)
      page += std::string(at < 2 ? "<td class=\"left\">" : "<td class=\"text-right\">") +
              cells[at] + "</td>\n";
    page += "</tr>\n";
  }
  return page +
         "</tbody>\n</table>\n<footer>Gie\xC5\x82"
         "da Papier\xC3\xB3w</footer>\n</body>\n"
         "</html>\n";
}

// The shares table of the sample database's companies, their closes moved by `step` grosze.
std::string sharesPage(int step) {
  // Splits the grosze digit by digit to keep zeros after the comma: 990 with step 10 gives 1000,
  // written "10,00". The sum must not be negative.
  auto price = [step](int base) {
    return std::to_string((base + step) / 100) + "," + std::to_string((base + step) % 100 / 10) +
           std::to_string((base + step) % 10);
  };
  return archivePage({{"AMBERBUD", "PLAMBRB00011", price(1250), "1" + NBSP + "250" + NBSP + "000"},
                      {"BETAPOL SA", "PLBTPL000018", price(4410), "3" + NBSP + "100"},
                      {"OTHERCO", "PLOTHR000015", price(990), "500"},
                      {"CYFRA", "PLCYFR000012", "12,00", "0"}});
}

// Only the WIG close follows `step`: 5 gives "80005,50", with no digit grouping, unlike WIG20.
std::string indicesPage(int step) {
  return archivePage({{"WIG20", "PL9999999987", "2" + NBSP + "500,00", "-"},
                      {"WIG", "PL9999999995", std::to_string(80000 + step) + ",50", "-"}});
}

MoxFile storedDatabase() {
  MoxFile file;
  const char* codes[] = {"AMBERBUD", "BETAPOL", "CYFRA", "GHOST"};
  for (int c = 0; c < 4; ++c) {
    MoxCompany company;
    company.code = codes[c];
    company.name = codes[c];
    company.number = static_cast<int16_t>(101 + c);
    company.firstSession = 1;
    company.sessionSpan = 2;
    // Two quotes, matching sessionSpan and the two sessions added below.
    company.quotes = {{10.0f + static_cast<float>(c)}, {11.0f + static_cast<float>(c)}};
    file.companies.push_back(company);
  }
  file.sessions = {{"2026-12-31", 79000}, {"2027-01-04", 79500}};
  return file;
}

void layOutWeek(const TempDir& dir) {
  // Must come first, since the pages are written inside this directory.
  std::filesystem::create_directories(dir.path() + "/pages");
  dir.write("MOX.DAT", storedDatabase().bytes());
  dir.write("map.txt", "# the archive's names for codes of this database\nPLBTPL000018 BETAPOL\n");
  const int steps[] = {5, 0, 10, 20};
  const char* dates[] = {"05-01-2027", "06-01-2027", "07-01-2027", "08-01-2027"};
  for (int d = 0; d < 4; ++d) {
    dir.write(std::string("pages/10-") + dates[d] + ".html",
              d == 1 ? archivePage({}) : sharesPage(steps[d]));
    if (d != 1) dir.write(std::string("pages/1-") + dates[d] + ".html", indicesPage(steps[d]));
  }
}

// Has no rows for 2027-01-06, whose table is empty, nor for OTHERCO, which the stored database
// lacks. BETAPOL SA appears under its mapped code. Step 5 turns 1250 into "12,55" on the page and
// 12.55 here.
const std::string WEEK_CSV =
    "date,code,close,volume\n"
    "2027-01-05,AMBERBUD,12.55,1250000\n"
    "2027-01-05,BETAPOL,44.15,3100\n"
    "2027-01-05,CYFRA,12.00,0\n"
    "2027-01-07,AMBERBUD,12.60,1250000\n"
    "2027-01-07,BETAPOL,44.20,3100\n"
    "2027-01-07,CYFRA,12.00,0\n"
    "2027-01-08,AMBERBUD,12.70,1250000\n"
    "2027-01-08,BETAPOL,44.30,3100\n"
    "2027-01-08,CYFRA,12.00,0\n";
