// dvector and svector dot and zaxpby, plain against pooled over 1, 2, 4 and 8
// workers, with the memory bandwidth reached; and the throughput of push on
// growing vectors.
#include <benchmark/benchmark.h>

#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/svector.h"
#include "baselib/runtime/bthread.h"
#include "bench/bench_pool.h"

namespace {

template <class V>
void fill(V& v, int n, double scale) {
  v.resize(n, -1);
  for (int i = 1; i <= n; ++i) v[i] = typename V::value_type(scale * (i % 97) + 0.5);
}

void set_bandwidth(benchmark::State& state, int bytes_per_element) {
  state.counters["bandwidth"] = benchmark::Counter(double(state.range(0)) * bytes_per_element,
                                                   benchmark::Counter::kIsIterationInvariantRate,
                                                   benchmark::Counter::OneK::kIs1024);
  state.counters["workers"] = double(state.range(1));
}

template <class V>
void BM_Dot(benchmark::State& state) {
  int n = int(state.range(0));
  ServiceThreadVector* pool = pool_of(int(state.range(1)));
  V x, y;
  fill(x, n, 1.0);
  fill(y, n, -0.25);
  for (auto _ : state) benchmark::DoNotOptimize(pool ? x.dot(y, 0, pool) : x.dot(y));
  set_bandwidth(state, 2 * sizeof(typename V::value_type));  // reads two elements
}

template <class V>
void BM_Zaxpby(benchmark::State& state) {
  int n = int(state.range(0));
  ServiceThreadVector* pool = pool_of(int(state.range(1)));
  V x, y, r;
  fill(x, n, 1.0);
  fill(y, n, -0.25);
  r.resize(n, -1);
  for (auto _ : state) {
    if (pool) r.zaxpby(0.5, x, 2.0, y, pool);
    else r.zaxpby(0.5, x, 2.0, y);
    benchmark::ClobberMemory();
  }
  set_bandwidth(state, 3 * sizeof(typename V::value_type));  // reads two elements, writes one
}

void kernel_args(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 10000, 100000, 1000000})
    for (int workers : {0, 1, 2, 4, 8}) b->Args({n, workers});
  b->ArgNames({"n", "workers"})->UseRealTime();
}
BENCHMARK_TEMPLATE(BM_Dot, dvector)->Apply(kernel_args);
BENCHMARK_TEMPLATE(BM_Zaxpby, dvector)->Apply(kernel_args);
BENCHMARK_TEMPLATE(BM_Dot, svector)->Apply(kernel_args);
BENCHMARK_TEMPLATE(BM_Zaxpby, svector)->Apply(kernel_args);

// The break-even size of a shared vector pass (ServiceThreadVector::kLeastShare): a
// zaxpy over n values on the calling thread (workers 0) or handed to every worker of
// the pool and back (for_ranges, the hand-over share pays when it shares).
void BM_ShareBreakEven(benchmark::State& state) {
  const int n = int(state.range(0));
  ServiceThreadVector* pool = pool_of(int(state.range(1)));
  dvector x, y, r;
  fill(x, n, 1.0);
  fill(y, n, -0.25);
  r.resize(n, -1);
  for (auto _ : state) {
    if (pool) pool->for_ranges(n, "bench::share", [&](int f, int l, int) { r.zaxpy(0.5, x, y, f, l); });
    else r.zaxpy(0.5, x, y, 1, n);
    benchmark::ClobberMemory();
  }
  state.counters["workers"] = double(state.range(1));
}
BENCHMARK(BM_ShareBreakEven)
    ->ArgsProduct({{1 << 12, 1 << 13, 1 << 14, 1 << 15, 1 << 16, 1 << 17}, {0, 4}})
    ->ArgNames({"n", "workers"})
    ->UseRealTime();

// Pushes n elements onto an empty vector, growth included.
template <class V>
void BM_Push(benchmark::State& state) {
  int n = int(state.range(0));
  for (auto _ : state) {
    V v;
    for (int i = 1; i <= n; ++i) v.push(typename V::value_type(i));
    benchmark::DoNotOptimize(v.buf);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_TEMPLATE(BM_Push, lvector)->Arg(1000)->Arg(1000000);
BENCHMARK_TEMPLATE(BM_Push, dvector)->Arg(1000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
