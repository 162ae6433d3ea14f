// Cost of one traced call (enter/leave pair) and latency of an empty pool dispatch.
#include <benchmark/benchmark.h>

#include <chrono>

#include "baselib/runtime/bthread.h"
#include "baselib/runtime/trace.h"

namespace {

__attribute__((noinline)) int traced_leaf(int x) {
  TRACE("bench::traced_leaf");
  return x + 1;
}

void BM_EnterLeave(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) {
    x = traced_leaf(x);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_EnterLeave);

void BM_EnterLeaveRaw(benchmark::State& state) {
  TBtable* t = thread_trace();
  static const char* const name = "bench::raw";
  for (auto _ : state) {
    t->enter(name);
    t->leave(name);
  }
}
BENCHMARK(BM_EnterLeaveRaw);

void noop(void*, int, int, int) {}

void BM_EmptyDispatch(benchmark::State& state) {
  ServiceThreadVector pool(static_cast<int>(state.range(0)), stdout, stdout);
  for (auto _ : state) pool.dispatch(noop, nullptr, 1000, "bench::empty");
  state.counters["workers"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_EmptyDispatch)->Arg(1)->Arg(4)->Arg(8)->Arg(24)->UseRealTime();

// The same dispatch after the caller has worked alone for a while (range(1)
// microseconds), as between the solver's own steps: the workers have gone to
// sleep and each dispatch wakes them. The caller's work is not counted.
void BM_DispatchAfterWork(benchmark::State& state) {
  ServiceThreadVector pool(static_cast<int>(state.range(0)), stdout, stdout);
  const auto work = std::chrono::microseconds(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    auto until = std::chrono::steady_clock::now() + work;
    while (std::chrono::steady_clock::now() < until) {}
    state.ResumeTiming();
    pool.dispatch(noop, nullptr, 1000, "bench::empty");
  }
}
BENCHMARK(BM_DispatchAfterWork)->Args({4, 0})->Args({4, 50})->Args({4, 1000})->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
