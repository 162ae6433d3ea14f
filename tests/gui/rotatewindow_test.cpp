// The rotation box: its controls and preview, opening on a pane's angles, static and live
// redraws, closing by Run, and the plot lock it gives back; end to end on a SURFACE plot.
#include <QAction>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/record/plotkind.h"
#include "engine/record/plotrec.h"
#include "engine/record/pderec.h"
#include "drawing/fdrawing.h"
#include "engine/solve/pdethread.h"
#include "gui/guipage.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"
#include "gui/plotwindow.h"
#include "gui/rotatewindow.h"
#include "gui/sidepanel.h"
#include "gui/statusplot.h"
#include "support/test_source.h"
#include "drawing/drawlist.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/pane_texts.h"

namespace {

constexpr double kDegree = 0.017453292519943295;

// Counts the paints of a widget.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

QImage picture(QWidget* w) { return w->grab().toImage(); }

TEST(RotateBox, BuildsItsControlsAndItsModeButtonTogglesBack) {
  gui_app();
  QWidget page;
  auto* mesh = new QWidget(&page);
  mesh->setObjectName("MeshFrame");
  auto* box = new RotateWindow("Rotate", &page, 3);
  box->setGeometry(0, 0, 150, 251);
  page.resize(150, 400);
  page.show();
  box->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(box->title(), "Rotate");
  EXPECT_EQ(box->azyslider->minimum(), -180);
  EXPECT_EQ(box->azyslider->maximum(), 180);
  EXPECT_EQ(box->polarslider->minimum(), 0);
  EXPECT_EQ(box->polarslider->maximum(), 180);
  EXPECT_EQ(box->azylabel->text(), "Azi");
  EXPECT_EQ(box->polarlabel->text(), "Pol");
  EXPECT_EQ(box->redraw_button->text(), "Redraw");
  EXPECT_EQ(box->close_button->text(), "Close");
  EXPECT_EQ(box->findChild<QWidget*>("Rotatewin"), box->preview);
  // The preview is a square above the sliders; Redraw and Close share the row below them,
  // the mode button spans the last row.
  EXPECT_EQ(box->preview->width(), box->preview->height());
  EXPECT_GT(box->azyslider->y(), box->preview->geometry().bottom());
  EXPECT_GT(box->polarslider->y(), box->azyslider->y());
  EXPECT_EQ(box->redraw_button->y(), box->close_button->y());
  const QRect c = box->contentsRect();
  // At the contents' corner; as wide as the box when the box is tall enough for it and the
  // controls (EveryControlLiesInsideTheBoxTheRunPageGivesIt).
  EXPECT_EQ(box->preview->geometry().topLeft(), c.topLeft());
  EXPECT_LE(box->preview->width(), c.right() - c.left() - 4);
  EXPECT_GT(box->close_button->x(), box->redraw_button->x() + box->redraw_button->width() / 2);
  EXPECT_GT(box->mode_button->y(), box->redraw_button->y());
  EXPECT_EQ(box->mode_button->width(), c.right() - c.left() - 1);

  EXPECT_TRUE(box->live);
  EXPECT_EQ(box->mode_button->text(), "Static Redraw");
  box->mode_button->click();
  EXPECT_FALSE(box->live);
  EXPECT_EQ(box->mode_button->text(), "Live Redraw");
  box->mode_button->click();
  EXPECT_TRUE(box->live);
  EXPECT_EQ(box->mode_button->text(), "Static Redraw");

  // The preview draws the orientation and turns with the azimuth slider.
  box->azyslider->setValue(0);
  EXPECT_TRUE(screenshot(box->preview, "rotate_preview"));
  QImage before = picture(box->preview);
  box->azyslider->setValue(60);
  EXPECT_NE(picture(box->preview), before);

  // Close without a pane hides the box and brings the mesh frame back.
  mesh->hide();
  box->close_button->click();
  EXPECT_FALSE(box->isVisible());
  EXPECT_FALSE(box->is_open());
  EXPECT_TRUE(mesh->isVisible());
}

// Mended fault: in the box a run page gives it (its side width wide, 101 pixels taller)
// the preview took the whole width, and the mode button below it ended past the box's
// bottom, its text cut. The preview gives way to the controls when the box is too short
// for both; a box tall enough keeps it as wide as the box.
TEST(RotateBox, EveryControlLiesInsideTheBoxTheRunPageGivesIt) {
  gui_app();
  struct {
    int height;
    bool full_preview;
  } cases[] = {{251, false}, {400, true}};
  for (const auto& c : cases) {
    QWidget page;
    auto* box = new RotateWindow("Rotate", &page, 3);
    box->setGeometry(0, 0, 150, c.height);
    page.resize(150, 500);
    page.show();
    box->show();
    QCoreApplication::processEvents();
    const QRect inside = box->contentsRect();
    for (QWidget* w : {static_cast<QWidget*>(box->preview), static_cast<QWidget*>(box->azyslider),
                       static_cast<QWidget*>(box->polarslider), static_cast<QWidget*>(box->redraw_button),
                       static_cast<QWidget*>(box->close_button), static_cast<QWidget*>(box->mode_button)})
      EXPECT_TRUE(inside.contains(w->geometry())) << c.height << " " << w->objectName().toStdString();
    EXPECT_EQ(box->preview->width(), box->preview->height());
    EXPECT_GT(box->azyslider->y(), box->preview->geometry().bottom());
    const int wide = inside.right() - inside.left() - 4;
    if (c.full_preview) {
      EXPECT_EQ(box->preview->width(), wide);
    }
    EXPECT_GE(box->preview->width(), wide * 3 / 4) << c.height;
    screenshot(box, "rotate_box_" + std::to_string(c.height));
  }
}

// A finished steady run on a run page of the main window: by default a plate with a
// SURFACE plot.
class Rotation : public ::testing::Test {
 protected:
  virtual std::string script() { return read_test_source("../examples/heated_plate.pde"); }
  void SetUp() override {
    gui_window();
    stack = page_stack();
    job = stack->GUIcreatejob(bstring(dir.write("model.pde", script()).c_str()), RUNJOB, false);
    ASSERT_NE(job, nullptr);
    page = job->pdepage;
    box = page->rotation;
    ASSERT_NO_FATAL_FAILURE(run());
    panel = page->plots;
    ASSERT_NE(panel->problem, nullptr);
    for (int i = 1; i <= panel->count; ++i) {
      PlotPane* p = panel->pane(i);
      if (p && p->plot && p->plot->kind == surfaceplot) surface = p;
      if (p && p->plot && p->plot->kind == contourplot && !contour) contour = p;
      if (p && p->plot && p->plot->kind == gridplot3) grid3 = p;
    }
  }
  void TearDown() override {
    if (box && box->is_open()) box->close_box();
    stack->GUIcloseall();
  }
  void run() {
    stack->runjob(job, 0);
    ASSERT_TRUE(serve_until([&] {
      return page->thread->state() == control::state_idle && (job->editmode & MODE_IDLE) && page->plots->count >= 1;
    }, 120));
    stack->GUIeditmode(job, MODE_PLOT | MODE_IDLE);
    QCoreApplication::processEvents();
  }
  // Opens the pane menu of the pane, notes whether Rotate is offered and picks it when
  // asked to and offered, else closes the menu.
  bool pane_menu(PlotPane* pane, bool pick_rotate) {
    auto offered = std::make_shared<int>(-1);
    on_top_level([offered, pick_rotate](QWidget* w) {
      auto* menu = qobject_cast<QMenu*>(w);
      if (!menu) return false;
      for (QAction* a : menu->actions()) {
        if (a->text() != "Rotate") continue;
        *offered = a->isEnabled() ? 1 : 0;
        if (pick_rotate && a->isEnabled()) {
          menu->setActiveAction(a);
          QTest::keyClick(menu, Qt::Key_Return);
        } else {
          menu->close();
        }
        return true;
      }
      return false;
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), pane->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(pane, &event);
    return *offered == 1;
  }

  TempFolder dir;
  PageStack* stack = nullptr;
  jobrec* job = nullptr;
  PDEPage* page = nullptr;
  RotateWindow* box = nullptr;
  PDEPanelFrame* panel = nullptr;
  PlotPane* surface = nullptr;
  PlotPane* contour = nullptr;
  PlotPane* grid3 = nullptr;
};

// A cube with a 3-D GRID plot.
class Rotation3D : public Rotation {
 protected:
  std::string script() override {
    std::string text = read_test_source("../examples/cube_quadratic.pde");
    text.replace(text.rfind("END"), 3, "PLOTS\n  GRID(x, y, z)\nEND");
    return text;
  }
};

TEST_F(Rotation, OpensAtThePanesAnglesBroughtIntoTheSliderRanges) {
  ASSERT_NE(surface, nullptr);
  struct Case {
    double polar, azimuth;
    int polar_slider, azimuth_slider;
  } cases[] = {{60, 190, 60, -170}, {30, -190, 30, 170}, {45, 45, 45, 45}, {200, 0, 180, 0}};
  PaintCounter counter;
  surface->window->installEventFilter(&counter);
  for (const Case& c : cases) {
    surface->plot->view.set_angles(3, c.polar, c.azimuth);
    QCoreApplication::processEvents();
    counter.paints = 0;
    surface->GUIrotate();
    // Setting the two sliders redraws nothing; the pane is redrawn once at the end.
    EXPECT_EQ(counter.paints, 1) << c.azimuth;
    EXPECT_TRUE(box->is_open());
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(page->meshframe->isVisible());
    EXPECT_EQ(box->target, surface);
    EXPECT_EQ(box->azyslider->value(), c.azimuth_slider) << c.azimuth;
    EXPECT_EQ(box->polarslider->value(), c.polar_slider) << c.polar;
    EXPECT_NEAR(surface->plot->view.azimuth, c.azimuth_slider * kDegree, 1e-12);
    box->close_box();
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(page->meshframe->isVisible());
  }
  surface->window->removeEventFilter(&counter);
}

TEST_F(Rotation, StaticMovesOnlyThePreviewAndRedrawRedrawsOnce) {
  ASSERT_NE(surface, nullptr);
  surface->GUIrotate();
  box->mode_button->click();
  ASSERT_FALSE(box->live);
  PaintCounter counter;
  surface->window->installEventFilter(&counter);
  QCoreApplication::processEvents();
  const double azimuth = surface->plot->view.azimuth;
  const QImage pane_before = picture(surface->window);
  const QImage preview_before = picture(box->preview);
  counter.paints = 0;
  box->azyslider->setValue(box->azyslider->value() + 40 > 180 ? box->azyslider->value() - 40
                                                                 : box->azyslider->value() + 40);
  QCoreApplication::processEvents();
  EXPECT_NE(picture(box->preview), preview_before);
  EXPECT_EQ(counter.paints, 0);
  EXPECT_EQ(surface->plot->view.azimuth, azimuth);
  EXPECT_EQ(picture(surface->window), pane_before);

  counter.paints = 0;
  box->redraw_button->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);
  EXPECT_NEAR(surface->plot->view.azimuth, box->azyslider->value() * kDegree, 1e-12);
  EXPECT_NE(picture(surface->window), pane_before);
  surface->window->removeEventFilter(&counter);
}

// In a small window the open box takes the bottom of the side panel: the status plots
// above it stay uncovered (fitted into the rest, or left out), and come back when it closes.
TEST_F(Rotation, TheOpenBoxCoversNoStatusPlot) {
  ASSERT_NE(surface, nullptr);
  MainWindow& window = gui_window();
  const QSize before = window.size();
  window.resize(900, 650);
  QCoreApplication::processEvents();
  auto shown_plots = [&] {
    std::vector<QWidget*> out;
    SidePanelFrame* side = page->status;
    for (QWidget* w : {static_cast<QWidget*>(side->nodes), static_cast<QWidget*>(side->conv),
                       static_cast<QWidget*>(side->errors), static_cast<QWidget*>(side->steps)})
      if (w && w->isVisible()) out.push_back(w);
    return out;
  };
  const size_t plots = shown_plots().size();
  ASSERT_GT(plots, 0u);
  surface->GUIrotate();
  ASSERT_TRUE(box->is_open());
  QCoreApplication::processEvents();
  for (QWidget* w : shown_plots()) {
    const QRect on_page(w->mapTo(page, QPoint(0, 0)), w->size());
    EXPECT_FALSE(on_page.intersects(box->geometry())) << w->objectName().toStdString();
  }
  screenshot(page, "rotate_box_900x650");
  box->close_box();
  QCoreApplication::processEvents();
  EXPECT_EQ(shown_plots().size(), plots);
  window.resize(before);
  QCoreApplication::processEvents();
}

TEST_F(Rotation, RunClosesTheBoxAndShowsTheMeshFrame) {
  ASSERT_NE(surface, nullptr);
  surface->GUIrotate();
  ASSERT_TRUE(box->is_open());
  ASSERT_NO_FATAL_FAILURE(run());
  EXPECT_FALSE(box->is_open());
  EXPECT_FALSE(box->isVisible());
  EXPECT_TRUE(page->meshframe->isVisible());
}

TEST_F(Rotation, EnlargingAnotherPaneClosesTheBoxButEnlargingItsOwnKeepsIt) {
  ASSERT_NE(surface, nullptr);
  ASSERT_NE(contour, nullptr);
  surface->GUIrotate();
  QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(panel->exploded, surface->number);
  EXPECT_TRUE(box->is_open());
  QTest::mouseDClick(panel->blowup, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(panel->exploded, -1);
  QTest::mouseDClick(contour, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(panel->exploded, contour->number);
  EXPECT_FALSE(box->is_open());
  EXPECT_TRUE(page->meshframe->isVisible());
}

TEST_F(Rotation, TheEnlargedPaneTurnsThePlotOfThePaneItShows) {
  ASSERT_NE(surface, nullptr);
  panel->explode(surface->number);
  QCoreApplication::processEvents();
  PlotPane* big = panel->blowup;
  big->GUIrotate();
  ASSERT_TRUE(box->is_open());
  EXPECT_EQ(box->grid, surface);
  QCoreApplication::processEvents();
  const QImage before = picture(big->window);
  box->azyslider->setValue(box->azyslider->value() > 0 ? box->azyslider->value() - 40 : box->azyslider->value() + 40);
  QCoreApplication::processEvents();
  EXPECT_NEAR(surface->plot->view.azimuth, box->azyslider->value() * kDegree, 1e-12);
  EXPECT_NE(picture(big->window), before);
  // Back in the grid, the pane's own window keeps drawing the plot.
  box->close_box();
  panel->implode(surface->number);
  EXPECT_EQ(surface->plot->draw.window, surface->window);
}

TEST_F(Rotation, RotateIsOfferedForRotatablePanesAndCloseLetsAWaitingThreadGoOn) {
  ASSERT_NE(surface, nullptr);
  ASSERT_NE(contour, nullptr);
  EXPECT_FALSE(pane_menu(contour, false));
  Mutex& lock = panel->problem->plot_lock;
  EXPECT_TRUE(pane_menu(surface, true));
  ASSERT_TRUE(box->is_open());
  EXPECT_TRUE(box->holds_lock());
  EXPECT_STREQ(lock.holder(), surface->name.c_str());
  // While the box is open it serves its pane only.
  EXPECT_FALSE(pane_menu(surface, false));
  EXPECT_TRUE(box->is_open());

  std::atomic<bool> drew{false};
  std::thread engine([&] {
    lock.lock("show_plots");
    drew = true;
    lock.unlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(drew.load());
  box->close_button->click();
  EXPECT_TRUE(serve_until([&] { return drew.load(); }, 10));
  engine.join();
  EXPECT_FALSE(box->holds_lock());
}

// A rerun replaces the record that the panes' plots belong to; until the new run draws, the
// panes still show the old pictures. Rotate on such a pane turned the freed plot and killed
// the program (a rerun stopped by a script error leaves them so for good).
TEST_F(Rotation, APlotOfTheRunBeforeAFailedRerunIsNoLongerTurned) {
  ASSERT_NE(surface, nullptr);
  surface->GUIrotate();
  ASSERT_TRUE(box->is_open());
  dir.write("model.pde", "TITLE 'broken'\nVARIABLES\n  u\nEQUATIONS\n  u = = 0\nEND\n");
  answer_box("OK");
  ASSERT_NO_FATAL_FAILURE(run());
  EXPECT_NE(dir.read("model.log").find("Line 5"), std::string::npos) << dir.read("model.log");
  stack->showbutton();
  QCoreApplication::processEvents();
  EXPECT_FALSE(pane_menu(surface, true));
  surface->GUIrotate();
  EXPECT_FALSE(box->is_open());
  // Printing the picture left in the pane needs nothing of the record either.
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir.file("old.pdf")));
  surface->print_to(printer);
  EXPECT_TRUE(std::filesystem::exists(dir.file("old.pdf")));
}

// While an engine thread draws under the plot lock the pane menu stays shut; once the lock
// is free it opens.
TEST_F(Rotation, NoPaneMenuOpensWhileAnotherThreadHoldsThePlotLock) {
  ASSERT_NE(surface, nullptr);
  Mutex& lock = panel->problem->plot_lock;
  std::atomic<bool> held{false}, release{false};
  std::thread engine([&] {
    lock.lock("show_plots");
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    lock.unlock();
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  int menus = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&menus] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) {
        ++menus;
        menu->close();
      }
  });
  closer.start(20);
  // A menu shown would keep the event in its own loop until the timer closed it.
  auto right_click = [this] {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), surface->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(surface, &event);
  };
  right_click();
  EXPECT_EQ(menus, 0);
  EXPECT_STREQ(lock.holder(), "show_plots");
  release = true;
  engine.join();
  right_click();
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(lock.holder(), nullptr);
}

