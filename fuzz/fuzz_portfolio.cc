// The portfolio reader on arbitrary MERKASTO.PFL contents, against every fixed database.
#include "fuzz/fuzz_support.h"
#include "reports/portfolio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enterScratchDirectory();
  writeScratchFile("MERKASTO.PFL", data, size);
  for (const FixedDatabase& database : fixedDatabases())
    runOperation(&database.tables, {}, valuePortfolio);
  return 0;
}
