// Test helpers of the GUI: one offscreen application with its main window, a HOME of
// its own, boxes answered by a timer that clicks the named button, and screenshots.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include "baselib/runtime/config.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "engine/expr/basisfun.h"
#include "engine/expr/quadrature.h"
#include "gui/about.h"
#include "gui/gui_frontend.h"
#include "gui/mainwindow.h"
#include "gui/pagestack.h"
#include "support/temp_folder.h"

inline QApplication& gui_app() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static TempHome home;
    static int argc = 1;
    static char name[] = "test_gui";
    static char* argv[] = {name, nullptr};
    auto* a = new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    gui_thread_slot = current_thread_slot();
    set_frontend(&gui_frontend());
    set_program_identity("12:00:00", "Jan  1 2026");
    config::read_config(program_settings);
    // The read-only tables the program builds at start-up, before any run.
    quadrature::init_tables();
    basisfun::node_coords();
    return a;
  }();
  return *app;
}

// The one main window with its job stack and About panel.
inline MainWindow& gui_window() {
  static MainWindow* window = [] {
    gui_app();
    auto* w = new MainWindow();
    w->show();
    set_about_panel(new About(w, "About", 480, 200));
    return w;
  }();
  return *window;
}

// Lets the toolkit and the task queue run until the condition holds (at most 20 s).
inline bool serve_until(const std::function<bool()>& done, int seconds = 20) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done() && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    task_list().task_loop();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// Runs the action on visible top-level widgets as soon as one shows (within 10 s),
// until it takes one; the timer also fires inside a box's or menu's own modal loop.
inline void on_top_level(const std::function<bool(QWidget*)>& act) {
  auto* timer = new QTimer();
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act, end] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && act(w)) {
        timer->stop();
        timer->deleteLater();
        return;
      }
    }
    if (std::chrono::steady_clock::now() > end) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(20);
}

// Runs the action on the first visible dialog that the test picks.
inline void on_dialog(const std::function<bool(QWidget*)>& act) {
  on_top_level([act](QWidget* w) { return qobject_cast<QDialog*>(w) && act(w); });
}

// Clicks the button with this text (without its '&') on the next box that has one.
inline void answer_box(const QString& text) {
  on_dialog([text](QWidget* w) {
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
      QString t = b->text();
      t.remove('&');
      if (t == text && b->isVisible()) {
        b->click();
        return true;
      }
    }
    return false;
  });
}

// Clicks the button on the next box whose text holds the fragment.
inline void answer_when(const QString& fragment, const QString& button) {
  on_dialog([fragment, button](QWidget* w) {
    bool shows = false;
    for (QLabel* l : w->findChildren<QLabel*>()) shows = shows || l->text().contains(fragment);
    if (!shows) return false;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
      QString t = b->text();
      t.remove('&');
      if (t == button && b->isVisible()) {
        b->click();
        return true;
      }
    }
    return false;
  });
}

// Answers the next "Graphic Export" box: the format button (e.g. "ExPNG"), then OK.
inline void answer_export_box(const char* format) {
  on_dialog([format](QWidget* w) {
    if (w->objectName() != "Export") return false;
    w->findChild<QAbstractButton*>(format)->click();
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
      if (b->text() == "OK") b->click();
    return true;
  });
}

// Picks the file in the next file dialog of that name. The dialog leaves its name field
// alone while the field has the focus, as it may once shown: the focus goes first. A
// dialog still open after the answer is cancelled, so the test fails instead of hanging.
inline void answer_file_dialog(const char* name, const std::string& path) {
  on_dialog([name, path](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    if (!d || d->objectName() != name) return false;
    if (QWidget* focus = d->focusWidget()) focus->clearFocus();
    d->selectFile(QString::fromStdString(path));
    static_cast<QDialog*>(d)->accept();
    if (d->isVisible()) static_cast<QDialog*>(d)->reject();
    return true;
  });
}

// Types the text into the next input dialog and accepts it (or cancels it).
inline void answer_input(const QString& text, bool accept = true) {
  on_dialog([text, accept](QWidget* w) {
    auto* d = qobject_cast<QInputDialog*>(w);
    if (!d) return false;
    d->setTextValue(text);
    accept ? d->accept() : d->reject();
    return true;
  });
}

// Saves the widget's picture under the build folder and tells whether it shows
// anything: more than one colour.
inline bool screenshot(QWidget* w, const std::string& name) {
  QImage image = w->grab().toImage();
  std::filesystem::create_directories(SCREENSHOT_DIR);
  image.save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/" + name + ".png"));
  if (image.isNull()) return false;
  QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if (image.pixel(x, y) != first) return true;
  return false;
}

// A box or dialog of the program that is still open.
inline QWidget* open_dialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && qobject_cast<QDialog*>(w)) return w;
  return nullptr;
}
