// Debug pictures of the 2-D front: the front's segments over its frame, and the mesh
// made so far, whole or around one cell.
#include <algorithm>
#include <cstdio>

#include "baselib/numerics/dbox.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/fdrawing.h"
#include "drawing/palette.h"
#include "engine/domain/domain.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/nodefront2.h"

namespace {

// Draws the front or the target mesh onto a canvas for inspection, without changing either mesh.
// Each picture method returns early on a null canvas, sets the scale before drawing lines through
// the mapping plane, adds a caption and finishes here. The buffer swap happens only when the
// canvas is an fdrawing; other kinds are left as drawn.
void show(drawing& d) {
  if (auto* f = dynamic_cast<fdrawing*>(&d)) f->swap();
}

// The white X goes first at a slightly different alignment, so it shows as an edge beside the red
// one.
void mark(drawing& d, const nodefront& front, const dpoint3& at) {
  const palette& pens = palette::standard();
  d.textcolor(pens.white);
  d.textalign(0.4, 0.4);
  d.labelat(front.mapped_point(at), "X");
  d.textcolor(pens.red);
  d.textalign(0.5, 0.5);
  d.labelat(front.mapped_point(at), "X");
}

}  // namespace

void nodefront2::show_shell(drawing* canvas, const dpoint3* point) {
  TRACE("nodefront2::show_shell");
  // Written before the canvas test, so the log records the call even when nothing can be drawn.
  std::fputs("SHOW_SHELL\n", thread_out());
  if (!canvas) return;
  drawing& d = *canvas;
  const compmesh& f = *front_mesh;
  plot_frame(d, region);
  d.setcolor(palette::standard().cyan);
  for (int s = 1; s <= f.NCELLS; ++s)
    if (f.cell_in_use(s)) mapped_line(d, f.POS[f.NODIX(s, 1)], f.POS[f.NODIX(s, 2)]);
  d.setfont(1, 40, 0, 0);
  d.textalign(0, 0);
  d.labelat(dpoint{0, 0}, f.display ? f.display : "");
  if (point) mark(d, *this, *point);
  show(d);
}

void nodefront2::show_mesh(drawing* canvas, const dpoint3* point, int cell) {
  TRACE("nodefront2::show_mesh");
  if (!canvas) return;
  drawing& d = *canvas;
  const compmesh& t = *target_mesh;
  d.uselist(1);
  d.setcolor(palette::standard().black);
  d.textalign(0.5, 0.5);
  d.setfont(1, 80, 0, 0);
  auto sides = [&](int c) {
    // k % 3 + 1 wraps the last corner to the first, giving sides 1-2, 2-3 and 3-1.
    for (int k = 1; k <= 3; ++k) mapped_line(d, t.POS[t.NODIX(c, k)], t.POS[t.NODIX(c, k % 3 + 1)]);
  };
  dbox box;
  // The inverted box takes its bounds from the first point added; if none is added, xmin stays
  // above xmax, which marks it as empty.
  box.xmin = box.ymin = 1e300;
  box.xmax = box.ymax = -1e300;
  // Both a point and a cell are needed for the close view; otherwise the whole mesh is drawn and
  // the point is not marked.
  if (point && cell > 0) {
    // The cell and two rings of neighbours around it.
    lvector cells;
    cells.push(cell);
    for (int ring = 0; ring < 2; ++ring) {
      // The length is fixed before the pass, so cells added in it wait for the next ring. Starting
      // from one cell, this gives at most 1 + 3 + 6 = 10, as push_unique keeps out repeats.
      int n = cells.length();
      for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= 3; ++k) {
          int e = t.NABOR(cells[i], k);
          if (e > 0) cells.push_unique(e);
        }
    }
    for (int i = 1; i <= cells.length(); ++i)
      for (int k = 1; k <= 3; ++k) box.extend(mapped_point(t.POS[t.NODIX(cells[i], k)]));
    d.setscale_rect(box, 0, true);
    for (int i = 1; i <= cells.length(); ++i)
      if (t.cell_in_use(cells[i])) sides(cells[i]);
    d.labelat(mapped_point(*point), "X");
  } else {
    for (int n = 1; n <= t.NODES; ++n) box.extend(mapped_point(t.POS[n]));
    if (box.xmin <= box.xmax) d.setscale_rect(box, 0, true);
    char number[16];
    for (int c = 1; c <= t.NCELLS; ++c) {
      if (!t.cell_in_use(c)) continue;
      sides(c);
      dpoint3 m = (t.POS[t.NODIX(c, 1)] + t.POS[t.NODIX(c, 2)] + t.POS[t.NODIX(c, 3)]) / 3.0;
      std::snprintf(number, sizeof number, "%d", c);
      d.labelat(mapped_point(m), number);
    }
  }
  d.textalign(0, 0);
  d.labelat(dpoint{0, 0}, t.display ? t.display : "");
  show(d);
}

void nodefront2::show_region(drawing* canvas, int r, int first_cell, const char* label) {
  TRACE("nodefront2::show_region");
  if (!canvas) return;
  drawing& d = *canvas;
  const compmesh& t = *target_mesh;
  dbox box;
  box.xmin = box.ymin = 1e300;
  box.xmax = box.ymax = -1e300;
  // Cell numbers start at 1, so a first_cell of 0 or less means all cells.
  const int from = std::max(first_cell, 1);
  for (int c = from; c <= t.NCELLS; ++c)
    if (t.cell_in_use(c) && t.CELLREG[c] == r)
      for (int k = 1; k <= 3; ++k) box.extend(mapped_point(t.POS[t.NODIX(c, k)]));
  d.uselist(1);
  // With no live cell of region r in range, scale and axes are skipped and only the label appears.
  if (box.xmin <= box.xmax) {
    d.autoscale(box, 0, true);
    d.draw_axes("X", "Y");
  }
  d.setcolor(palette::standard().black);
  for (int c = from; c <= t.NCELLS; ++c)
    if (t.cell_in_use(c) && t.CELLREG[c] == r)
      for (int k = 1; k <= 3; ++k) mapped_line(d, t.POS[t.NODIX(c, k)], t.POS[t.NODIX(c, k % 3 + 1)]);
  d.textalign(0, 0);
  d.labelat(dpoint{0, 0}, label);
  show(d);
}
