// Readers of the end-of-day quote files that private investors download today. Each turns the
// bytes of one file into plain rows; the layout is recognised from the content alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/moxdb/common/session_date.h"

struct QuoteRow {
  uint32_t ticker;  // index into the file's tickers
  Date date;
  int line;       // 1-based, for messages
  bool noVolume;  // the row ends before its volume column: volume 0
  double close;
  double volume;  // 0 when the file or the row has no volume column
};

enum class QuoteLayout {
  daily,        // Date,Open,High,Low,Close[,Volume], Polish or English names; one ticker
  adjusted,     // the same with Adj Close before Volume
  manyTickers,  // <TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>
  tickerDaily,  // <TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>, header or none
};

struct QuoteFile {
  QuoteLayout layout = QuoteLayout::daily;
  bool oneTicker = true;             // the file holds one ticker's rows, named by the file
  std::vector<std::string> tickers;  // upper case, in order of first appearance
  std::vector<QuoteRow> rows;
};

// A code as a name writes it: upper case, each '_' a blank (as in the program's portfolio file,
// whose words cannot hold one). "cd_projekt" gives "CD PROJEKT".
std::string codeOfName(std::string_view name);

// The ticker a file or archive member is named for: the last part of its path (after the last
// '/' or '\'), without its extension, a trailing " (N)" or "(N)" of a repeated download and then
// a trailing "_d" or "_D", through codeOfName: "dane/pko_d.csv", "PKO.txt", "pko_d (3).csv" and
// "data/daily/pl/wse stocks/pko.txt" give "PKO".
std::string tickerOfName(std::string_view path);

// Whether a file that starts with these bytes is of a layout without a ticker column, so that
// its name alone gives its ticker. A start cut inside the first line may say no, never a wrong
// yes.
bool tickerNamedByFile(std::string_view start);

// Reads one file. `name` is used in messages; `fileName` (the file's path, or the member's path
// inside its archive) gives the ticker of the one-ticker layouts. `file` is reused: its storage
// is kept from one file to the next. False with `problem` set to "NAME:LINE:COLUMN: what is
// wrong" (or "NAME: ...") in Polish.
bool readQuoteFile(const std::string& name, std::string_view fileName, std::string_view bytes,
                   QuoteFile& file, std::string& problem);
