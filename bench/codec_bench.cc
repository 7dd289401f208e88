// In-process cost of the database layout: parsing a full MOX.DAT and laying it out again.
#include <benchmark/benchmark.h>

#include "database/format.h"
#include "mox_builder.h"

namespace {

// Built once at start-up, so neither benchmark counts the cost of making it.
const std::string FULL = sampleDatabase(25, 300, 40).bytes();
QuoteDatabase db;
uint8_t out[MAX_DATABASE_BYTES];

void parseFullDatabase(benchmark::State& state) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(FULL.data());
  for (auto _ : state) {
    DatabaseCheck check = parseDatabase(bytes, FULL.size(), db);
    benchmark::DoNotOptimize(check);
    // The parsed tables lie in db, not in `check`, so the compiler must treat memory as read here.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FULL.size()));
}
BENCHMARK(parseFullDatabase);

void serializeFullDatabase(benchmark::State& state) {
  // Loads db outside the timed loop, whichever benchmark runs first, and clears the window flags
  // so that no incoming row is added.
  parseDatabase(reinterpret_cast<const uint8_t*>(FULL.data()), FULL.size(), db);
  for (auto _ : state) {
    size_t size = serializeDatabase(db, out);
    benchmark::DoNotOptimize(size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FULL.size()));
}
BENCHMARK(serializeFullDatabase);

}  // namespace

BENCHMARK_MAIN();
