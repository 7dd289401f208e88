// Writes the benchmark's inputs into a directory: MOX.DAT with a full window (25 companies over
// 300 sessions) and TELE.TXT, a teletext page that quotes all 25 companies and the index.
#include <cstdio>
#include <string>

#include "database/quote_database.h"
#include "mox_builder.h"

namespace {

// Puts `text` into `line` at `position`, widening the line with blanks as needed.
void place(std::string& line, size_t position, const std::string& text) {
  if (line.size() < position + text.size()) line.resize(position + text.size(), ' ');
  line.replace(position, text.size(), text);
}

std::string teletextPage(const MoxFile& database) {
  std::string page = " TELEGAZETA 1       str. 521    12.03.97\r\n";
  std::string header = " AKCJE-rynek podstawowy";
  place(header, 32, "12.03.97");
  page += header + "\r\n";
  int c = 0;
  for (const MoxCompany& company : database.companies) {
    char price[16], number[8], second[16];
    std::snprintf(price, sizeof price, "%5d.%03d", 100 + c * 7, c * 37 % 1000);
    std::snprintf(number, sizeof number, "%02d", c * 3 % 100);
    std::snprintf(second, sizeof second, "%5d.%03d", 2 + c, c * 11 % 1000);
    std::string line;
    place(line, 1, padCode(company.code));
    place(line, 11, price);
    place(line, 21, noteTexts[c % NOTE_CODES]);
    place(line, 24, number);
    place(line, 32, second);
    page += line + "\r\n";
    ++c;
  }
  std::string index;
  place(index, 1, "WIG ");
  place(index, 12, "14.567,8");
  return page + index + "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fixtures DIRECTORY\n");
    return 2;
  }
  const std::string dir = argv[1];
  MoxFile full = sampleDatabase(25, 300, 40);
  return saveBytes(dir + "/MOX.DAT", full.bytes()) &&
                 saveBytes(dir + "/TELE.TXT", teletextPage(full))
             ? 0
             : 1;
}
