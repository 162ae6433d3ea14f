// The progress box of the status panel: engine threads count under its lock, the panel's
// repaint shows the count.
#pragma once
#include <atomic>
#include <cstdint>

#include <QGroupBox>
#include <QProgressBar>

#include "baselib/runtime/mutex.h"
#include "engine/record/runpage.h"

// A bar whose text is its own count: a percentage, or the plain number.
class ProgBar : public QProgressBar {
  Q_OBJECT
 public:
  explicit ProgBar(QWidget* parent);
  QString text() const override;

  // Engine threads set these under the box's lock while the GUI thread paints the text.
  std::atomic<uint8_t> percent{0};
  uint8_t busy = 0;
  std::atomic<int> count{0};
};

class ProgressBox : public QGroupBox, public Progress {
  Q_OBJECT
 public:
  explicit ProgressBox(QWidget* parent);

  // Engine threads.
  void start(const char* caption, int total, int percent) override;
  void update(int count) override;
  void increment(int step) override;
  void idle() override;
  void busy(const char* caption);
  void reset();

  // GUI thread: shows the count when one runs; the side panel's repaint calls it.
  void redisplay();

  ProgBar* bar = nullptr;
  uint8_t active = 1;
  std::atomic<uint8_t> changed{0};
  uint8_t caption_pending = 0;
  int margin = 5;
  std::atomic<int> total{0};
  std::atomic<int> count{0};  // read by the GUI thread and the tests without the lock

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void set_caption(const char* text);

  // The caption is copied: the caller's text may be gone before the repaint shows it.
  char caption_[128] = {};
  Mutex lock_;
};
