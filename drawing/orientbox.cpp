// The rotation preview: a unit cube with its axis arrows seen from a given view.
#include "drawing/orientbox.h"

#include <initializer_list>

#include "baselib/containers/dpointvector.h"
#include "drawing/drawing.h"
#include "drawing/palette.h"
#include "drawing/viewrec.h"

namespace {
// Draws a unit cube with axis arrows as a preview of a view's angles. The shape functions give
// fixed paths as point vectors, filled from index 1, and drawing::orientbox first sets the box,
// range and view, then draws each path in its own colour. The shapes are in the same unit
// coordinates as the box, so the two must change together.
void fill(dpoint3vector& shape, std::initializer_list<dpoint3> points) {
  shape.resize(static_cast<int>(points.size()));
  int i = 1;
  for (const dpoint3& p : points) shape[i++] = p;
}
}  // namespace

// Nine of the twelve edges in one stroke, with the edge from (1,0,1) to (1,1,1) drawn twice to
// keep the path unbroken. The three edges meeting at the origin are left to the arrows.
void orient_cube_shape(dpoint3vector& s) {
  fill(s, {{0, 1, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1},
           {1, 1, 0}});
}

// The tip at 1.15 reaches past the cube, and its y of 0.025 is the middle of the 0.05 wide shaft.
void orient_xarrow_shape(dpoint3vector& s) {
  fill(s, {{0, 0, 0}, {1, 0, 0}, {1, -0.05, 0}, {1.15, 0.025, 0}, {1, 0.1, 0}, {1, 0.05, 0}, {0.05, 0.05, 0}});
}

void orient_yarrow_shape(dpoint3vector& s) {
  fill(s, {{0, 0, 0}, {0, 1, 0}, {-0.05, 1, 0}, {0.025, 1.15, 0}, {0.1, 1, 0}, {0.05, 1, 0}, {0.05, 0.05, 0}});
}

void orient_zarrow_shape(dpoint3vector& s) {
  fill(s, {{0, 0, 0}, {0, 0, 1}, {-0.035, -0.035, 1}, {0.018, 0.018, 1.15}, {0.07, 0.07, 1}, {0.035, 0.035, 1},
           {0, 0.035, 0.035}});
}

void drawing::orientbox(double distance, double polar, double azimuth) {
  viewrec view;
  view.distance = distance;
  view.polar = polar;
  view.azimuth = azimuth;
  bounds.BOX = dbox3{0, 0, 0, 1, 1, 1};
  bounds.adjust_bounds();
  equalz = 0;
  setbox3d(bounds, 0, true, false, 1.1);
  setrange(range, false);
  setview(view);
  const palette& p = palette::standard();
  dpoint3vector shape;
  setcolor(p.gray75);
  orient_cube_shape(shape);
  polyline3(shape);
  setcolor(p.black);
  orient_xarrow_shape(shape);
  polyline3(shape);
  orient_yarrow_shape(shape);
  polyline3(shape);
  setcolor(p.blue);
  orient_zarrow_shape(shape);
  polyline3(shape);
  setcolor(p.red);
  // Four lines from the centre of the top face to the corners of the base form a pyramid that
  // shows which way is up.
  for (dpoint3 corner : {dpoint3{0, 0, 0}, dpoint3{1, 0, 0}, dpoint3{1, 1, 0}, dpoint3{0, 1, 0}})
    line3(dpoint3{0.5, 0.5, 1}, corner);
}
