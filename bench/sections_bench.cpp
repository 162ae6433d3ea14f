// Throughput of the section actions: a generated script of 10^4 definitions and
// equations with names and calls, and a REPEAT loop of 10^4 passes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "baselib/runtime/threadrec.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/solve/parse_stage.h"
#include "reader_bench_support.h"

namespace {

constexpr int kVariables = 5000;
constexpr int kPasses = 10000;

void write(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// 5000 variables, 5000 definitions and 5000 equations: 10^4 lines of definitions and
// equations, each with names and calls. Returns the number of lines.
int definitions_script(const std::string& path) {
  std::string s = "TITLE 'Generated'\nSELECT\n  ngrid = 20  errlim = 1e-3\nVARIABLES\n";
  for (int i = 1; i <= kVariables; ++i) s += "  u" + std::to_string(i) + "\n";
  s += "DEFINITIONS\n  k0 = 1\n  f(a, b) = a*b + 1\n";
  for (int i = 1; i <= kVariables; ++i) {
    // k0 is defined ahead of the loop so that k1 has a predecessor to name.
    std::string k = "k" + std::to_string(i), prev = "k" + std::to_string(i - 1), u = "u" + std::to_string(i);
    // The cases take turns: i = 1 gives "k1 = IF x < 1 THEN k0 ELSE -u1^2". The default case (i =
    // 3, 7, ...) leaves out prev, which keeps the chains of references short: k6 names k5, k5
    // names k4, k4 names k3, and there it ends.
    switch (i % 4) {
      case 0: s += "  " + k + " = 2.5*" + prev + " + sin(x)/(1 + y^2)\n"; break;
      case 1: s += "  " + k + " = IF x < " + std::to_string(i) + " THEN " + prev + " ELSE -" + u + "^2\n"; break;
      case 2: s += "  " + k + " = f(" + prev + ", " + u + ") + MAX(x, y)\n"; break;
      default: s += "  " + k + " = exp(-(x - " + std::to_string(i) + ")^2 / 4) * INTEGRAL(u1)\n";
    }
  }
  s += "EQUATIONS\n";
  for (int i = 1; i <= kVariables; ++i) {
    std::string n = std::to_string(i);
    // The right-hand side names the next variable and wraps at the end: u1 has u2, while u5000 has
    // 5000 % 5000 + 1, that is u1, so no equation names an undeclared variable.
    s += "  u" + n + ": div(k" + n + "*grad(u" + n + ")) + dx(u" + n + ") = u" + std::to_string(i % kVariables + 1) +
         "\n";
  }
  s += "BOUNDARIES\n  REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nEND\n";
  write(path, s);
  return 3 * kVariables + 13;
}

std::string repeat_script(const std::string& path) {
  // The script stays a few lines long whatever kPasses is, so the work lies in the loop's passes
  // and not in reading text. i starts at 1, which keeps 1/(1 + i) defined.
  write(path, "VARIABLES\n  u\nINITIAL VALUES\n  REPEAT i = 1 TO " + std::to_string(kPasses) +
                  "\n    u = i*sin(x) + 1/(1 + i)\n  ENDREPEAT\nEQUATIONS\n  u: div(grad(u)) = 0\n"
                  "BOUNDARIES\n  REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nEND\n");
  return path;
}

// Parses the script on a fresh record per iteration; the record's making and release
// are not timed.
void parse_each(benchmark::State& state, const std::string& path) {
  // Lives for the whole loop, so the listing of each parse is discarded; its destructor puts the
  // thread's old stream back.
  quiet_listing quiet;
  for (auto _ : state) {
    state.PauseTiming();
    auto rec = new_record();
    state.ResumeTiming();
    int reached = control::parse_file(rec.get(), path.c_str());
    state.PauseTiming();
    // A script that stops early would otherwise show up as a very fast parse.
    if (reached != control::kStateGridGen) state.SkipWithError("the script did not parse");
    // Released by hand while the clock is stopped; left to the end of the loop body, the release
    // would fall after ResumeTiming and be timed.
    rec.reset();
    state.ResumeTiming();
  }
}

void BM_DefinitionsAndEquations(benchmark::State& state) {
  std::string path = "/tmp/mrvn_sections_bench.pde";
  // The script is written once, before the timed loop, and every iteration reads the same file.
  int lines = definitions_script(path);
  parse_each(state, path);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * lines, benchmark::Counter::kIsRate);
  std::remove(path.c_str());
}
BENCHMARK(BM_DefinitionsAndEquations)->Unit(benchmark::kMillisecond);

void BM_RepeatPasses(benchmark::State& state) {
  std::string path = repeat_script("/tmp/mrvn_repeat_bench.pde");
  parse_each(state, path);
  state.counters["passes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kPasses, benchmark::Counter::kIsRate);
  std::remove(path.c_str());
}
BENCHMARK(BM_RepeatPasses)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