TEST_F(Rotation, TurningASurfacePlotBy40DegreesChangesItsPicture) {
  ASSERT_NE(surface, nullptr);
  surface->plot->view.set_angles(3, 60, -100);
  surface->GUIrotate();
  ASSERT_TRUE(box->live);
  QCoreApplication::processEvents();
  const QImage before = picture(surface->window);
  screenshot(surface->window, "rotate_surface_before");
  box->azyslider->setValue(-60);
  QCoreApplication::processEvents();
  EXPECT_TRUE(screenshot(surface->window, "rotate_surface_after"));
  EXPECT_NEAR(surface->plot->view.azimuth, -60 * kDegree, 1e-12);
  EXPECT_NE(picture(surface->window), before);
  screenshot(page, "rotate_run_page");
}

// The turned picture keeps its title, date and caption lines, live and static, and after
// the box has closed.
TEST_F(Rotation, TurningKeepsTheCaptionLinesOfThePlot) {
  for (PlotPane* pane : {surface, grid3}) {
    if (!pane) continue;
    ASSERT_FALSE(drawlist::empty(pane->window->listof(0))) << pane->title().toStdString();
    pane->GUIrotate();
    ASSERT_TRUE(box->is_open());
    box->azyslider->setValue(box->azyslider->value() > 0 ? box->azyslider->value() - 40 : box->azyslider->value() + 40);
    QCoreApplication::processEvents();
    EXPECT_FALSE(drawlist::empty(pane->window->listof(0))) << "live redraw lost the captions";
    box->mode_button->click();
    box->azyslider->setValue(box->azyslider->value() > 0 ? box->azyslider->value() - 20 : box->azyslider->value() + 20);
    box->redraw_button->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(drawlist::empty(pane->window->listof(0))) << "static redraw lost the captions";
    EXPECT_FALSE(drawlist::empty(pane->window->listof(2)));
    box->close_box();
    QCoreApplication::processEvents();
    EXPECT_FALSE(drawlist::empty(pane->window->listof(0)));
    screenshot(pane->window, "rotate_keeps_captions");
  }
}

