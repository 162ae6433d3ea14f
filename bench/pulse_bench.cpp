// A time-dependent run whose pulse travels across a strip, run whole by morvane6c with
// MERGE on and off: the cells at the end, the wall time per step and the program's own
// CPU time per step (steadier than wall time on a busy machine).
#include <benchmark/benchmark.h>

#include <string>

#include "program_runs.h"

namespace {

void BM_TravellingPulse(benchmark::State& state) {
  const bool merge = state.range(0) != 0;
  const bench_runs::run_folder folder("mrvn_pulse_");
  std::string script = bench_runs::read_file(std::string(MORVANE_EXAMPLES) + "/pulse_plane.pde");
  if (!merge) script.insert(script.find("SELECT\n") + 7, "  merge = off\n");
  folder.write("pulse.pde", script);
  int steps = 0, cells = 0;
  double cpu = 0;
  for (auto _ : state) {
    cpu += bench_runs::run_in(folder, MORVANE6C, {"-S", "pulse"}).cpu_seconds;
    // The log's last step line: its number and its cells.
    const std::string log = bench_runs::read_file(folder.path() + "/pulse.log");
    const size_t at = log.rfind("| Step ");
    const size_t c = log.find(" Cells=", at);
    if (at == std::string::npos || c == std::string::npos) {
      state.SkipWithError("the run reported no steps");
      break;
    }
    steps += std::stoi(log.substr(at + 7));
    cells = std::stoi(log.substr(c + 7));
  }
  state.counters["cells_at_end"] = cells;
  state.counters["cpu_s_per_step"] = steps > 0 ? cpu / steps : 0;
  state.counters["s_per_step"] = benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TravellingPulse)->ArgName("merge")->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
