// Throughput of reading a script through textfile and of typed writes and line reads through bfilio.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/textfile.h"

namespace {

// A file of about 4 MB of script-like lines, removed at exit.
struct SampleFile {
  std::string path;
  int64_t bytes = 0;
  SampleFile() {
    // A writable array, because mkstemp replaces the X characters in place; path can be copied
    // only after that call.
    char name[] = "/tmp/mrvn_bench_XXXXXX";
    int fd = mkstemp(name);
    path = name;
    FILE* f = fdopen(fd, "w");
    // For i = 98 the line assigns u1, since 98 % 97 = 1.
    for (int i = 0; i < 100000; ++i)
      bytes += std::fprintf(f, "  u%d = sin(x*%d) + 0.5*dx(v) { comment %d }\n", i % 97, i, i);
    // Flushes the stream before anyone reads the file, and closes fd with it.
    std::fclose(f);
  }
  ~SampleFile() { unlink(path.c_str()); }
};

// Built on the first call and shared by all the benchmarks here.
const SampleFile& sample() {
  static SampleFile s;
  return s;
}

void BM_TextfileGetc(benchmark::State& state) {
  for (auto _ : state) {
    textfile f;
    f.open(sample().path.c_str(), 65536);
    int64_t sum = 0;
    // A zero from getc ends the loop, so the sample must hold no zero bytes.
    for (int c = f.getc(); c != 0; c = f.getc()) sum += c;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * sample().bytes);
}
BENCHMARK(BM_TextfileGetc)->Unit(benchmark::kMillisecond);

void BM_BfilioGetline(benchmark::State& state) {
  // Kept outside the loop so that one string serves all the lines.
  bstring line;
  for (auto _ : state) {
    bfilio s;
    s.openget(32768, sample().path.c_str());
    while (!s.at_end()) s.getline(line);
    s.closeget();
  }
  state.SetBytesProcessed(state.iterations() * sample().bytes);
}
BENCHMARK(BM_BfilioGetline)->Unit(benchmark::kMillisecond);

void BM_BfilioPutintSwapped(benchmark::State& state) {
  std::string path = sample().path + ".out";
  const int n = 1 << 20;
  for (auto _ : state) {
    bfilio s;
    s.openput(32768, path.c_str());
    // Set before the first putint, so all n values are written under the same order.
    s.set_byteorder(1);
    for (int i = 0; i < n; ++i) s.putint(i);
    s.closeput();
  }
  unlink(path.c_str());
  // Counts 4 bytes per putint: 4 * 1048576 = 4194304 per iteration.
  state.SetBytesProcessed(state.iterations() * int64_t{4} * n);
}
BENCHMARK(BM_BfilioPutintSwapped)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
