// Throughput of the script reader on a generated script of 6*10^4 lines: the lexer
// alone, and the whole parse with its actions; the parse of one definition nested
// 10^5 parentheses deep; and of a list of 2*10^5 values.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "baselib/runtime/threadrec.h"
#include "engine/reader/parse_pde.h"
#include "engine/reader/pde_symbols.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"
#include "engine/solve/parse_stage.h"
#include "reader_bench_support.h"

namespace {

// Below the reader's limit of definitions, past which the parse stops.
constexpr int kDefinitions = 60000;

// Definitions of several forms between a short head and tail; returns the path.
std::string generated_script() {
  std::string path = "/tmp/mrvn_reader_bench.pde";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f, "TITLE 'Generated'\nSELECT\n  errlim = 1e-3\nVARIABLES\n  u, v\nDEFINITIONS\n  k0 = 1\n");
  for (int i = 1; i < kDefinitions; ++i) {
    switch (i % 4) {
      case 0: std::fprintf(f, "  k%d = 2.5*k%d + sin(x)/(1 + y^2)  { a comment }\n", i, i - 1); break;
      case 1: std::fprintf(f, "  k%d = IF x < %d THEN k%d ELSE -k%d^2\n", i, i, i - 1, i - 1); break;
      case 2: std::fprintf(f, "  k%d = MAGNITUDE(VECTOR(k%d, 0.5*y, %d.25))  ! the %d-th\n", i, i - 1, i, i); break;
      default: std::fprintf(f, "  k%d = exp(-(x - %d)^2 / 4) * (k%d + 1e-3)\n", i, i, i - 1);
    }
  }
  std::fprintf(f, "EQUATIONS\n  u: div(k1*grad(u)) + v = 0\n  v: div(grad(v)) - u = 0\n"
                  "BOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
                  "PLOTS\n  CONTOUR(u)\nEND\n");
  std::fclose(f);
  return path;
}

// Tokens of the whole script, as the lexer hands them to the parser.
int64_t lex_all(parse_pde& p, const std::string& path) {
  p.initialize(path.c_str());
  p.grow_stack(4);
  int64_t tokens = 0;
  while (p.readsymbol(1) != pdesym::eof) ++tokens;
  return tokens;
}

void report(benchmark::State& state, int64_t tokens) {
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * (kDefinitions + 16), benchmark::Counter::kIsRate);
}

// One parse of the script into a fresh record; only the parse is timed.
void timed_parse(benchmark::State& state, const std::string& path) {
  state.PauseTiming();
  auto rec = new_record();
  state.ResumeTiming();
  control::parse_file(rec.get(), path.c_str());
  state.PauseTiming();
  rec.reset();
  state.ResumeTiming();
}

void BM_LexScript(benchmark::State& state) {
  std::string path = generated_script();
  quiet_listing quiet;
  int64_t tokens = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto rec = new_record();
    state.ResumeTiming();
    tokens += lex_all(*rec->parser, path);
    state.PauseTiming();
    rec.reset();
    state.ResumeTiming();
  }
  report(state, tokens);
  std::remove(path.c_str());
}
BENCHMARK(BM_LexScript)->Unit(benchmark::kMillisecond);

void BM_ParseScript(benchmark::State& state) {
  std::string path = generated_script();
  quiet_listing quiet;
  int64_t tokens = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tokens += lex_all(*new_record()->parser, path);
    state.ResumeTiming();
    timed_parse(state, path);
  }
  report(state, tokens);
  std::remove(path.c_str());
}
BENCHMARK(BM_ParseScript)->Unit(benchmark::kMillisecond);

// One definition inside 10^5 parentheses, a thousand to a line: the parser's stacks
// grow to twice that depth.
void BM_ParseDeepNesting(benchmark::State& state) {
  const std::string path = "/tmp/mrvn_reader_deep_bench.pde";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f, "VARIABLES\n  u\nDEFINITIONS\n  k =\n");
  const std::string open(1000, '('), close(1000, ')');
  for (int i = 0; i < 100; ++i) std::fprintf(f, "%s\n", open.c_str());
  std::fprintf(f, "1\n");
  for (int i = 0; i < 100; ++i) std::fprintf(f, "%s\n", close.c_str());
  std::fprintf(f, "EQUATIONS\n  div(k*grad(u)) = 0\nBOUNDARIES\n  REGION 1\n"
                  "    START(0, 0) VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n");
  std::fclose(f);
  quiet_listing quiet;
  for (auto _ : state) timed_parse(state, path);
  std::remove(path.c_str());
}
BENCHMARK(BM_ParseDeepNesting)->Unit(benchmark::kMillisecond);

// An ARRAY of 2*10^5 values written as a start, a step and an end, and a TABULATE
// over them: every value becomes a tree of the list.
void BM_ParseLongValueList(benchmark::State& state) {
  const std::string path = "/tmp/mrvn_reader_list_bench.pde";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f, "VARIABLES\n  u\nDEFINITIONS\n  xs = ARRAY (0 BY 5e-6 TO 1)\n"
                  "  k = TABULATE VERSUS x(xs) : 1 + 2*x\nEQUATIONS\n  div(k*grad(u)) = 0\nBOUNDARIES\n  REGION 1\n"
                  "    START(0, 0) VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n");
  std::fclose(f);
  quiet_listing quiet;
  for (auto _ : state) timed_parse(state, path);
  std::remove(path.c_str());
}
BENCHMARK(BM_ParseLongValueList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
