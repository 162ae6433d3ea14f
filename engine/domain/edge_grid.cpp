// The bucket grid over a domain's edge boxes: the cells and the edges filed in each.
#include "engine/domain/edge_grid.h"

#include "baselib/runtime/trace.h"

// Files edge numbers into uniform cells by a counting sort: one pass gathers the common box, the
// next counts entries per cell, and the last fills one shared list cut up by start positions.
// near() then reads a small block of cells and uses per-edge stamps to report an edge lying in
// several cells once. Only numbers are stored, so build has to run again after boxes or live flags
// change.
void edge_grid::build(const edges& list, bool live_only) {
  TRACE("edge_grid::build");
  unboxed_.resize(0, -1);
  dbox3 all{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  int n = 0;
  auto filed = [&](const edgerec& e) { return !live_only || e.live(); };
  for (int i = 1; i <= list.used; ++i) {
    const edgerec& e = list(i);
    if (!filed(e)) continue;
    if (!edge_boxes::boxed(e)) {
      unboxed_.push(i);
      continue;
    }
    all.merge(e.box);
    ++n;
  }
  stamp_.resize(list.used, -1);
  stamp_.fill(0);
  now_ = 0;
  built_ = true;
  if (n == 0) {
    // With no boxed edge, a single empty cell (start 1, end 1) lets near() run its loops and visit
    // just the unboxed list.
    nx_ = ny_ = 1;
    start_.resize(2, -1);
    start_[1] = start_[2] = 1;
    return;
  }
  // About one cell per edge, square cells, at most 1024 a side.
  const double w = all.xmax - all.xmin, h = all.ymax - all.ymin;
  const double area = w * h;
  cell_ = area > 0 ? std::sqrt(area / n) : std::max(w, h) / n;
  if (!(cell_ > 0)) cell_ = 1;
  x0_ = all.xmin;
  y0_ = all.ymin;
  nx_ = std::clamp(static_cast<int>(w / cell_) + 1, 1, 1024);
  ny_ = std::clamp(static_cast<int>(h / cell_) + 1, 1, 1024);
  // Clamped counts could leave the far side uncovered, so the cell grows: w = 3000 with cell 1
  // gives 1024 columns of about 2.93.
  cell_ = std::max({cell_, w / nx_, h / ny_});
  const int cells = nx_ * ny_;
  start_.resize(cells + 1, -1);
  start_.fill(0);
  auto each_cell = [&](const edgerec& e, auto&& fn) {
    for (int j = row(e.box.ymin); j <= row(e.box.ymax); ++j)
      for (int i = column(e.box.xmin); i <= column(e.box.xmax); ++i) fn(j * nx_ + i + 1);
  };
  for (int k = 1; k <= list.used; ++k)
    if (filed(list(k)) && edge_boxes::boxed(list(k))) each_cell(list(k), [&](int c) { ++start_[c]; });
  // Counts to first positions, one past the last in the end slot.
  int at = 1;
  for (int c = 1; c <= cells; ++c) {
    int count = start_[c];
    start_[c] = at;
    at += count;
  }
  start_[cells + 1] = at;
  items_.resize(at - 1, -1);
  lvector next;
  next.copy(start_);
  for (int k = 1; k <= list.used; ++k)
    if (filed(list(k)) && edge_boxes::boxed(list(k))) each_cell(list(k), [&](int c) { items_[next[c]++] = k; });
}

void edge_grid::clear() {
  built_ = false;
  for (lvector* v : {&start_, &items_, &unboxed_, &stamp_}) v->release();
}
