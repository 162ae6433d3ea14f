// Axis-aligned 2-D and 3-D boxes of doubles and the range record of the drawing layer.
#pragma once
#include <cstdio>

#include "baselib/containers/rect_model.h"
#include "baselib/numerics/dpoint.h"

// An empty box has minima above maxima; extending it by a point makes it that
// point. Containment is closed; a coordinate that is not a number is outside.
struct dbox : rect_model<dbox, double, dpoint> {
  // Clips segment p-q to the box into pc-qc: 4 when it lies wholly outside,
  // else bit 1 when pc was moved and bit 2 when qc was moved.
  int clip_segment(const dpoint& p, const dpoint& q, dpoint& pc, dpoint& qc) const {
    return clip<double>(pc, qc, p, q);
  }
};

struct dbox3 : box3_model<dbox3, double, dpoint3, dpoint> {
  // Copies the 2-D box into the x and y limits; z is left alone.
  void set_xy(const dbox& b) {
    xmin = b.xmin;
    ymin = b.ymin;
    xmax = b.xmax;
    ymax = b.ymax;
  }
};

// A window followed by the frame's spans and centre, as the drawing layer
// fills them; value ranges keep their extremes and positions in the same slots.
struct rangeinfo : dbox {
  double xspan = 0, yspan = 0;
  double xcentre = 0, ycentre = 0;
};
