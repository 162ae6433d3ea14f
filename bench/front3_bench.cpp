// Speed of the 3-D front: tetrahedra per second filling the unit cube at about 10^4,
// 10^5 and 10^6 tetrahedra, with the worst dihedral angle, the radius-ratio quartiles
// of each mesh and the shares of the GRID3 timing lines as counters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "baselib/runtime/threadrec.h"
#include "engine/record/program_switches.h"
#include "tests/support/front3_shapes.h"

namespace {

// Milliseconds per GRID3 line label ("ADVANCE", "LINK_TACO" ...) in a log.
std::map<std::string, double> grid3_times(FILE* log) {
  std::map<std::string, double> times;
  std::rewind(log);
  char line[512];
  while (std::fgets(line, sizeof line, log)) {
    const char* at = std::strstr(line, " TIME");
    if (!at) continue;
    int ms = 0;
    const char* number = at + 5;
    while (*number == ' ' || *number == '=') ++number;
    if (std::sscanf(number, "%d MS", &ms) != 1) continue;
    std::string label(line, static_cast<size_t>(at - line));
    const size_t cut = label.find(" NACTIVE");
    if (cut != std::string::npos) label.resize(cut);
    // The smoothing's own line times a part of PULL_APART/STRETCH.
    if (label == "STRETCH_MESH3") continue;
    times[label] += ms;
  }
  return times;
}

// Squares per cube side: about 10^4, 10^5 and 10^6 tetrahedra.
void BM_FillUnitCube(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  int64_t cells = 0;
  front3::quality q;
  std::map<std::string, double> times;
  threadrec* rec = thread_record();
  FILE* const out = rec->out;
  for (auto _ : state) {
    state.PauseTiming();
    front3::shape cube(1.0 / n);
    cube.add_box({0, 0, 0}, {1, 1, 1}, n);
    FILE* log = std::tmpfile();
    if (log) rec->out = log;
    program_switches.GRID3[0] = 1;
    state.ResumeTiming();
    cube.grow();
    state.PauseTiming();
    program_switches.GRID3[0] = 0;
    rec->out = out;
    if (log) {
      for (const auto& [label, ms] : grid3_times(log)) times[label] += ms;
      std::fclose(log);
    }
    cells += cube.target->NCELLS;
    q = front3::measure(*cube.target);
    state.ResumeTiming();
  }
  state.counters["tets"] = benchmark::Counter(static_cast<double>(cells) / state.iterations());
  state.counters["tets_per_s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
  state.counters["worst_dihedral"] = q.worst_dihedral;
  for (int k = 0; k <= 4; ++k) state.counters["ratio_q" + std::to_string(k)] = q.ratio[k];
  double total = 0;
  for (const auto& entry : times) total += entry.second;
  for (const auto& [label, ms] : times)
    if (total > 0) state.counters["share " + label] = ms / total;
}
BENCHMARK(BM_FillUnitCube)->Arg(16)->Arg(36)->Arg(98)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
