// GUI program: loading and colouring a long script in an editor page, and a start of
// the program with a script that it runs and closes (-Q), to the end of the process.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>

#include "baselib/runtime/program.h"
#include "baselib/runtime/threadrec.h"
#include "gui/editpage.h"
#include "gui/gui_frontend.h"
#include "gui/mainwindow.h"
#include "gui/pagestack.h"

namespace {

std::string temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mrvn_bench_XXXXXX").string();
  return mkdtemp(pattern.data());
}

MainWindow& window() {
  static MainWindow* w = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "gui_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    gui_thread_slot = current_thread_slot();
    set_frontend(&gui_frontend());
    set_program_identity("00:00:00", "bench");
    return new MainWindow();
  }();
  return *w;
}

void BM_LoadAndColour10000Lines(benchmark::State& state) {
  window();
  std::string dir = temp_folder();
  std::string path = dir + "/long.pde";
  {
    std::ofstream out(path);
    for (int i = 0; i < 10000; ++i)
      out << "  u" << i << " = SELECT(x, 'text') + ALIAS { a comment } ! rest of line " << i << "\n";
  }
  for (auto _ : state) {
    auto* page = new EditPage(page_stack(), bstring(path.c_str()), 0, page_stack()->pageframe());
    benchmark::DoNotOptimize(page);
    delete page;
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadAndColour10000Lines)->Unit(benchmark::kMillisecond);

void BM_StartRunAndEnd(benchmark::State& state) {
  std::string dir = temp_folder();
  std::filesystem::copy_file(std::string(MORVANE_EXAMPLES) + "/heated_plate.pde", dir + "/plate.pde");
  std::filesystem::create_directories(dir + "/morvane6user");
  std::ofstream(dir + "/morvane6user/morvane6.ini") << "[EULA]\n";
  std::string home = "HOME=" + dir, platform = "QT_QPA_PLATFORM=offscreen", path = "PATH=/usr/bin:/bin";
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      char* envp[] = {home.data(), platform.data(), path.data(), nullptr};
      char program[] = MORVANE6;
      char q[] = "-Q", file[] = "plate";
      char* argv[] = {program, q, file, nullptr};
      if (chdir(dir.c_str()) != 0) _exit(126);
      execve(program, argv, envp);
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartRunAndEnd)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
