// In-process cost of reading and replaying a journal of 10^6 lines, past the file bound the
// commands read within, in the two shapes that were quadratic: one company bought a share at a
// time and sold at once, and a million companies bought once each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/lots.h"

namespace {

constexpr int LINES = 1000000;

std::string oneCompany() {
  std::string text = "Data,Rodzaj,Kod,Liczba,Cena\n";
  for (int i = 1; i < LINES; ++i) text += "2026-01-05,kupno,ALFA,1,1\n";
  return text + stringFormat("2026-01-06,sprzedaz,ALFA,%d,2\n", LINES - 1);
}

std::string manyCompanies() {
  std::string text = "Data,Rodzaj,Kod,Liczba,Cena\n";
  for (int i = 0; i < LINES; ++i) text += stringFormat("2026-01-05,kupno,K%d,1,1\n", i);
  return text;
}

void replay(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    std::vector<JournalEntry> entries;
    std::string problem;
    Ledger ledger;
    if (!parseJournal(text, "bench.csv", entries, problem) ||
        !applyAll(entries, "bench.csv", ledger, problem))
      state.SkipWithError(problem.c_str());
    benchmark::DoNotOptimize(ledger.positions.data());
  }
  state.SetItemsProcessed(state.iterations() * LINES);
}

void oneCompanyReplay(benchmark::State& state) {
  static const std::string text = oneCompany();
  replay(state, text);
}
BENCHMARK(oneCompanyReplay)->Unit(benchmark::kMillisecond);

void manyCompaniesReplay(benchmark::State& state) {
  static const std::string text = manyCompanies();
  replay(state, text);
}
BENCHMARK(manyCompaniesReplay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
