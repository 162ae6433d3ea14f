// End to end in the GUI program: a time-dependent run shows its contour, summary and history live in
// its panes and its time steps in the status panel, and its plot file reads back in a view
// job group by group at the plot times; its contour pane exports in every format offered.
#include <QAbstractButton>
#include <QImage>
#include <QPushButton>
#include <QSlider>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drawing/palette.h"
#include "engine/solve/pdethread.h"
#include "gui/editpage.h"
#include "gui/guipage.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"
#include "gui/plotwindow.h"
#include "gui/sidepanel.h"
#include "gui/statusplot.h"
#include "gui/viewthread.h"
#include "support/image_tools.h"
#include "support/test_source.h"
#include "tests/gui/gui_fixture.h"

namespace {

// Distinct colours of the standard spectrum in the picture.
int spectrum_colours(const QImage& image) {
  const palette& p = palette::standard();
  std::set<uint32_t> spectrum, seen;
  for (int k = 1; k <= p.spectrum_count; ++k) spectrum.insert(p.color(p.spectrum[k]));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (uint32_t c = image.pixel(x, y) & 0xFFFFFF; spectrum.count(c)) seen.insert(c);
  return static_cast<int>(seen.size());
}

TEST(LivePlots, ATimeRunShowsItsPlotsAndItsPlotFileReadsBack) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  std::string script = read_test_source("../examples/heat_history.pde");
  script.replace(script.find("HISTORIES"), 0,
                 "PLOTS\n  FOR t = 0 BY 0.05 TO 0.1\n    CONTOUR(u)\n    SUMMARY\n      REPORT val(u, 0.5, 0.5) AS 'middle'\n");
  jobrec* job = stack->GUIcreatejob(bstring(dir.write("heat.pde", script).c_str()), RUNJOB, false);
  ASSERT_NE(job, nullptr);
  PDEThread* thread = job->pdepage->thread;
  stack->runjob(job, 0);
  // Panes come with the run's plots; the run is over when its thread idles again.
  EXPECT_TRUE(serve_until([&] { return job->pdepage->plots->count >= 3; }, 60));
  EXPECT_TRUE(serve_until([&] { return thread->state() == control::state_idle && (job->editmode & MODE_IDLE); }, 120));

  PDEPanelFrame* panel = job->pdepage->plots;
  ASSERT_GE(panel->count, 3);
  stack->GUIeditmode(job, MODE_PLOT | MODE_IDLE);
  QCoreApplication::processEvents();
  int shown = 0, most_colours = 0;
  PlotPane* contour = nullptr;
  for (int i = 1; i <= panel->count; ++i) {
    PlotPane* pane = panel->pane(i);
    if (!pane || pane->isHidden()) continue;
    ++shown;
    EXPECT_TRUE(screenshot(pane->window, "live_pane_" + std::to_string(i))) << "pane " << i << " is blank";
    int colours = spectrum_colours(pane->window->grab().toImage());
    if (colours > most_colours) contour = pane;
    most_colours = std::max(most_colours, colours);
  }
  EXPECT_GE(shown, 3);
  // The contour's bands take their colours from the spectrum.
  EXPECT_GE(most_colours, 8);
  screenshot(job->pdepage, "live_run_page");
  // The time steps went into the status panel's history.
  EXPECT_GE(job->pdepage->status->steps->xs[0].len, 2);

  // The contour pane exported through its Export box in every format offered, at 640 x 480.
  ASSERT_NE(contour, nullptr);
  struct Format {
    const char* button;
    const char* ext;
    const char* seen;
  } formats[] = {{"ExBMP", ".bmp", "BMP3 640 480 8"},
                 {"ExEPS", ".eps", nullptr},
                 {"ExPNG", ".png", "PNG 640 480 8"},
                 {"ExPPM", ".ppm", "PPM 640 480 8"},
                 {"ExXPM", ".xpm", "XPM 640 480 8"}};
  for (const Format& f : formats) {
    // The pane may add its frame number to the name: each format gets a folder of its own.
    std::string folder = dir.file(std::string("export") + f.ext);
    std::filesystem::create_directories(folder);
    on_dialog([&f](QWidget* w) {
      if (w->objectName() != "Export") return false;
      w->findChild<QAbstractButton*>(f.button)->click();
      w->findChild<QSlider*>("Slider1")->setValue(640);
      for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == "OK") b->click();
      return true;
    });
    answer_file_dialog("ExportFile", folder + "/contour" + f.ext);
    contour->gexport();
    std::vector<std::filesystem::path> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u) << f.ext;
    EXPECT_EQ(written[0].extension().string(), f.ext);
    if (f.seen && std::filesystem::exists("/usr/bin/identify")) {
      EXPECT_EQ(identify(written[0].string()), f.seen) << f.ext;
    }
    if (!f.seen && std::filesystem::exists("/usr/bin/gs")) {
      EXPECT_TRUE(ghostscript_render(written[0].string(), folder + "/rendered.png"));
    }
  }

  // The plot file in a view job: its groups stand at the plot times.
  auto view = std::make_unique<ViewPage>(nullptr, bstring(dir.file("heat.pg6").c_str()), nullptr);
  ViewThread& t = *view->thread;
  int before = t.passes;
  t.request(ViewThread::state_open);
  ASSERT_TRUE(serve_until([&] { return t.passes > before && t.command.available() == 0; }));
  ASSERT_GE(t.group_count, 3);
  const double plot_times[] = {0, 0.05, 0.1};
  for (int k = 1; k <= 3; ++k) {
    if (k > 1) {
      before = t.passes;
      t.forward = 1;
      t.request(ViewThread::state_browse);
      ASSERT_TRUE(serve_until([&] { return t.passes > before && t.command.available() == 0; }));
    }
    EXPECT_EQ(t.current, k);
    EXPECT_NEAR(t.time, plot_times[k - 1], 1e-9) << k;
    std::string shown_time = view->status->text_of("TIME");
    ASSERT_FALSE(shown_time.empty()) << k;
    EXPECT_NEAR(std::stod(shown_time), plot_times[k - 1], 1e-9) << k;
  }
  before = t.passes;
  t.backward = 1;
  t.request(ViewThread::state_browse);
  ASSERT_TRUE(serve_until([&] { return t.passes > before && t.command.available() == 0; }));
  EXPECT_EQ(t.current, 2);
  EXPECT_NEAR(t.time, 0.05, 1e-9);
  EXPECT_NEAR(std::stod(view->status->text_of("TIME")), 0.05, 1e-9);
  view.reset();
  stack->GUIcloseall();
}
}  // namespace
