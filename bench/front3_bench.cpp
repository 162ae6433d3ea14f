// Speed of the 3-D front: tetrahedra per second filling the unit cube at about 10^4,
// 10^5 and 10^6 tetrahedra, with the worst dihedral angle and the radius-ratio
// quartiles of each mesh as counters.
#include <benchmark/benchmark.h>

#include "tests/support/front3_shapes.h"

namespace {

// Squares per cube side: about 10^4, 10^5 and 10^6 tetrahedra.
void BM_FillUnitCube(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  int64_t cells = 0;
  front3::quality q;
  for (auto _ : state) {
    state.PauseTiming();
    front3::shape cube(1.0 / n);
    cube.add_box({0, 0, 0}, {1, 1, 1}, n);
    state.ResumeTiming();
    cube.grow();
    state.PauseTiming();
    cells += cube.target->NCELLS;
    q = front3::measure(*cube.target);
    state.ResumeTiming();
  }
  state.counters["tets"] = benchmark::Counter(static_cast<double>(cells) / state.iterations());
  state.counters["tets_per_s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
  state.counters["worst_dihedral"] = q.worst_dihedral;
  for (int k = 0; k <= 4; ++k) state.counters["ratio_q" + std::to_string(k)] = q.ratio[k];
}
BENCHMARK(BM_FillUnitCube)->Arg(16)->Arg(36)->Arg(78)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