TEST_F(Rotation3D, TurningAGridPlotKeepsItsCaptionLines) {
  ASSERT_NE(grid3, nullptr);
  ASSERT_FALSE(drawlist::empty(grid3->window->listof(0)));
  grid3->GUIrotate();
  box->azyslider->setValue(box->azyslider->value() > 0 ? box->azyslider->value() - 40 : box->azyslider->value() + 40);
  QCoreApplication::processEvents();
  EXPECT_FALSE(drawlist::empty(grid3->window->listof(0)));
  EXPECT_FALSE(drawlist::empty(grid3->window->listof(2)));
  box->close_box();
}

TEST_F(Rotation3D, AGridPlotTurnsWithTheSliders) {
  ASSERT_NE(grid3, nullptr);
  EXPECT_TRUE(grid3->rotatable);
  grid3->GUIrotate();
  ASSERT_TRUE(box->is_open());
  QCoreApplication::processEvents();
  const QImage before = picture(grid3->window);
  box->azyslider->setValue(box->azyslider->value() > 0 ? box->azyslider->value() - 40 : box->azyslider->value() + 40);
  QCoreApplication::processEvents();
  EXPECT_NEAR(grid3->plot->view.azimuth, box->azyslider->value() * kDegree, 1e-12);
  EXPECT_NE(picture(grid3->window), before);
  screenshot(grid3->window, "rotate_grid3");
}

