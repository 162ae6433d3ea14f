// The problem's plot lock held for one production: while another thread has it the
// progress box says so and the production waits; released on every way out.
#pragma once
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"

class plot_hold {
 public:
  plot_hold(pderec* p, const char* holder, int count) : lock_(&p->plot_lock) {
    if (lock_->trylock(holder)) return;
    if (p->progress) p->progress->start("Wait for Plot Action", count, 0);
    lock_->lock(holder);
  }
  ~plot_hold() { lock_->unlock(); }
  plot_hold(const plot_hold&) = delete;
  plot_hold& operator=(const plot_hold&) = delete;

 private:
  Mutex* lock_;
};
