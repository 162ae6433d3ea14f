// Expression trees: making and freeing nodes, and common-subexpression marking and
// numbering, whose searches from the root make the cost grow faster than the tree.
#include <benchmark/benchmark.h>

#include <random>

#include "baselib/containers/pvector.h"
#include "engine/expr/tree_utils.h"
#include "engine/record/tree.h"

namespace {

void BM_NodeMakeFree(benchmark::State& state) {
  for (auto _ : state) {
    tree* t = new tree(addop, 0);
    benchmark::DoNotOptimize(t);
    trees::destruct(t);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NodeMakeFree);

// A balanced tree of n nodes, sums and products over three coordinates and two constants:
// its small subtrees repeat many times, its large ones hardly ever.
tree* repeating_tree(int nodes, std::mt19937& rng) {
  if (nodes <= 1) {
    int k = static_cast<int>(rng() % 5);
    return k < 3 ? new tree(k + 1) : compose(static_cast<double>(k));
  }
  if (nodes == 2) return compose(sinop, repeating_tree(1, rng));
  int left = (nodes - 1) / 2;
  return compose(rng() % 2 ? addop : mulop, repeating_tree(left, rng), repeating_tree(nodes - 1 - left, rng));
}

void BM_CseMarkNumber(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(12);
  tree* pattern = repeating_tree(n, rng);
  pvector table;
  int refs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tree* t = trees::copy(pattern);
    table.Release();
    state.ResumeTiming();
    trees::cse_mark(t, t);
    trees::cse_number(t, table);
    state.PauseTiming();
    refs = table.length();
    trees::destruct(t);
    state.ResumeTiming();
  }
  state.counters["nodes"] = trees::count_nodes(pattern);
  state.counters["definitions"] = refs;
  trees::destruct(pattern);
  table.Release();
}
BENCHMARK(BM_CseMarkNumber)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