// Mended fault: after a Rotate the texts along the box's edges (tick values, the names
// "X" and "Y") were set along the edge's direction whichever way it ran, so an edge running
// leftwards showed them upside down ("S'0" for 0.5). Every text reads upright, all round.
TEST_F(Rotation, EveryTextOfTheTurnedBoxReadsUpright) {
  ASSERT_NE(surface, nullptr);
  surface->GUIrotate();
  ASSERT_TRUE(box->live);
  int slanted = 0;
  for (int polar : {30, 60, 150}) {
    box->polarslider->setValue(polar);
    for (int azimuth = -180; azimuth <= 180; azimuth += 30) {
      box->azyslider->setValue(azimuth);
      QCoreApplication::processEvents();
      for (const set_text& t : page_texts(surface)) {
        if (t.angle % 90 != 0) ++slanted;
        EXPECT_FALSE(upside_down(t)) << "'" << t.text << "' at " << t.angle << " degrees, view " << polar << ", "
                                     << azimuth;
      }
    }
  }
  EXPECT_GT(slanted, 100) << "no texts along the box's edges";
  box->polarslider->setValue(60);
  box->azyslider->setValue(150);
  QCoreApplication::processEvents();
  screenshot(surface->window, "rotate_surface_upright");
}

// Mended fault: opening Rotate set the view from the sliders' whole degrees, so the
// viewpoint moved before anything was touched ((0.38,-0.69,30) became (0.39,-0.69,30)).
// The view is the plot's own until a slider moves.
TEST_F(Rotation, OpeningTheBoxLeavesTheViewAsItWas) {
  ASSERT_NE(surface, nullptr);
  auto caption = [&] {
    for (const set_text& t : page_texts(surface))
      if (t.text.rfind("viewpoint(", 0) == 0) return t.text;
    return std::string();
  };
  const viewrec before = surface->plot->view;
  const std::string named = caption();
  ASSERT_FALSE(named.empty());
  surface->GUIrotate();
  QCoreApplication::processEvents();
  const viewrec& view = surface->plot->view;
  EXPECT_DOUBLE_EQ(view.polar, before.polar);
  // The same direction, brought within the slider's range.
  EXPECT_NEAR(std::remainder(view.azimuth - before.azimuth, 2 * std::acos(-1.0)), 0, 1e-12);
  EXPECT_DOUBLE_EQ(view.distance, before.distance);
  EXPECT_EQ(caption(), named);
  // Moving a slider turns the view.
  box->azyslider->setValue(box->azyslider->value() + 10);
  QCoreApplication::processEvents();
  EXPECT_NEAR(view.azimuth, box->azyslider->value() * kDegree, 1e-12);
  EXPECT_NE(caption(), named);
}

}  // namespace
