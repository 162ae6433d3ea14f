// GUI program: loading and colouring a long script in an editor page, and a start of
// the program with a script that it runs and closes (-Q), to the end of the process; painting
// and exporting plot pages, the counts and history points of the status panel, and the viewer's
// reading of a long plot file.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "drawing/drawlist.h"
#include "drawing/qt/qplaylist.h"
#include "gui/editpage.h"
#include "gui/gui_frontend.h"
#include "gui/mainwindow.h"
#include "gui/pagestack.h"
#include "gui/progress.h"
#include "gui/statusplot.h"
#include "gui/viewthread.h"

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

// A page of n filled triangles and lines in the spectrum colours, in view.
void fill_primitives(PageList& page, int n) {
  spointvector tri;
  for (int i = 0; i < n; ++i) {
    float x = static_cast<float>((i * 37) % 1000) / 1000.0f, y = static_cast<float>((i * 91) % 1000) / 1000.0f;
    page.PlotList->color(10 + i % 64, 1, 0);
    if (i % 2) {
      tri.len = 0;
      tri.push(spoint{x, y});
      tri.push(spoint{x + 0.01f, y});
      tri.push(spoint{x, y + 0.01f});
      page.PlotList->poly(tri, DLpolyfill);
    } else {
      page.PlotList->line(spoint{x, y}, spoint{x + 0.02f, y + 0.01f});
    }
  }
  page.swap();
}

// Frames a second of a pane painting 10^5 primitives at 800 x 600 (one frame an iteration).
void BM_ReplayPane100kPrimitives(benchmark::State& state) {
  window();
  PageList page;
  fill_primitives(page, 100000);
  QImage image(800, 600, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    qplaylist q(6);
    q.replay(page.PlotList, painter, 0, 0, 799, 599, dbox{{0, 0, 1, 1}}, false);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayPane100kPrimitives)->Unit(benchmark::kMillisecond);

// PNG export of a page of 10^4 primitives at the given width (height 3/4 of it).
void BM_ExportPng(benchmark::State& state) {
  window();
  PageList page;
  fill_primitives(page, 10000);
  std::string dir = temp_folder();
  std::string name = dir + "/plot";
  int w = static_cast<int>(state.range(0));
  for (auto _ : state) {
    qplaylist q(6);
    q.exporteps(name.c_str(), 1, w, 3 * w / 4, page.PlotList, page.GridList, page.LabelList);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ExportPng)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

// One count of the progress box from an engine thread: a lock and a few stores.
void BM_ProgressIncrement(benchmark::State& state) {
  window();
  static ProgressBox* box = new ProgressBox(nullptr);
  box->start("Build Matrix", 1 << 30, 0);
  for (auto _ : state) box->increment(1);
}
BENCHMARK(BM_ProgressIncrement);

// One step of a history plot: the appends of three traces and the trim to the window.
void BM_StatusPlotPush(benchmark::State& state) {
  window();
  static ErrorStatus* plot = new ErrorStatus(nullptr, nullptr, false);
  plot->restart(3, 1e-6, 1e-3);
  const double values[] = {1e-2, 3e-3, 5e-4};
  for (auto _ : state) plot->push(values, 3);
}
BENCHMARK(BM_StatusPlotPush);

// Reading speed of the viewer: a plot file of 1000 groups of two panes read to its end
// and the first group shown (one whole first read an iteration).
void BM_ViewerRead1000Groups(benchmark::State& state) {
  window();
  std::string dir = temp_folder();
  std::string path = dir + "/long.pg6";
  {
    bfilio s;
    s.openput(1 << 20, path.c_str());
    s.putstring("Morvane 6.50");
    s.putstring("bench");
    for (int v : {2, 0, 1, 0, 0}) s.putshort(static_cast<int16_t>(v));
    PageList page;
    fill_primitives(page, 200);
    for (int n = 1; n <= 1000; ++n) {
      s.putint(1000);
      s.putint(1900);
      s.putdouble(1e-3);
      s.putdouble(0.01 * n);
      s.putint(n);
      s.putint(n);
      for (int v : {0, 0, 2, 0}) s.putshort(static_cast<int16_t>(v));
      for (int pane = 1; pane <= 2; ++pane) {
        for (int v : {pane, pane, 0, n}) s.putshort(static_cast<int16_t>(v));
        s.putstring("Temperature");
        s.putshort(0);
        drawlist::write(page.PlotList, s, 4 * pane);
        drawlist::write(page.GridList, s, 4 * pane + 1);
        drawlist::write(page.LabelList, s, 4 * pane + 2);
      }
      s.putshort(0);
    }
    state.counters["MB"] = static_cast<double>(s.tell()) / 1048576.0;
    s.closeput();
  }
  for (auto _ : state) {
    auto* page = new ViewPage(nullptr, bstring(path.c_str()), nullptr);
    ViewThread& t = *page->thread;
    t.request(ViewThread::state_open);
    while (t.passes.load() == 0 || t.command.available() != 0) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      task_list().task_loop();
    }
    delete page;
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ViewerRead1000Groups)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
