// The plot panel and its panes: grid layout, creation and deletion of panes, enlarging,
// window placement, export names, export and printing, and the aspect ratio the canvas asks.
#include <QLCDNumber>
#include <QPrinter>
#include <QSlider>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "baselib/containers/nvector.h"
#include "baselib/containers/spoint.h"
#include "drawing/drawlist.h"
#include "drawing/palette.h"
#include "engine/record/plotrec.h"
#include "engine/solve/pdethread.h"
#include "gui/exdialog.h"
#include "gui/guipage.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"
#include "gui/plotwindow.h"
#include "support/image_tools.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"
#include "support/test_source.h"
#include "tests/gui/gui_fixture.h"

namespace {

// A page of its own (no job, no mesh frame) holding the panel under test.
class Panel : public ::testing::Test {
 protected:
  Panel() {
    gui_window();
    page = std::make_unique<GUIPage>(nullptr, bstring("/work/heat.pde"), nullptr);
    page->folder.assign("D/");
    page->name.assign("heat");
    panel = page->plots;
    page->resize(1200, 800);
    page->show();
  }
  // Sizes the panel so that its contents are w x h.
  void contents(int w, int h) {
    int fw = panel->width() - panel->contentsRect().width();
    int fh = panel->height() - panel->contentsRect().height();
    panel->resize(w + fw, h + fh);
  }
  // Panes with a frame allowance of 10 x 24, all shown.
  void make(int n) {
    panel->GUIcreateplotpanel(n, false);
    for (int i = 1; i <= n; ++i) panel->pane(i)->setContentsMargins(5, 19, 5, 5);
    panel->displayall();
  }
  std::unique_ptr<GUIPage> page;
  PDEPanelFrame* panel = nullptr;
};

TEST_F(Panel, GridTakesTheColumnCountOfTheLargestPanes) {
  struct Case {
    int panes, w, h, pane_w, pane_h, columns;
  } cases[] = {{5, 1000, 600, 334, 267, 3}, {4, 800, 600, 378, 300, 2}, {1, 800, 600, 778, 600, 1}};
  for (const Case& c : cases) {
    page = std::make_unique<GUIPage>(nullptr, bstring("/work/heat.pde"), nullptr);
    panel = page->plots;
    make(c.panes);
    contents(c.w, c.h);
    panel->GUIlayout();
    for (int i = 1; i <= c.panes; ++i) {
      QRect g = panel->pane(i)->geometry();
      EXPECT_EQ(g.size(), QSize(c.pane_w, c.pane_h)) << c.panes << " pane " << i;
      EXPECT_EQ(g.x(), ((i - 1) % c.columns) * c.pane_w) << c.panes << " pane " << i;
      EXPECT_EQ(g.y(), ((i - 1) / c.columns) * c.pane_h) << c.panes << " pane " << i;
      EXPECT_FALSE(panel->pane(i)->isHidden());
    }
  }
  page->resize(1200, 700);
  page->show();
  screenshot(page.get(), "plotpanel_grid");
}

TEST_F(Panel, RecreatingDeletesOrAddsPanesAtTheEnd) {
  make(5);
  panel->GUIcreateplotpanel(3, false);
  EXPECT_EQ(panel->count, 3);
  EXPECT_EQ(panel->pane(4), nullptr);
  EXPECT_EQ(panel->pane(5), nullptr);
  PlotPane* first = panel->pane(1);
  panel->GUIcreateplotpanel(5, false);
  EXPECT_EQ(panel->pane(1), first);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(panel->pane(i)->window->list_mask, 7);
  EXPECT_EQ(panel->pane(4)->window->list_mask, 0);
  EXPECT_EQ(panel->pane(4)->window->default_mask, 7);
  EXPECT_EQ(panel->pane(4)->title(), "Plot4");
  EXPECT_EQ(panel->pane(5)->title(), "Debug");
  contents(1000, 600);
  panel->GUIlayout();
  EXPECT_TRUE(panel->pane(4)->isHidden());
  EXPECT_FALSE(panel->pane(3)->isHidden());
}

TEST_F(Panel, GroupsShowExactlyTheirPanes) {
  make(4);
  contents(800, 600);
  nvector group;
  group.push(2);
  group.push(4);
  panel->displayplotgroup(group);
  EXPECT_TRUE(panel->pane(1)->isHidden());
  EXPECT_FALSE(panel->pane(2)->isHidden());
  EXPECT_TRUE(panel->pane(3)->isHidden());
  EXPECT_FALSE(panel->pane(4)->isHidden());
  EXPECT_EQ(panel->pane(4)->geometry().x(), panel->pane(2)->width());
  panel->clearplotpanel(true);
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(panel->pane(i)->isHidden());
}

TEST_F(Panel, EnlargingShowsOnePaneAtTheLargest43SizeAndRestores) {
  make(3);
  contents(800, 500);
  panel->GUIlayout();
  panel->pane(2)->plot_number = 7;
  panel->explode(2);
  EXPECT_EQ(panel->exploded, 2);
  EXPECT_FALSE(panel->blowup->isHidden());
  EXPECT_EQ(panel->blowup->size(), QSize(666, 500));
  EXPECT_EQ(panel->blowup->title(), "Plot2");
  EXPECT_EQ(panel->blowup->number, 2);
  EXPECT_EQ(panel->blowup->plot_number, 7);
  EXPECT_EQ(panel->blowup->window->page_binding, panel->pane(2)->window->page_binding);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(panel->pane(i)->isHidden());
  panel->explode(3);  // one at a time
  EXPECT_EQ(panel->blowup->number, 2);
  panel->implode(3);  // not the enlarged one
  EXPECT_EQ(panel->exploded, 2);
  panel->implode(2);
  EXPECT_EQ(panel->exploded, -1);
  EXPECT_TRUE(panel->blowup->isHidden());
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(panel->pane(i)->isHidden());
}

TEST_F(Panel, EngineThreadsReachThePanelThroughTheTaskQueue) {
  std::atomic<bool> done{false};
  std::thread engine([&] {
    ServiceThreadVector pool(1, stdout, stdout);
    pool.for_ranges(1, "test::panel", [&](int, int, int) {
      panel->post_createplotpanel(2);
      panel->post_setcaption(1, "Temperature");
      panel->post_displayall();
    });
    done = true;
  });
  EXPECT_TRUE(serve_until([&] { return done.load(); }));
  engine.join();
  serve_until([&] { return panel->pane(1) && panel->pane(1)->title() == "Temperature"; }, 5);
  ASSERT_EQ(panel->count, 2);
  EXPECT_EQ(panel->pane(1)->title(), "Temperature");
  EXPECT_EQ(panel->pane(1)->window->list_mask, 7);
}

// Pane titles come from the script, which the editor writes in UTF-8.
TEST_F(Panel, PaneTitlesShowTheLettersOfAUtf8OrALatin1Script) {
  make(2);
  panel->setcaption(1, "W\xc3\xa4rme");
  panel->setcaption(2, "W\xe4rme");
  EXPECT_EQ(panel->pane(1)->title(), QString::fromUtf8("W\xc3\xa4rme"));
  EXPECT_EQ(panel->pane(2)->title(), QString::fromUtf8("W\xc3\xa4rme"));
}

TEST_F(Panel, PaneFitsItsWindowTo43BelowTheTitle) {
  make(1);
  PlotPane* p = panel->pane(1);
  struct Case {
    int w, h, ww, wh;
  } cases[] = {{400, 302, 400, 300}, {300, 402, 300, 225}};
  for (const Case& c : cases) {
    QMargins m = p->contentsMargins();
    p->resize(c.w + m.left() + m.right(), c.h + m.top() + m.bottom());
    QRect r = p->contentsRect();
    EXPECT_EQ(p->window->geometry(), QRect(r.left(), r.top() + 2, c.ww, c.wh)) << c.w << "x" << c.h;
    EXPECT_EQ(p->window->ext_right - p->window->ext_left, c.ww);
  }
}

TEST_F(Panel, ExportNamesCarryPlotModeAndFrameNumbers) {
  make(1);
  PlotPane* p = panel->pane(1);
  struct Case {
    int mode, frame;
    const char* sequence;
  } cases[] = {{2, 7, "x_02"}, {0, 7, "x_007"}, {0, 0, "x"}};
  for (const Case& c : cases) {
    p->mode_number = c.mode;
    p->frame_number = c.frame;
    bstring s;
    p->set_exportseq(s, "x");
    EXPECT_STREQ(s.c_str(), c.sequence);
  }
  p->plot_number = 3;
  EXPECT_EQ(p->proposed_name(".png"), "D/heat_03.png");
}

// Mended fault: on a run page every mode's pane of a plot of an eigenvalue run named its
// pictures alike, so that exporting the second mode came to the first mode's file (to be
// renamed or written over); the viewer of the same plot file names them by their modes.
// The pane of a mode now carries it into its pictures' names, as in the viewer.
TEST_F(Panel, APanesPlotOfOneModeNamesItsPicturesByTheMode) {
  make(3);
  plotrec first, second, steady;
  first.section_pos = steady.section_pos = 2;
  first.mode = 1;
  second.copy(first);
  second.mode = 2;
  second.parent = &first;
  struct {
    int pane;
    plotrec* plot;
    const char* sequence;
  } cases[] = {{1, &first, "x_01"}, {2, &second, "x_02"}, {3, &steady, "x"}};
  for (const auto& c : cases) {
    panel->setplot(c.pane, c.plot);
    bstring s;
    panel->pane(c.pane)->set_exportseq(s, "x");
    EXPECT_STREQ(s.c_str(), c.sequence) << c.pane;
    EXPECT_EQ(panel->pane(c.pane)->proposed_name(".png"), "D/heat_02.png") << c.pane;
  }
  for (int i = 1; i <= 3; ++i) panel->setplot(i, nullptr);
}

TEST_F(Panel, ExportFileDialogProposesTheNameAndTrimsTheExtension) {
  make(1);
  PlotPane* p = panel->pane(1);
  p->plot_number = 3;
  p->mode_number = p->frame_number = 0;
  TempFolder dir;
  struct Case {
    const char* answer;
    const char* base;
  } cases[] = {{"x.png.png", "x.png.png"}, {"x.png", "x"}, {"y", "y"}, {"d.png/x.png", "d.png/x"}};
  // A folder named like the extension is no extension of the file.
  std::filesystem::create_directories(dir.file("d.png"));
  for (const Case& c : cases) {
    QString filters, start;
    std::string answer = dir.file(c.answer);
    on_dialog([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      if (!d || d->objectName() != "ExportFile") return false;
      filters = d->nameFilters().join(";");
      start = d->selectedFiles().value(0);
      if (QWidget* focus = d->focusWidget()) focus->clearFocus();
      d->selectFile(QString::fromStdString(answer));
      static_cast<QDialog*>(d)->accept();
      return true;
    });
    bstring base, sequence;
    ASSERT_TRUE(p->set_exportname(base, sequence, ".png"));
    EXPECT_EQ(filters, "*.png");
    EXPECT_TRUE(start.endsWith("heat_03.png")) << start.toStdString();
    EXPECT_EQ(std::string(sequence.c_str()), dir.file(c.base));
  }
}

TEST_F(Panel, CancelAtTheOverwriteQuestionWritesNothing) {
  make(1);
  PlotPane* p = panel->pane(1);
  p->mode_number = p->frame_number = 0;
  TempFolder dir;
  std::string existing = dir.write("old.png", "keep");
  answer_file_dialog("ExportFile", existing);
  answer_when("Selected File Exists.  Overwrite?", "Cancel");
  bstring base, sequence;
  EXPECT_FALSE(p->set_exportname(base, sequence, ".png"));
  EXPECT_EQ(dir.read("old.png"), "keep");
}

// The canvas of a picture that takes palette index 3: orange in the default palette, green in kind 3.
void fill_page(PageList& page) {
  page.PlotList->color(3, 1, 0);
  page.PlotList->rect(srect{{0.25f, 0.25f, 0.75f, 0.75f}}, DLrectfill);
  page.swap();
}

TEST_F(Panel, WindowPaintsItsPageAndKeepsWhatWasDrawnBeforeAFailure) {
  panel->GUIcreateplotpanel(1, true);
  panel->displayall();
  PlotPane* p = panel->pane(1);
  QMargins m = p->contentsMargins();
  p->resize(400 + m.left() + m.right(), 302 + m.top() + m.bottom());
  QCoreApplication::processEvents();
  PlotWindow* w = p->window;
  ASSERT_EQ(w->size(), QSize(400, 300));
  fill_page(*w->own);
  QImage image = w->grab().toImage();
  screenshot(w, "plotwindow_page");
  EXPECT_EQ(image.pixel(200, 150) & 0xFFFFFF, palette::of_kind(6).color(3));
  EXPECT_EQ(image.pixel(20, 20) & 0xFFFFFF, 0xFFFFFFu);
  // An unsupported command ends the replay: the program goes on, the rectangle stays.
  w->own->PlotList->flood(2, spoint{0.5f, 0.5f});
  w->own->PlotList->rect(srect{{0, 0, 0.1f, 0.1f}}, DLrectfill);
  w->own->merge();
  testing::internal::CaptureStdout();
  image = w->grab().toImage();
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("FLOOD NOT SUPPORTED"), std::string::npos) << log;
  EXPECT_EQ(image.pixel(200, 150) & 0xFFFFFF, palette::of_kind(6).color(3));
  EXPECT_EQ(image.pixel(5, 295) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(w->own->PlotList->busy, nullptr);
}

TEST_F(Panel, AWindowWhosePageIsGoneShowsABlankPage) {
  // The canvas of a freed plot record unbinds the window, as a rerun stopped by a script
  // error leaves it: what lay on the screen beneath must not show through.
  panel->GUIcreateplotpanel(1, false);
  panel->displayall();
  PlotWindow* w = panel->pane(1)->window;
  w->resize(200, 150);
  w->page_binding = nullptr;
  QImage image(w->size(), QImage::Format_RGB32);
  image.fill(Qt::red);
  w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  for (QPoint at : {QPoint(0, 0), QPoint(100, 75), QPoint(199, 149)})
    EXPECT_EQ(image.pixel(at) & 0xFFFFFF, 0xFFFFFFu) << at.x() << "," << at.y();
}

TEST_F(Panel, ExportFromAnEngineThreadUsesThePanesPalette) {
  panel->GUIcreateplotpanel(1, true);
  PlotWindow* w = panel->pane(1)->window;
  w->palette_kind = 3;
  fill_page(*w->own);
  TempFolder dir;
  std::string name = dir.file("old");
  std::atomic<bool> done{false};
  std::thread engine([&] {
    ServiceThreadVector pool(1, stdout, stdout);
    pool.for_ranges(1, "test::export", [&](int, int, int) { PlotWindow::exportplot(w, name.c_str(), 1, 640, 1); });
    done = true;
  });
  EXPECT_TRUE(serve_until([&] { return done.load(); }));
  engine.join();
  QImage image(QString::fromStdString(name + ".png"));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(640, 480));
  EXPECT_EQ(image.pixel(320, 240) & 0xFFFFFF, palette::of_kind(3).color(3));
  EXPECT_NE(palette::of_kind(3).color(3), palette::of_kind(6).color(3));
}

