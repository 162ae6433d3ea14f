// The console program: the interrupt poll of running problems, which asks the main
// thread to look for a key, and whole runs of morvane6c as the user starts them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "baselib/numerics/ranfgen.h"
#include "baselib/runtime/tasklist.h"
#include "console/console_frontend.h"
#include "engine/record/pderec.h"
#include "engine/record/pdeowner.h"
#include "program_runs.h"

namespace {

class bench_owner : public pdeowner {
 public:
  std::atomic<int>* control_word() override { return &word; }
  int64_t start_second() const override { return 0; }
  int64_t clock_seconds() const override { return 0; }
  std::atomic<int64_t>& last_shown() override { return shown; }
  int workers() const override { return 1; }
  void log_elapsed_time(const char*, const char*) override {}
  bfilio* plot_stream() override { return nullptr; }
  ranfgen& random() override { return generator; }
  std::atomic<int> word{0};
  std::atomic<int64_t> shown{0};
  ranfgen generator;
};

// Standard input without keys while it lives.
struct no_keys {
  no_keys() : saved(dup(0)) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    close(null);
    __fpurge(stdin);
  }
  ~no_keys() {
    dup2(saved, 0);
    close(saved);
    clearerr(stdin);
  }
  int saved;
};

// Polls from a solver-side thread while the main thread serves the task queue.
void BM_ConsoleInterruptPoll(benchmark::State& state) {
  ConsoleFrontend console;
  Frontend* previous = set_frontend(&console);
  no_keys input;
  bench_owner owner;
  pderec rec(&owner, bstring("bench"), bstring("/tmp/"), 1, false);
  const int polls = 2000;
  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::thread poller([&] {
      for (int i = 0; i < polls; ++i) pdedat::test_interrupt(&rec);
      done = true;
    });
    while (!done) task_list().task_loop();
    poller.join();
  }
  state.SetItemsProcessed(state.iterations() * polls);
  set_frontend(previous);
}
BENCHMARK(BM_ConsoleInterruptPoll)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same poll where no program reads keys.
void BM_PlainInterruptPoll(benchmark::State& state) {
  bench_owner owner;
  pderec rec(&owner, bstring("bench"), bstring("/tmp/"), 1, false);
  for (auto _ : state) pdedat::test_interrupt(&rec);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainInterruptPoll);

// One run of morvane6c on an example in a fresh folder and HOME: start-up, parse and
// logs with -P; the domain build and the stop before mesh generation without it.
void run_program(benchmark::State& state, bool parse_only) {
  const bench_runs::run_folder folder("mrvn_bench_");
  folder.write("plate.pde", bench_runs::read_file(std::string(MORVANE_EXAMPLES) + "/heated_plate.pde"));
  for (auto _ : state) {
    if (parse_only) bench_runs::run_in(folder, MORVANE6C, {"-P", "plate"});
    else bench_runs::run_in(folder, MORVANE6C, {"plate"});
  }
}
void BM_ParseOnlyRun(benchmark::State& state) { run_program(state, true); }
void BM_RunToMeshGeneration(benchmark::State& state) { run_program(state, false); }
BENCHMARK(BM_ParseOnlyRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunToMeshGeneration)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
