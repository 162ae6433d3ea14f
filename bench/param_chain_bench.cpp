// The dependency sets and order of a chain of definitions d0 = 1, d1 = d0 + 1, ...,
// each using the one before: the cost should grow near the size of the sets it makes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/expr/paramtable.h"
#include "engine/record/idrec.h"
#include "engine/record/tree.h"

namespace {

struct chain_table {
  explicit chain_table(int n) {
    for (int i = 1; i <= n; ++i) {
      entries.push_back(std::make_unique<idrec>(bstring("d")));
      table.new_param(entries.back().get());
      tree* t = compose(1.0);
      if (i > 1) {
        tree* before = compose(0.0);
        before->set_op_value(param, i - 1);
        t = compose(addop, before, t);
      }
      params::define_param(table, i, 0, 0, t);
    }
  }
  std::vector<std::unique_ptr<idrec>> entries;
  paramtable table;
};

void BM_ChainDependencies(benchmark::State& state) {
  chain_table c(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(params::param_dependencies(c.table));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ChainDependencies)->Arg(300)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
