// The main window: its place on the screen and the controls each button mask enables.
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "tests/gui/gui_fixture.h"

namespace {

QRect screen_rect() { return QGuiApplication::primaryScreen()->geometry(); }

// The enabled state of each control of the mask table, in bit order.
std::vector<bool> controls(MainWindow& w) {
  main_actions& a = w.actions;
  return {a.run->isEnabled(),     a.domain->isEnabled(),          w.stop_menu->menuAction()->isEnabled(),
          w.stop_tool->isEnabled(), a.modify->isEnabled(),        a.show->isEnabled(),
          w.edit_menu->menuAction()->isEnabled(), w.view_menu->menuAction()->isEnabled(), a.print->isEnabled(),
          a.savefile->isEnabled(), a.saveasfile->isEnabled()};
}

}  // namespace

TEST(MainWindow, PlacedFromTheScreenAndTheStoredWindow) {
  gui_window();
  int sw = screen_rect().width(), sh = screen_rect().height();
  struct row {
    int stored[4];
    QRect expected;
  };
  const row rows[] = {
      {{0, 0, 0, 0}, QRect(10, 50, sw - 17, sh - 57)},
      {{200, 300, 100, 100}, QRect(10, 50, sw - 17, sh - 57)},  // a width of 100 counts as none
      {{200, 120, 400, 300}, QRect(200, 120, 400, 300)},
      {{5000, 5000, 400, 300}, QRect(sw - 100, sh - 100, 400, 300)},
      {{0, 0, 5000, 5000}, QRect(10, 50, sw - 17, sh - 57)},
      {{0, 0, 400, 50}, QRect(10, 50, 400, 100)},
  };
  int32_t saved[4];
  std::copy(program_settings.window, program_settings.window + 4, saved);
  for (const row& r : rows) {
    std::copy(r.stored, r.stored + 4, program_settings.window);
    EXPECT_EQ(MainWindow::initial_geometry(), r.expected) << r.stored[0] << " " << r.stored[2];
  }
  std::copy(saved, saved + 4, program_settings.window);
}

TEST(MainWindow, EachMaskEnablesExactlyItsControls) {
  MainWindow& w = gui_window();
  struct row {
    int mask;
    std::vector<bool> enabled;
  };
  // run, domain, stop menu, stop tool, editor, plots, edit menu, view menu, print, save, save as
  const row rows[] = {
      {133, {true, true, false, false, true, false, false, false, false, true, true}},
      {134, {false, false, true, true, true, false, false, false, false, true, true}},
      {208, {false, false, false, false, false, false, true, false, true, true, true}},
      {217, {true, true, false, false, false, true, true, false, true, true, true}},
  };
  for (const row& r : rows) {
    w.setbuttonstate(r.mask);
    EXPECT_EQ(controls(w), r.enabled) << r.mask;
    EXPECT_EQ(MainWindow::last_mask(), r.mask);
  }
  // The same mask again leaves a control that other code changed as it is.
  w.actions.run->setEnabled(false);
  w.setbuttonstate(217);
  EXPECT_FALSE(w.actions.run->isEnabled());
  w.setbuttonstate(0);
}

TEST(MainWindow, MenusHoldTheirCommandsAndTheWindowShows) {
  MainWindow& w = gui_window();
  QStringList stop;
  for (QAction* a : w.stop_menu->actions()) stop << a->text();
  EXPECT_EQ(stop.mid(0, 5), QStringList({"Stop Now!", "Stop Step Cuts", "Stop Iteration", "Stop Grids", "Pause"}));
  EXPECT_EQ(w.actions.run->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
  EXPECT_FALSE(w.actions.movie->isEnabled());
  EXPECT_TRUE(w.actions.viewfile->isEnabled());
  EXPECT_TRUE(screenshot(&w, "main_window"));
}

TEST(AboutPanel, LabelsSitWhereTheirRowsSayAndAClickHidesIt) {
  MainWindow& w = gui_window();
  About* about = about_panel();
  ASSERT_NE(about, nullptr);
  struct row {
    const char* name;
    QPoint at;
  };
  // The boxes are one width, right of the logo, each wide enough for its text.
  for (row r : {row{"codelabel", {110, 20}}, row{"blurbstring", {110, 100}}, row{"codedate", {110, 120}},
                row{"copyrite", {110, 140}}, row{"weblink", {110, 160}}}) {
    auto* label = about->findChild<QLabel*>(r.name);
    ASSERT_NE(label, nullptr) << r.name;
    EXPECT_EQ(label->pos(), r.at) << r.name;
    EXPECT_EQ(label->width(), 360) << r.name;
    EXPECT_LE(label->sizeHint().width(), label->width()) << r.name;
  }
  EXPECT_GE(about->findChild<QLabel*>("codelabel")->x(), about->findChild<QLabel*>("glogo")->geometry().right());
  w.aboutbutton();
  EXPECT_TRUE(about->isVisible());
  EXPECT_TRUE(screenshot(about, "about_panel"));
  QWidget* stack = w.centralWidget();
  QPoint centre = about->geometry().center() - stack->mapTo(&w, stack->rect().center());
  EXPECT_LE(std::abs(centre.x()), 1);
  EXPECT_LE(std::abs(centre.y()), 1);
  QTest::mouseClick(about, Qt::LeftButton);
  EXPECT_FALSE(about->isVisible());
  // Esc puts it away too.
  w.aboutbutton();
  ASSERT_TRUE(about->isVisible());
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(about->isVisible());
}
