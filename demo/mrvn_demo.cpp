// Demonstration driver: runs a parallel loop on the worker pool and shows how an
// error raised inside a worker comes back to the caller with its traceback; then
// parses a small grammar and reads and writes the settings file.
#include <cmath>
#include <cstdio>
#include <vector>

#include "baselib/runtime/bthread.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/trace.h"
#include "demo/parse_demo.h"

namespace {

void check_sample(int value) {
  TRACE("demo::check_sample");
  if (value == 777) raise_trap("sample 777 is out of range");
}

int demo_body(int argc, char** argv, const char* build_time, const char* build_date) {
  TRACE("demo::body");
  set_program_identity(build_time, build_date, true);
  platform::set_signals();
  bstring file;
  morvane::get_params(file, argc, argv);
  int workers = option_threads > 0 ? option_threads : 4;
  std::printf("%s\n", version_banner.c_str());

  ServiceThreadVector pool(workers, stdout, stdout);
  const int n = 1000000;
  std::vector<double> partial(pool.count() + 1, 0.0);
  pool.for_ranges(n, "demo::sum", [&](int first, int last, int worker) {
    double s = 0;
    for (int i = first; i <= last; ++i) s += 1.0 / (static_cast<double>(i) * i);
    partial[worker] = s;
  });
  double sum = 0;
  for (int i = 1; i <= pool.count(); ++i) sum += partial[i];
  std::printf("Sum of 1/i^2 for i = 1..%d on %d workers: %.12f (pi^2/6 = %.12f)\n", n, pool.count(), sum,
              M_PI * M_PI / 6);

  try {
    pool.for_ranges(1000, "demo::check", [&](int first, int last, int) {
      TRACE("demo::check_range");
      for (int i = first; i <= last; ++i) check_sample(i);
    });
  } catch (const rt_exception& e) {
    std::printf("\nThe pool handed back kind %d: %s\nTraceback at the fault:\n%s", e.kind, e.text(),
                e.traceback());
  }
  demo::show_grammar();
  demo::show_settings();
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return run_program(argc, argv, demo_body, __TIME__, __DATE__); }
