// The companion tool's readers of end-of-day quote files: any bytes either give rows that keep
// the readers' promises or a refusal naming the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/moxdb/quote_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuoteFile file;
  std::string problem;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!readQuoteFile("pko_d.csv", "pko_d.csv", bytes, file, problem)) {
    if (problem.rfind("pko_d.csv:", 0) != 0) std::abort();
    return 0;
  }
  if (file.tickers.empty() && !file.rows.empty()) std::abort();
  for (const QuoteRow& row : file.rows) {
    if (row.ticker >= file.tickers.size() || !row.date.ok() || !(row.close > 0) ||
        !(row.volume >= 0) || row.line < 1)
      std::abort();
  }
  return 0;
}
