// Conversion time of a DXF drawing of 1,999 segments and 1,000 condition texts into a script.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/domain/rddxf.h"

namespace {

// 499 unit squares of four LINEs (every other one drawn backwards, so that chaining
// turns segments round), three lines more, and two VALUE texts beside every square
// and one more: 1,999 segments and 1,000 condition texts. Removed at exit.
struct SampleDrawing {
  std::string folder;
  SampleDrawing() {
    char name[] = "/tmp/mrvn_bench_dxf_XXXXXX";
    folder = mkdtemp(name);
    FILE* f = std::fopen((folder + "/big.dxf").c_str(), "w");
    std::fprintf(f, "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n0\nLAYER\n2\n0\n0\nLAYER\n2\nA\n0\nENDTAB\n"
                    "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n");
    auto line = [f](double x1, double y1, double x2, double y2) {
      std::fprintf(f, "0\nLINE\n8\nA\n10\n%.17g\n20\n%.17g\n11\n%.17g\n21\n%.17g\n", x1, y1, x2, y2);
    };
    auto text = [f](double x, double y, int k) {
      std::fprintf(f, "0\nTEXT\n8\nA\n10\n%.17g\n20\n%.17g\n40\n0.1\n1\nVALUE(u)=%d\n", x, y, k);
    };
    int texts = 0;
    for (int s = 0; s < 499; ++s) {
      double x = 2.0 * (s % 25), y = 2.0 * (s / 25);
      double cx[5] = {x, x + 1, x + 1, x, x}, cy[5] = {y, y, y + 1, y + 1, y};
      for (int e = 0; e < 4; ++e)
        if ((s + e) % 2)
          line(cx[e + 1], cy[e + 1], cx[e], cy[e]);
        else
          line(cx[e], cy[e], cx[e + 1], cy[e + 1]);
      text(x + 0.5, y - 0.05, ++texts);
      text(x + 1.05, y + 0.5, ++texts);
    }
    for (int e = 0; e < 3; ++e) line(60, e, 60, e + 1);
    text(60.05, 0.5, ++texts);
    for (; texts < 1000;) text(60.05, 2.5, ++texts);
    std::fprintf(f, "0\nENDSEC\n0\nEOF\n");
    std::fclose(f);
  }
  ~SampleDrawing() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

void BM_DxfConversion(benchmark::State& state) {
  static SampleDrawing drawing;
  const std::string folder = drawing.folder + "/";
  for (auto _ : state) {
    dxf d;
    int16_t result = rddxf::scan_dxf(d, folder.c_str(), "big", true);
    if (result != 0 || d.segment_count != 1999 || d.text_count != 1000) state.SkipWithError("conversion failed");
  }
}
BENCHMARK(BM_DxfConversion)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
