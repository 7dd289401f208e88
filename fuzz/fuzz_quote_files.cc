// The companion tool's readers of end-of-day quote files: any bytes either give rows that keep
// the readers' promises or a refusal naming the file.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/moxdb/readers/quote_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuoteFile file;
  std::string problem;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!readQuoteFile("pko_d.csv", "pko_d.csv", bytes, file, problem)) {
    if (problem.rfind("pko_d.csv:", 0) != 0) std::abort();
    // A refusal quotes a short piece of the file, however long its lines.
    if (problem.size() > 200) std::abort();
    return 0;
  }
  if (file.tickers.empty() && !file.rows.empty()) std::abort();
  for (const QuoteRow& row : file.rows) {
    if (row.ticker >= file.tickers.size() || !row.date.ok() || !(row.close > 0) ||
        !std::isnormal(static_cast<float>(row.close)) || !(row.volume >= 0) ||
        std::signbit(row.volume) || (row.noVolume && row.volume != 0) || row.line < 1)
      std::abort();
  }
  return 0;
}
