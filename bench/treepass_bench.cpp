// Tree passes: simplification of long sums of products, whose fixed-point driver
// re-walks every subtree above a change, and differentiation with simplification.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/expr/modifier.h"
#include "engine/expr/tree_utils.h"
#include "engine/expr/treedif.h"
#include "engine/expr/treesimp.h"
#include "engine/record/tree.h"

namespace {

// c1 x y + (c2 y z) + ... as the script writes it: a left-leaning chain of sums,
// each product holding two constants that fold and a coordinate pair.
tree* sum_of_products(int n, std::mt19937& rng) {
  tree* sum = nullptr;
  for (int i = 0; i < n; ++i) {
    tree* p = compose(mulop, compose(mulop, compose(1.0 + rng() % 7), new tree(1 + static_cast<int>(rng() % 3))),
                      compose(mulop, new tree(1 + static_cast<int>(rng() % 3)), compose(2.0)));
    sum = sum ? compose(addop, sum, p) : p;
  }
  return sum;
}

void BM_SimplifySumOfProducts(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(5);
  tree* pattern = sum_of_products(n, rng);
  modifier m(nullptr, 0, 0);
  for (auto _ : state) {
    state.PauseTiming();
    tree* t = trees::copy(pattern);
    state.ResumeTiming();
    t = treesimp::simplify(m, t);
    benchmark::DoNotOptimize(t);
    state.PauseTiming();
    trees::destruct(t);
    state.ResumeTiming();
  }
  state.counters["nodes"] = trees::count_nodes(pattern);
  state.SetComplexityN(n);
  trees::destruct(pattern);
}
BENCHMARK(BM_SimplifySumOfProducts)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// A balanced tree of n nodes over the coordinates, sums, products, quotients and
// the elementary functions.
tree* smooth_tree(int nodes, std::mt19937& rng) {
  if (nodes <= 1) {
    const int k = static_cast<int>(rng() % 4);
    return k < 3 ? new tree(k + 1) : compose(1.5);
  }
  if (nodes == 2) {
    static const treeops f[] = {sinop, cosop, expop, tanhop, square};
    return compose(f[rng() % 5], smooth_tree(1, rng));
  }
  const int left = (nodes - 1) / 2;
  static const treeops b[] = {addop, subop, mulop, mulop};
  return compose(b[rng() % 4], smooth_tree(left, rng), smooth_tree(nodes - 1 - left, rng));
}

void BM_DifferentiateAndSimplify(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(9);
  tree* pattern = smooth_tree(n, rng);
  modifier m(nullptr, 0, 0);
  int result_nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tree* t = trees::copy(pattern);
    state.ResumeTiming();
    t = treedif::differ(m, t, 1);
    benchmark::DoNotOptimize(t);
    state.PauseTiming();
    result_nodes = trees::count_nodes(t);
    trees::destruct(t);
    state.ResumeTiming();
  }
  state.counters["nodes"] = trees::count_nodes(pattern);
  state.counters["result_nodes"] = result_nodes;
  trees::destruct(pattern);
}
BENCHMARK(BM_DifferentiateAndSimplify)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
