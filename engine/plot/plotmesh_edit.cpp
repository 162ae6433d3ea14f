// Edits of a 2-D plotting mesh: nodes doubled at material interfaces, so that
// each side keeps its own values, and the trim of a triangle mesh to a plot window.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/trace.h"
#include "engine/plot/plotmesh.h"

void plotmesh::replicate2() {
  TRACE("plotmesh::replicate2");
  const int N = NODES;
  lvector cells;
  for (int i = 1; i <= N; ++i) {
    poll(i);
    if (NODECELLS[i].length() < 2) continue;
    if (node_ring(i) > 0) align_nodecells(i, CELLMAT);
    cells.copy(NODECELLS[i]);
    const int own = CELLMAT[cells[1]];
    int replica = 0, replica_mat = own;
    for (int k = 2; k <= cells.length(); ++k) {
      const int c = cells[k];
      if (CELLMAT[c] == own) continue;
      if (replica == 0 || CELLMAT[c] != replica_mat) {
        const dpoint3 pos = POS[i], model = MODELPOS[i];
        replica = new_node(pos, KINDEX[i]);
        NODEKIND[replica] = NODEKIND[i];
        MODELPOS[replica] = model;
        replica_mat = CELLMAT[c];
      }
      replace_node(c, i, replica);
      remove_nodecell(i, c);
      new_nodecell(replica, c);
    }
  }
  // Links between cells that no longer share a side are negated both ways.
  lvector nabors;
  for (int j = N + 1; j <= NODES; ++j) {
    poll(j);
    node_nabors(nabors, j);
    for (int n = 1; n <= nabors.length(); ++n) {
      const int p = nabors[n];
      const int b = common_cell(j, p);
      if (b <= 0) continue;
      const int s = side_of_pair_any(b, j, p);
      if (s <= 0) continue;
      const int d = NABOR(b, s);
      if (d <= 0 || side_of_pair_any(d, j, p) > 0) continue;
      NABOR(b, s) = -d;
      replace_nabor(d, b, -b);
    }
  }
}

namespace {

double area2d(const dpoint3& a, const dpoint3& b, const dpoint3& c) {
  return 0.5 * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

// One clipped side: its end nodes, the clip code and the clip points in POS and MODELPOS.
struct clipped {
  int from = 0, to = 0;
  int code = 0;
  dpoint3 start, end;
  dpoint3 model_start, model_end;
};

}  // namespace

void plotmesh::corner_node(int n, int a, int b, int c, const dbox& w) {
  const dpoint corners[4] = {{w.xmin, w.ymin}, {w.xmax, w.ymin}, {w.xmin, w.ymax}, {w.xmax, w.ymax}};
  const dpoint3 &A = POS[a], &B = POS[b], &C = POS[c];
  const double det = (B.x - A.x) * (C.y - A.y) - (C.x - A.x) * (B.y - A.y);
  if (det == 0) return;
  for (const dpoint& q : corners) {
    const double lb = ((q.x - A.x) * (C.y - A.y) - (C.x - A.x) * (q.y - A.y)) / det;
    const double lc = ((B.x - A.x) * (q.y - A.y) - (q.x - A.x) * (B.y - A.y)) / det;
    const double la = 1 - lb - lc;
    if (la > 0 && lb > 0 && lc > 0) {
      const dpoint3 ma = MODELPOS[a], mb = MODELPOS[b], mc = MODELPOS[c];
      POS[n] = dpoint3{q.x, q.y, 0};
      MODELPOS[n] = la * ma + lb * mb + lc * mc;
      return;
    }
  }
}

void plotmesh::trimbox(const dbox& w) {
  TRACE("plotmesh::trimbox");
  if (nodes_per_cell > 3) return;
  auto inside = [&](int n) { return w.contains(dpoint{POS[n].x, POS[n].y}); };
  auto move = [&](int n, const dpoint3& p, const dpoint3& m) {
    POS[n] = p;
    MODELPOS[n] = m;
  };
  const int count = NCELLS;
  for (int c = 1; c <= count; ++c) {
    poll(c);
    if (!cell_in_use(c)) continue;
    const int P[3] = {NODIX(c, 1), NODIX(c, 2), NODIX(c, 3)};
    if (inside(P[0]) && inside(P[1]) && inside(P[2])) continue;
    // Sides 12, 23 and 31, each from its first vertex to its second.
    clipped s[3];
    for (int i = 0; i < 3; ++i) {
      clipped& e = s[i];
      e.from = P[i];
      e.to = P[(i + 1) % 3];
      const dpoint3 &a = POS[e.from], &b = POS[e.to];
      dpoint ca, cb;
      e.code = w.clip_segment(dpoint{a.x, a.y}, dpoint{b.x, b.y}, ca, cb);
      if (e.code == 4) continue;
      e.start = dpoint3{ca.x, ca.y, a.z};
      e.end = dpoint3{cb.x, cb.y, b.z};
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      auto model = [&](const dpoint3& q) {
        const double t = length > 0 ? std::hypot(q.x - a.x, q.y - a.y) / length : 0;
        return MODELPOS[e.from] + t * (MODELPOS[e.to] - MODELPOS[e.from]);
      };
      e.model_start = model(e.start);
      e.model_end = model(e.end);
    }
    int outside = 0, in = -1;
    for (int i = 0; i < 3; ++i) {
      outside += s[i].code == 4;
      if (s[i].code == 0) in = i;
    }
    if (outside == 3) {
      remove_cell(c);
      continue;
    }
    const double H = 0.5 * area2d(POS[P[0]], POS[P[1]], POS[P[2]]);
    if (in >= 0) {
      // Side `in` inside: the vertex V opposite it is out; X on the side after
      // `in` (its end), Y on the side before (its start).
      const clipped& after = s[(in + 1) % 3];
      const clipped& before = s[(in + 2) % 3];
      const int V = after.to;
      if (H > area2d(POS[V], after.end, before.start)) {
        move(V, 0.5 * (after.end + before.start), 0.5 * (after.model_end + before.model_start));
      } else {
        move(after.from, after.end, after.model_end);
        move(before.to, before.start, before.model_start);
        remove_cell(c);
      }
    } else if (outside == 2) {
      int cross = 0;
      while (s[cross].code == 4) ++cross;
      // The vertex shared by the two outside sides is the one the crossing side lacks.
      const clipped& e = s[cross];
      const int shared = s[(cross + 1) % 3].to;
      corner_node(shared, P[0], P[1], P[2], w);
      move(e.from, e.start, e.model_start);
      move(e.to, e.end, e.model_end);
    } else if (outside == 1) {
      int out = 0;
      while (s[out].code != 4) ++out;
      // V is the vertex the outside side lacks; X and Y are the far ends of its sides.
      const clipped& after = s[(out + 1) % 3];   // from the outside side's end to V
      const clipped& before = s[(out + 2) % 3];  // from V to the outside side's start
      const int V = after.to;
      if (H > area2d(POS[V], after.start, before.end)) {
        move(V, 0.5 * (after.start + before.end), 0.5 * (after.model_start + before.model_end));
        remove_cell(c);
      } else {
        move(after.from, after.start, after.model_start);
        move(before.to, before.end, before.model_end);
      }
    }
  }
}
