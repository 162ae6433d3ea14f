// Throughput of the TABLE file reader (a file of 10^6 values) and of a PLOTS section of
// 10^4 statements, whose geometries are each compared with all earlier ones.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/expr/formulas.h"
#include "engine/reader/parse_table.h"
#include "engine/record/table.h"
#include "engine/solve/parse_stage.h"
#include "reader_bench_support.h"

namespace {

constexpr int kAxis = 1000;  // 1000 x 1000 values
constexpr int kStatements = 10000;

// Writes the x and y axes with kAxis coordinates each, then DATA with one line of values per j.
// The caller gets the path and has to remove the file.
std::string table_file() {
  std::string path = "/tmp/mrvn_tables_bench.tbl";
  FILE* f = std::fopen(path.c_str(), "w");
  for (const char* axis : {"x", "y"}) {
    std::fprintf(f, "%s %d\n", axis, kAxis);
    for (int i = 0; i < kAxis; ++i) std::fprintf(f, " %.6g", i * 0.001);
    std::fprintf(f, "\n");
  }
  std::fprintf(f, "DATA\n");
  for (int j = 0; j < kAxis; ++j) {
    // i runs along a line and j down the lines: the first value is -3, and the last one on the
    // first line is 999 * 0.25 - 3 = 246.75.
    for (int i = 0; i < kAxis; ++i) std::fprintf(f, " %.6g", (i - j) * 0.25 - 3);
    std::fprintf(f, "\n");
  }
  std::fclose(f);
  return path;
}

// Times read() on one large file, with the set-up of the reader and the release of the tables kept
// in paused spans.
void BM_TableFile(benchmark::State& state) {
  std::string path = table_file();
  // The names x and y come from a script of one variable.
  std::string script = "/tmp/mrvn_tables_bench.pde";
  FILE* f = std::fopen(script.c_str(), "w");
  std::fprintf(f, "VARIABLES u\nEQUATIONS u: div(grad(u)) = 0\n"
                  "BOUNDARIES REGION 1 START(0,0) VALUE(u) = 0 LINE TO (1,0) TO (1,1) TO CLOSE\nEND\n");
  std::fclose(f);
  quiet_listing quiet;
  auto rec = new_record();
  control::parse_file(rec.get(), script.c_str());
  std::remove(script.c_str());
  // A reference into the record, so rec has to outlive the loop; the same list serves every
  // iteration.
  Tablevec& list = rec->formulas->param_table.tables;
  for (auto _ : state) {
    state.PauseTiming();
    parse_table reader(rec.get(), &list, textlocator{});
    // The index of the new list entry, narrowed to 16 bits, is handed to the reader as its target
    // before read() runs.
    reader.targets.push(static_cast<uint16_t>(list.push(bstring("bench")).index));
    reader.open(path.c_str());
    state.ResumeTiming();
    reader.read();
    state.PauseTiming();
    // The list belongs to rec and outlasts the iteration, so the tables of this pass are torn down
    // here, while the clock is stopped.
    tables::destruct(list);
    state.ResumeTiming();
  }
  // The cast comes first so that the whole product is formed in double. Three iterations count as
  // 3,000,000 values; the 2,000 axis coordinates are left out.
  state.counters["values/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kAxis * kAxis,
                                                  benchmark::Counter::kIsRate);
  std::remove(path.c_str());
}
BENCHMARK(BM_TableFile)->Unit(benchmark::kMillisecond);

// Statements of distinct geometries (every one compared with all before it), or of
// a few geometries that later statements share.
std::string plots_script(bool distinct) {
  std::string path = "/tmp/mrvn_plots_bench.pde";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f, "VARIABLES u v\nEQUATIONS\n  u: div(grad(u)) = 0\n  v: div(grad(v)) = u\nBOUNDARIES\n"
                  "  REGION 1 START(0,0) VALUE(u) = 0 VALUE(v) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nPLOTS\n");
  for (int i = 1; i <= kStatements; ++i) {
    // Distinct mode gives every statement its own POINTS, from 11 to 10010. Otherwise the number
    // follows the kind of statement: i = 5 gives 15 in the first mode and 11 in the second.
    int points = distinct ? 10 + i : 10 + i % 4;
    switch (i % 4) {
      case 0: std::fprintf(f, "  CONTOUR(u + %d) POINTS = %d\n", i, points); break;
      case 1: std::fprintf(f, "  ELEVATION(u, v) FROM (0,0) TO (1,%d) POINTS = %d\n", i, points); break;
      case 2: std::fprintf(f, "  SURFACE(v*%d) POINTS = %d LOG PAINTED AS 'surface'\n", i, points); break;
      default: std::fprintf(f, "  CONTOUR(u) ZOOM(0, 0, 0.5, 0.5) POINTS = %d REPORT(u) REPORT 'note'\n", points);
    }
  }
  std::fprintf(f, "END\n");
  std::fclose(f);
  return path;
}

// Times the parse of the whole script, its short head included, into a fresh record per iteration,
// so plots of one pass never add to the next.
void BM_PlotsSection(benchmark::State& state) {
  std::string path = plots_script(state.range(0) != 0);
  quiet_listing quiet;
  for (auto _ : state) {
    state.PauseTiming();
    auto rec = new_record();
    state.ResumeTiming();
    control::parse_file(rec.get(), path.c_str());
    state.PauseTiming();
    // A parse that dropped statements would look fast, so the count is checked before the time is
    // accepted.
    if (rec->plots.used != kStatements) state.SkipWithError("statements lost");
    // Released by hand while paused; left to the closing brace, it would come after ResumeTiming
    // and be measured.
    rec.reset();
    state.ResumeTiming();
  }
  state.counters["statements/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kStatements, benchmark::Counter::kIsRate);
  std::remove(path.c_str());
}
BENCHMARK(BM_PlotsSection)->ArgName("distinct")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
