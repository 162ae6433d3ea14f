// A time-dependent run whose pulse travels across a strip, run whole by morvane6c with
// MERGE on and off: the cells at the end, the wall time per step and the program's own
// CPU time per step (steadier than wall time on a busy machine).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void BM_TravellingPulse(benchmark::State& state) {
  const bool merge = state.range(0) != 0;
  std::string base = (std::filesystem::temp_directory_path() / "mrvn_pulse_XXXXXX").string();
  const std::string folder = mkdtemp(base.data()) ? base : std::string();
  std::string script = read_file(std::string(MORVANE_EXAMPLES) + "/pulse_plane.pde");
  if (!merge) script.insert(script.find("SELECT\n") + 7, "  merge = off\n");
  std::ofstream(folder + "/pulse.pde") << script;
  std::string home_var = "HOME=" + folder;
  int steps = 0, cells = 0;
  double cpu = 0;
  for (auto _ : state) {
    std::string program = MORVANE6C, quiet = "-S", name = "pulse";
    char* argv[] = {program.data(), quiet.data(), name.data(), nullptr};
    char* envp[] = {home_var.data(), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      if (chdir(folder.c_str()) != 0) _exit(126);
      dup2(null, 0);
      dup2(null, 1);
      execve(argv[0], argv, envp);
      _exit(127);
    }
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    cpu += static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
    // The log's last step line: its number and its cells.
    const std::string log = read_file(folder + "/pulse.log");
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
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TravellingPulse)->ArgName("merge")->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
