// Drawing layer: display lists through the plot-file stream, and EPS of a large filled contour.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "baselib/containers/dvector.h"
#include "baselib/containers/spointvector.h"
#include "baselib/runtime/bfilio.h"
#include "drawing/drawing.h"
#include "drawing/drawlist.h"
#include "drawing/plotattr.h"

namespace {
std::string temp_file(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// A display list of 16 Mi words (64 MB): colour changes and long point lists.
drawlist& big_list() {
  // Built on the first call and then shared by the write and read benchmarks, so neither times the
  // construction.
  static drawlist* list = [] {
    auto* l = new drawlist;
    spointvector points;
    // x climbs to 1 while y jumps about between 0.5 and 0.75. For i = 1, 7919 % 1000 = 919 gives y
    // = 0.72975.
    for (int i = 1; i <= 16000; ++i) points.push(spoint{i / 16000.0f, 0.5f + 0.25f * ((i * 7919) % 1000) / 1000.0f});
    while (l->lcount < 8192) {  // 8192 blocks of 2048 words
      l->color(l->lcount % 100, 1, 0);
      l->poly(points, DLpoly);
    }
    l->swap();
    return l;
  }();
  return *list;
}

// Adds up the words used in each block, plus a fixed three, at 4 bytes a word. One full block of
// 2048 words gives 4 * 2051 = 8204 bytes.
int64_t list_bytes(const drawlist& l) {
  int64_t words = 0;
  for (const drawblock* b = l.dhead; b; b = b->next) words += b->windex;
  return 4 * (words + 3);
}

void BM_DrawlistWrite(benchmark::State& state) {
  drawlist& l = big_list();
  std::string path = temp_file("mrvn_bench_drawlist.pg6");
  for (auto _ : state) {
    bfilio s;
    // Opening and closing the stream are inside the timed loop, so their cost is part of the
    // result.
    s.openput(1 << 16, path.c_str());
    drawlist::write(&l, s, 0);
    s.closeput();
  }
  state.SetBytesProcessed(state.iterations() * list_bytes(l));
  std::filesystem::remove(path);
}
BENCHMARK(BM_DrawlistWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawlistRead(benchmark::State& state) {
  drawlist& l = big_list();
  std::string path = temp_file("mrvn_bench_drawlist_read.pg6");
  {
    // The inner scope ends the writing stream before the loop opens the same file for reading.
    bfilio s;
    s.openput(1 << 16, path.c_str());
    drawlist::write(&l, s, 0);
    s.closeput();
  }
  for (auto _ : state) {
    // A fresh list for each pass keeps the reads from piling up in one list; its destruction is
    // timed too.
    drawlist back;
    bfilio s;
    s.openget(1 << 16, path.c_str());
    drawlist::read(&back, s, 0);
    s.closeget();
    benchmark::DoNotOptimize(back.lcount);
  }
  state.SetBytesProcessed(state.iterations() * list_bytes(l));
  std::filesystem::remove(path);
}
BENCHMARK(BM_DrawlistRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// u = x + y / 2 on 224 x 224 squares of two triangles (100,352 triangles), 20 levels.
void BM_EpsFilledContour(benchmark::State& state) {
  plotattr attr;
  drawing d(nullptr, &attr);
  d.uselist(0);
  d.setlimits(0, 0, 1, 1, false);
  dvector levels;
  // The levels run evenly from 0 to 1.5, the full range of u on the unit square, about 0.079
  // apart.
  for (int k = 0; k < 20; ++k) levels.push(1.5 * k / 19.0);
  const int n = 224;
  auto u = [](double x, double y) { return x + y / 2; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double x0 = static_cast<double>(i) / n, x1 = static_cast<double>(i + 1) / n;
      double y0 = static_cast<double>(j) / n, y1 = static_cast<double>(j + 1) / n;
      // Each square is cut along the diagonal from (x0, y0) to (x1, y1). The three values must
      // follow the order of the corners.
      d.filltriangle({x0, y0}, {x1, y0}, {x1, y1}, u(x0, y0), u(x1, y0), u(x1, y1), levels, false);
      d.filltriangle({x0, y0}, {x1, y1}, {x0, y1}, u(x0, y0), u(x1, y1), u(x0, y1), levels, false);
    }
  d.page->swap();
  std::string path = temp_file("mrvn_bench_contour");
  int64_t bytes = 0;
  for (auto _ : state) {
    d.exportplot(path.c_str(), 5, 640, 1);
    // The export is given the path without an extension, and the result is found under that path
    // with .eps added.
    bytes = static_cast<int64_t>(std::filesystem::file_size(path + ".eps"));
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  std::filesystem::remove(path + ".eps");
}
BENCHMARK(BM_EpsFilledContour)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
