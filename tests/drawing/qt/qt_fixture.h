// Test helpers of the Qt replay: one offscreen application, lists built by emitters,
// replays into images, pixel counts and screenshots.
#pragma once
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "baselib/runtime/threadrec.h"
#include "drawing/drawlist.h"
#include "drawing/palette.h"
#include "drawing/qt/qplaylist.h"

inline QApplication& qt_app() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test_drawing_qt";
    static char* argv[] = {name, nullptr};
    auto* a = new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    gui_thread_slot = current_thread_slot();
    palette::build_all();
    return a;
  }();
  return *app;
}

// A display list holding what the emitters put, moved into view.
inline void fill_list(drawlist& list, const std::function<void(drawlist&)>& emitters) {
  emitters(list);
  list.swap();
}

// The list replayed over a white image of w x h at the view rectangle.
inline QImage replayed(drawlist& list, int w, int h, const dbox& view = dbox{{0, 0, 1, 1}}, int line_width = 1) {
  qt_app();
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  qplaylist q(6);
  q.linewidth_setting = static_cast<uint8_t>(line_width);
  q.replay(&list, painter, 0, 0, w - 1, h - 1, view, false);
  return image;
}

inline uint32_t rgb_at(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

// Pixels of the colour along a column or row.
inline int count_in_column(const QImage& image, int x, uint32_t rgb) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) n += rgb_at(image, x, y) == rgb;
  return n;
}
inline int count_in_row(const QImage& image, int y, uint32_t rgb) {
  int n = 0;
  for (int x = 0; x < image.width(); ++x) n += rgb_at(image, x, y) == rgb;
  return n;
}

// Pixels darker than mid grey.
inline int dark_pixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 128;
  return n;
}

inline void save_screenshot(const QImage& image, const std::string& name) {
  std::filesystem::create_directories(SCREENSHOT_DIR);
  image.save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/" + name + ".png"));
}