// Channels within two steps of the colour: an outside renderer may round differently.
bool near_colour(QRgb pixel, uint32_t colour) {
  auto close = [](int a, int b) { return std::abs(a - b) <= 2; };
  return close(qRed(pixel), (colour >> 16) & 255) && close(qGreen(pixel), (colour >> 8) & 255) &&
         close(qBlue(pixel), colour & 255);
}

TEST_F(Panel, EpsExportIsReadByAnOutsidePostScriptInterpreter) {
  if (!std::filesystem::exists("/usr/bin/gs")) GTEST_SKIP() << "Ghostscript is not installed";
  panel->GUIcreateplotpanel(1, true);
  PlotWindow* w = panel->pane(1)->window;
  fill_page(*w->own);
  TempFolder dir;
  std::string name = dir.file("pane");
  RecordingFrontend front;
  w->GUIexportplot(name.c_str(), 5, 640, 1);
  EXPECT_TRUE(front.messages_copy().empty());
  ASSERT_TRUE(ghostscript_render(name + ".eps", dir.file("pane.png")));
  QImage image(QString::fromStdString(dir.file("pane.png")));
  ASSERT_FALSE(image.isNull());
  // The page is the 720 x 540 point bounding box; the rectangle covers its middle half.
  EXPECT_EQ(image.size(), QSize(720, 540));
  uint32_t colour = palette::of_kind(w->palette_kind).color(3);
  EXPECT_TRUE(near_colour(image.pixel(360, 270), colour)) << std::hex << image.pixel(360, 270);
  EXPECT_TRUE(near_colour(image.pixel(20, 20), 0xFFFFFF)) << std::hex << image.pixel(20, 20);
}

