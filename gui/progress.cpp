// The progress box and its bar.
#include "gui/progress.h"

#include <algorithm>
#include <cstring>

#include <QPalette>

#include "baselib/runtime/trace.h"

// Passes a count from engine threads to the bar on the GUI thread. start and busy set caption,
// total and mode, and update and increment then move the count, all under one lock and without
// calling into Qt's widgets. redisplay later turns that state into title, range and value. While
// the total is 0, update, increment and redisplay do nothing.
ProgBar::ProgBar(QWidget* parent) : QProgressBar(parent) {
  setObjectName("ProgBar");
  setAlignment(Qt::AlignCenter);
  setTextVisible(true);
  setRange(0, 100);
  reset();
}

QString ProgBar::text() const {
  const int shown = count.load();
  if (percent.load()) return QString::number(shown) + "%";
  return QString::number(shown);
}

ProgressBox::ProgressBox(QWidget* parent) : QGroupBox(parent) {
  setObjectName("Progress");
  bar = new ProgBar(this);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
  setTitle("Idle");
}

// The caller holds lock_. Text beyond 127 characters is cut, and strncpy leaves no terminator
// then, so the last byte is set by hand.
void ProgressBox::set_caption(const char* text) {
  std::strncpy(caption_, text ? text : "", sizeof caption_ - 1);
  caption_[sizeof caption_ - 1] = 0;
  caption_pending = 1;
}

void ProgressBox::start(const char* caption, int steps, int percent) {
  MutexLock hold(&lock_, "Progress::start");
  set_caption(caption);
  total = steps;
  bar->percent = static_cast<uint8_t>(percent ? 1 : 0);
  bar->busy = 0;
  bar->count = 0;
  count = 0;
  changed = 1;
}

void ProgressBox::update(int value) {
  if (total == 0) return;
  MutexLock hold(&lock_, "Progress::update");
  if (value == count) return;
  count = value;
  bar->count = value;
  changed = 1;
}

void ProgressBox::increment(int step) {
  if (total == 0 || step <= 0) return;
  MutexLock hold(&lock_, "Progress::increment");
  count += step;
  bar->count = count.load();
  changed = 1;
}

void ProgressBox::idle() {
  MutexLock hold(&lock_, "Progress::idle");
  active = 0;
  changed = 1;
}

void ProgressBox::busy(const char* caption) {
  MutexLock hold(&lock_, "Progress::busy");
  // Any total above 0 would do: it lets redisplay get past its tests.
  total = 100;
  count = 0;
  bar->count = 0;
  bar->percent = 0;
  bar->busy = 1;
  set_caption(caption);
  changed = 1;
}

void ProgressBox::reset() {
  MutexLock hold(&lock_, "Progress::reset");
  caption_pending = 1;
  changed = 1;
}

void ProgressBox::redisplay() {
  if (total == 0) return;
  MutexLock hold(&lock_, "Progress::redisplay");
  // Read again under the lock: a run may have started a count of no steps meanwhile.
  const int64_t steps = total.load();
  if (steps <= 0) return;
  if (caption_pending) {
    setTitle(QString::fromLatin1(caption_));
    // A range of 0 to 0 makes Qt draw a moving busy bar instead of a share.
    bar->setRange(0, bar->busy ? 0 : 100);
    bar->reset();
    show();
    caption_[0] = 0;
    caption_pending = 0;
  }
  // Count 1 of 3 gives 101 / 3 = 33; 250 of 200 gives 125, held at 100. The product is 64-bit
  // because a count above 21 million times 100 overflows an int.
  bar->setValue(static_cast<int>(std::min<int64_t>((static_cast<int64_t>(bar->count) * 100 + 1) / steps, 100)));
  bar->update();
  changed = 0;
}

void ProgressBox::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  bar->setGeometry(margin, 15, width() - 2 * margin, height() - margin - 15);
}
