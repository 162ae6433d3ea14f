// Parameter lookups on the evaluator's path: the definition of a parameter in a
// compartment, and in a region of a layer.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/expr/paramtable.h"
#include "engine/record/idrec.h"
#include "engine/record/tree.h"

namespace {

constexpr int kParams = 200;
constexpr int kRegions = 20;

struct filled_table {
  filled_table() {
    for (int i = 1; i <= kParams; ++i) {
      entries.push_back(std::make_unique<idrec>(bstring("p")));
      table.new_param(entries.back().get());
      params::define_param(table, i, 0, 0, compose(1.0));
      // Every third parameter differs by region, every fifth is expanded per compartment.
      if (i % 3 == 0)
        for (int r = 2; r <= kRegions; r += 2) params::define_param(table, i, r, 0, compose(r));
      if (i % 5 == 0)
        for (int c = 1; c <= kRegions; ++c) params::define_expanded_param(table, i, c, compose(c));
      if (i % 7 == 0) params::define_param(table, i, 3, 2, compose(7.0));
    }
  }
  std::vector<std::unique_ptr<idrec>> entries;
  paramtable table;
};

void BM_CompartmentTree(benchmark::State& state) {
  filled_table f;
  int i = 1, c = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.table.compartment_tree(i, c));
    if (++i > kParams) i = 1;
    if (++c > kRegions) c = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompartmentTree);

void BM_RegionLayerTree(benchmark::State& state) {
  filled_table f;
  int i = 1, r = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.table.region_layer_tree(i, r, r & 3));
    if (++i > kParams) i = 1;
    if (++r > kRegions) r = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegionLayerTree);

}  // namespace

BENCHMARK_MAIN();