TEST_F(Panel, EveryExportFailureIsReported) {
  panel->GUIcreateplotpanel(1, true);
  PlotWindow* w = panel->pane(1)->window;
  fill_page(*w->own);
  RecordingFrontend front;
  for (int type : {5, 1}) w->GUIexportplot("/no/such/folder/plot", type, 640, 1);
  auto messages = front.messages_copy();
  ASSERT_EQ(messages.size(), 2u);
  for (const auto& m : messages) {
    EXPECT_EQ(m.title, "Error");
    EXPECT_EQ(m.text, "Export Failed!");
  }
}

TEST_F(Panel, PrintingGivesOneLandscapePage) {
  if (!std::filesystem::exists("/usr/bin/pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed";
  panel->GUIcreateplotpanel(1, true);
  fill_page(*panel->pane(1)->window->own);
  TempFolder dir;
  std::string pdf = dir.file("pane.pdf");
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  printer.setPageOrientation(QPageLayout::Landscape);
  panel->pane(1)->print_to(printer);
  FILE* pipe = popen(("/usr/bin/pdfinfo '" + pdf + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string info;
  char line[256];
  while (fgets(line, sizeof line, pipe)) info += line;
  pclose(pipe);
  int pages = 0;
  auto count = info.find("Pages:");
  ASSERT_NE(count, std::string::npos) << info;
  std::sscanf(info.c_str() + count, "Pages: %d", &pages);
  EXPECT_EQ(pages, 1);
  double w = 0, h = 0;
  auto at = info.find("Page size:");
  ASSERT_NE(at, std::string::npos);
  std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h);
  EXPECT_GT(w, h);
}

TEST_F(Panel, AspectComesFromTheWindowOrTheDefaultPage) {
  EXPECT_DOUBLE_EQ(PlotWindow::aspect(nullptr, 0), 1.33333);
  EXPECT_DOUBLE_EQ(PlotWindow::aspect(nullptr, 1), 1.0);
  EXPECT_DOUBLE_EQ(PlotWindow::aspect(nullptr, 2), 0.48);
  make(1);
  PlotWindow* w = panel->pane(1)->window;
  w->set_extents(0, 0, 400, 300);
  EXPECT_NEAR(PlotWindow::aspect(w, 0), 400.0 / 300, 1e-12);
  EXPECT_NEAR(PlotWindow::aspect(w, 1), 400 * 0.64 / (300 * 0.853), 1e-12);
}

// A pane shrunk with its window draws its next plots for its own 4:3 shape, which whole
// pixels of a few cannot hold (3 x 2 is 1.5): they stayed stretched once the window grew.
TEST_F(Panel, ATinyPaneDrawsForItsOwnShape) {
  make(1);
  PlotPane* p = panel->pane(1);
  const double grid = 4.0 / 3 * 0.64 / 0.853;
  for (int w = 1; w <= 120; w += 7) {
    QMargins m = p->contentsMargins();
    p->resize(w + m.left() + m.right(), w + m.top() + m.bottom());
    PlotWindow* window = p->window;
    if (window->ext_right - window->ext_left <= 0 || window->ext_bottom - window->ext_top <= 0) continue;
    EXPECT_NEAR(PlotWindow::aspect(window, 0), 4.0 / 3, 0.03) << w;
    EXPECT_NEAR(PlotWindow::aspect(window, 1), grid, 0.03) << w;
  }
}

// A window that never gets a size gives up: at once on the GUI thread and for a window not
// on screen, after ten naps elsewhere; a zero height is as empty as a zero width. Only a
// wait is traced on the output.
TEST_F(Panel, AspectGivesUpOnAWindowWithoutASize) {
  make(1);
  PlotWindow* w = panel->pane(1)->window;
  w->set_extents(0, 0, 400, 0);
  testing::internal::CaptureStdout();
  EXPECT_DOUBLE_EQ(PlotWindow::aspect(w, 0), 1.33333);
  double off_screen = 0, shown = 0;
  w->on_screen = false;
  std::thread([&] { off_screen = PlotWindow::aspect(w, 2); }).join();
  w->on_screen = true;
  std::thread([&] { shown = PlotWindow::aspect(w, 1); }).join();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_DOUBLE_EQ(off_screen, 0.48);
  EXPECT_DOUBLE_EQ(shown, 1.0);
  EXPECT_EQ(out, "GIVEUP 10\n");
}

TEST(ExportDialog, OffersItsChoicesAndKeepsThem) {
  gui_window();
  {
    ExDialog d(nullptr);
    EXPECT_TRUE(d.findChild<QAbstractButton*>("ExPNG")->isChecked());
    EXPECT_TRUE(d.findChild<QAbstractButton*>("Ex001")->isChecked());
    EXPECT_EQ(export_format, 1);
    EXPECT_STREQ(export_ext, ".png");
    EXPECT_EQ(export_width, 1024);
    EXPECT_EQ(export_height, 768);
    EXPECT_FALSE(d.findChild<QWidget*>("ExSize")->isHidden());
    struct Case {
      int slider, w, h;
    } cases[] = {{1000, 1024, 768}, {1025, 1088, 816}, {0, 64, 48}, {7232, 7232, 5424}};
    auto* slider = d.findChild<QSlider*>("Slider1");
    for (const Case& c : cases) {
      slider->setValue(c.slider == 0 ? 1 : 0);
      slider->setValue(c.slider);
      EXPECT_EQ(export_width, c.w);
      EXPECT_EQ(export_height, c.h);
      EXPECT_EQ(d.findChild<QLCDNumber*>("ExWide")->intValue(), c.w);
    }
    d.findChild<QAbstractButton*>("ExEPS")->click();
    EXPECT_TRUE(d.findChild<QWidget*>("ExSize")->isHidden());
    EXPECT_TRUE(slider->isHidden());
    d.findChild<QAbstractButton*>("Ex003")->click();
    EXPECT_EQ(export_pen, 3);
    answer_box("Cancel");
    EXPECT_EQ(d.exec(), QDialog::Rejected);
  }
  ExDialog again(nullptr);
  EXPECT_TRUE(again.findChild<QAbstractButton*>("ExEPS")->isChecked());
  EXPECT_EQ(export_format, 5);
  EXPECT_STREQ(export_ext, ".eps");
  EXPECT_TRUE(again.findChild<QWidget*>("ExSize")->isHidden());
  again.newfmt(2);
  again.newpen(1);
  again.newsize(1024);
}
}  // namespace

// The Mesh pane of a finished run on a fine mesh of two regions: the cells stay
// apart from each other (the pane is not a solid block) and no text lies over the drawing.
TEST(MeshPane, AFineMeshStaysReadableInTheSmallPane) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  const std::string script =
      "TITLE 'fine'\nSELECT\n  ngrid = 90\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) + 1 = 0\nBOUNDARIES\n"
      "  REGION 'outer'\n    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
      "  REGION 'inner'\n    START(0.3, 0.3)\n    LINE TO (0.7, 0.3) TO (0.7, 0.7) TO (0.3, 0.7) TO CLOSE\nEND\n";
  jobrec* job = stack->GUIcreatejob(bstring(dir.write("fine.pde", script).c_str()), RUNJOB, false);
  ASSERT_NE(job, nullptr);
  PDEPage* page = job->pdepage;
  stack->runjob(job, 0);
  ASSERT_TRUE(serve_until([&] {
    return page->thread->state() == control::state_idle && (job->editmode & MODE_IDLE);
  }, 120));
  QCoreApplication::processEvents();
  PlotPane* mesh = page->plots->pane(0);
  ASSERT_NE(mesh, nullptr);
  ASSERT_TRUE(screenshot(mesh, "mesh_pane_fine"));
  QImage shot = mesh->window->grab().toImage();
  int dark = 0, all = 0;
  for (int y = shot.height() / 4; y < 3 * shot.height() / 4; ++y)
    for (int x = shot.width() / 4; x < 3 * shot.width() / 4; ++x, ++all)
      dark += qGray(shot.pixel(x, y)) < 96;
  EXPECT_LT(dark, all / 2) << "the middle of the mesh is a solid block";
  stack->GUIcloseall();
}

// Mended fault: the Mesh pane of a run refined to many cells (feature_flux) was a grey block
// with specks of the region's colour, its light cell sides covering the painted cells; the
// enlarged pane showed the colour. The painted cells of a dense mesh show their region's
// colour, and the domain's outline stays drawn over them.
TEST(MeshPane, ADenseMeshKeepsItsRegionsColourInTheSmallPane) {
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  jobrec* job = stack->GUIcreatejob(
      bstring(dir.write("feature_flux.pde", read_test_source("../examples/feature_flux.pde")).c_str()), RUNJOB, false);
  ASSERT_NE(job, nullptr);
  PDEPage* page = job->pdepage;
  stack->runjob(job, 0);
  ASSERT_TRUE(serve_until([&] {
    return page->thread->state() == control::state_idle && (job->editmode & MODE_IDLE);
  }, 120));
  QCoreApplication::processEvents();
  PlotPane* mesh = page->plots->pane(0);
  ASSERT_NE(mesh, nullptr);
  ASSERT_TRUE(screenshot(mesh, "mesh_pane_dense"));
  const QImage shot = mesh->window->grab().toImage();
  // The middle half of the pane: coloured, not grey or black.
  int coloured = 0, all = 0;
  for (int y = shot.height() / 4; y < 3 * shot.height() / 4; ++y)
    for (int x = shot.width() / 4; x < 3 * shot.width() / 4; ++x, ++all)
      coloured += QColor(shot.pixel(x, y)).hsvSaturation() > 96;
  EXPECT_GT(coloured, 3 * all / 4) << "the region's colour is lost in the middle of the mesh";
  stack->GUIcloseall();
}
