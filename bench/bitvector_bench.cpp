// Bit vectors: walking the members with next over sparse to dense sets, and counting.
#include <benchmark/benchmark.h>

#include "baselib/containers/bitvector.h"

namespace {

// Bits 1..n with every stride-th bit set.
void make_set(bitvector& v, int n, int stride) {
  v.create(n, 0);
  // Members start at bit 1: a stride of 100000 over 1000000 bits sets 10 of them, 1, 100001 and so
  // on to 900001.
  for (int i = 1; i <= n; i += stride) v.set(i);
}

void BM_NextWalk(benchmark::State& state) {
  int n = int(state.range(0));
  bitvector v;
  make_set(v, n, int(state.range(1)));
  int64_t members = 0;
  for (auto _ : state) {
    int visited = 0;
    // Bit numbers start at 1, so 0 serves both as the start of the walk and as its end.
    for (int i = v.next(0, 0); i; i = v.next(i, 0)) ++visited;
    benchmark::DoNotOptimize(visited);
    members += visited;
  }
  // The library expects the total over all iterations here, whereas the counter below takes n per
  // iteration and scales it itself.
  state.SetItemsProcessed(members);
  state.counters["bits/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NextWalk)
    ->ArgNames({"n", "stride"})
    ->Args({1000000, 1})
    ->Args({1000000, 31})
    ->Args({1000000, 1000})
    ->Args({1000000, 100000});

void BM_Count(benchmark::State& state) {
  int n = int(state.range(0));
  bitvector v;
  // Every seventh bit: 142858 members.
  make_set(v, n, 7);
  for (auto _ : state) benchmark::DoNotOptimize(v.count());
  state.counters["bits/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Count)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
