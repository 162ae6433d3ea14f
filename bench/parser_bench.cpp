// Throughput of the readers: settings-grammar parse of a large file, symbol-table insert and find.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "baselib/runtime/parse_config.h"
#include "baselib/runtime/symtable.h"

namespace {

// A settings file of n chapters, mostly numbers: about 9 tokens per chapter.
std::string settings_file(int n) {
  std::string path = "/tmp/mrvn_parser_bench.ini";
  FILE* f = std::fopen(path.c_str(), "w");
  // Even i writes a COLORS chapter and odd i a WINDOW one; each format takes exactly one integer,
  // so the same argument serves both.
  for (int i = 0; i < n; ++i)
    std::fprintf(f, i % 2 ? "[WINDOW] %d 50 -800 600\n" : "[COLORS] 3 %d 2 3 4.5 5 6\n", i);
  std::fclose(f);
  return path;
}

void BM_SettingsParse(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string path = settings_file(n);
  configrec record;
  for (auto _ : state) {
    // The reader is made anew for each pass, so opening the file is timed too, while one record
    // takes the results of all passes.
    parse_config reader(record);
    reader.open(path.c_str());
    reader.parse();
    benchmark::DoNotOptimize(record.window[0]);
  }
  state.SetItemsProcessed(state.iterations() * n * 9);  // tokens
  std::remove(path.c_str());
}
BENCHMARK(BM_SettingsParse)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SymbolTableInsertFind(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<bstring> names;
  // 7919 is prime and does not divide 100000, so the names are distinct but out of order: i = 13
  // gives 102947 % 100000 = 2947. The product must fit an int, which limits n to about 271,000.
  for (int i = 0; i < n; ++i) names.emplace_back(("name_" + std::to_string(i * 7919 % n)).c_str());
  for (auto _ : state) {
    SYMtable table;
    for (const bstring& s : names) table.insert(new SYMnode(s));
    int found = 0;
    for (const bstring& s : names) found += table.find(s, s.hash()) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  // One item is an insert, with its node's allocation, plus a find with its hash.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SymbolTableInsertFind)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
