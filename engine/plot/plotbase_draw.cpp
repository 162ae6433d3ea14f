// Drawing on a 2-D plot mesh: its boundary and interface lines, contour lines
// with their labels, and colour-filled contour bands.
#include <cstdio>

#include <cmath>

#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/palette.h"
#include "drawing/plotattr.h"
#include "engine/mesh/celltables.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"

namespace {

// The pen of feature lines by the FEATUREPLOT colour byte.
int feature_pen(int v) {
  const palette& p = palette::standard();
  // The thresholds are tested from the top down, so 80 falls through to gray75 and 120 gives
  // gray90. Values above 199 are returned unchanged as the pen.
  if (v > 199) return v;
  if (v >= 90) return p.gray90;
  if (v >= 75) return p.gray75;
  if (v >= 60) return p.gray60;
  return p.gray50;
}

}  // namespace

void plotbase::show_boundary(drawing& d) {
  TRACE("plotbase::show_boundary");
  plotmesh& P = *pmesh;
  if (P.dim != 2) return;
  // The order is also the number of straight segments drawn per side: a tri6 side has a middle
  // node and is drawn in two pieces. A basis outside these three draws nothing.
  const int order = P.basis == tri3 ? 1 : P.basis == tri6 ? 2 : P.basis == tri9 ? 3 : 0;
  if (order == 0) return;
  const int flags = (d.logx ? drawing::kLogX : 0) | (d.logy ? drawing::kLogY : 0);
  // Without a problem record, 255 takes the first branch of feature_pen and is used as the pen
  // directly.
  const int gray = feature_pen(pdedat ? pdedat->FEATUREPLOT : 255);
  const int black = palette::standard().black;
  for (int c = 1; c <= P.NCELLS; ++c) {
    P.poll(c);
    if (!P.cell_in_use(c)) continue;
    for (int s = 1; s <= 3; ++s) {
      // Sides without a positive boundary number are inner cell sides and get no line. Number 2
      // takes the feature pen, the other positive numbers black.
      const int b = P.BDID(c, s);
      if (b <= 0) continue;
      d.setcolor(b == 2 ? gray : black);
      const uint8_t* row = tri_side_nodes[order][s];
      // The row lists the side's nodes in order from entry 1. With order 2 the segments join
      // row[1] to row[2] and row[2] to row[3], so the row must have order + 1 entries.
      for (int j = 1; j <= order; ++j) {
        const dpoint3& p = P.POS[P.NODIX(c, row[j])];
        const dpoint3& q = P.POS[P.NODIX(c, row[j + 1])];
        d.logline(dpoint{p.x, p.y}, dpoint{q.x, q.y}, flags);
      }
    }
  }
}

void plotbase::show_contours(drawing& d, const dvector& values, const dvector& levels, dpointvector& labels, int tag,
                             FILE* print) {
  TRACE("plotbase::show_contours");
  if (d.attr) d.setfont(d.attr->font, d.attr->textsize2 + 10, 0, 0);
  const int n = levels.length();
  char label[16];
  for (int i = 1; i <= n; ++i) {
    d.levelcolor(i, n);
    const char* text = nullptr;
    // A zero tag labels a level by its character alone, a positive tag puts its number in front,
    // and a negative tag leaves text null.
    if (tag == 0) {
      label[0] = drawing::labelchar(i);
      label[1] = 0;
      text = label;
    } else if (tag > 0) {
      std::snprintf(label, sizeof label, "%d%c", tag, drawing::labelchar(i));
      text = label;
    }
    // label is overwritten for the next level, so text is valid only during this pass of the loop.
    pmesh->start_contour(d, values, levels[i], labels, text, print);
    pdedat::check_interrupt(pdedat);
  }
  // The boundary comes after the contours, so its lines lie over them.
  show_boundary(d);
}

void plotbase::paint_contours(drawing& d, const dvector& values, const dvector& levels, bool fill) {
  TRACE("plotbase::paint_contours");
  plotmesh& P = *pmesh;
  // The bands are filled in plotting space: ln of the position on a log axis.
  auto at = [&d](const dpoint3& p) { return dpoint{d.logx ? std::log(p.x) : p.x, d.logy ? std::log(p.y) : p.y}; };
  for (int c = 1; c <= P.NCELLS; ++c) {
    P.poll(c);
    if (!P.cell_in_use(c)) continue;
    // Only the three corners shape the bands. The extra nodes of tri6 and tri9 cells are used by
    // show_boundary but not here.
    const int a = P.NODIX(c, 1), b = P.NODIX(c, 2), e = P.NODIX(c, 3);
    d.filltriangle(at(P.POS[a]), at(P.POS[b]), at(P.POS[e]), values[a], values[b], values[e], levels, fill);
  }
  show_boundary(d);
}
