// Surfaces prepared for meshing: resampled on one common x-y grid for a regular mesh,
// and the bottom surface mesh refined where the stack bends within thin layers, its
// edge layout copied to every surface above.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/runtime/frontend.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domainspec.h"
#include "engine/domain/status_view.h"
#include "engine/expr/formulas.h"
#include "engine/expr/modifier.h"
#include "engine/expr/tree_utils.h"
#include "engine/expr/treedif.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh2.h"
#include "engine/mesh/spec_mesh.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"
#include "engine/record/table.h"
#include "engine/record/tree.h"

namespace {

// Grid lines at equal steps in every gap wider than 1.2 d, then lines closer than
// 0.1 d to the last kept one dropped (the ends stay).
void fill_axis(dvector& A, double d) {
  // A zero, negative or NaN step leaves the axis as it came; past this point 1.2 * d is a divisor.
  // A must hold at least one entry, in ascending order.
  if (!(d > 0)) return;
  dvector out;
  out.push(A[1]);
  for (int i = 2; i <= A.length(); ++i) {
    const double gap = A[i] - A[i - 1];
    if (gap > 1.2 * d) {
      // With n lines added, the gap falls into n + 1 equal steps, each below 1.2 d. For d = 1 a
      // gap of 3 gives floor(2.5) = 2 lines and steps of 1; a gap of 1.3 gives one line and steps
      // of 0.65.
      const int n = static_cast<int>(std::floor(gap / (1.2 * d)));
      for (int k = 1; k <= n; ++k) out.push(A[i - 1] + k * gap / (n + 1));
    }
    out.push(A[i]);
  }
  A.resize(0, -1);
  A.push(out[1]);
  for (int i = 2; i < out.length(); ++i)
    if (out[i + 1] > A[A.length()] + 0.1 * d) A.push(out[i]);
  // The loop stops before the last entry, so the upper end is kept however near its neighbour
  // lies. The axis thus still spans the box.
  if (out.length() >= 2) A.push(out[out.length()]);
}

}  // namespace

// Works in four passes whose order matters: collect and fill the common axes, sample each surface
// on them, snap near-touching surfaces together from the bottom up, then publish the samples as
// tables. The old region expressions are still what surface_height is sampled from, so they are
// replaced only after all surfaces have been sampled and snapped.
void spec_mesh::table_sheets(domainspec& spec) {
  TRACE("domainspec::table_sheets");
  pderec* p = spec.problem;
  const dbox3& box = spec.bounds.BOX;
  const double x0 = box.xmin, x1 = box.xmax, y0 = box.ymin, y1 = box.ymax;
  // The larger of the two grid counts sets the target step, and the 1 prevents a division by zero.
  // With NGRID = 0, NGRIDX = 20 and a box 10 wide, dx is 0.5.
  const double dx = (x1 - x0) / std::max({p->NGRID, p->NGRIDX, 1});
  const double dy = (y1 - y0) / std::max({p->NGRID, p->NGRIDY, 1});
  dvector X, Y;
  X.push(x0);
  X.push(x1);
  Y.push(y0);
  Y.push(y1);
  const int nS = spec.surface_domains.count;
  for (int s = 1; s <= nS; ++s) {
    const domain& D = *spec.surface_domains[s];
    const table* t = D.surface_table;
    if (!t) continue;
    // Such a surface adds no grid lines of its own, but it is still sampled and tabled below like
    // the others.
    if (t->spline || !t->linear) {
      frontend().infomsg(nullptr, "NOT A LINEAR TABLE!");
      continue;
    }
    const dlintab& T = *t->linear;
    // The table's own lines join the axis so that its breakpoints can fall on grid lines. Only
    // lines strictly inside the box and not yet present go in, as the box ends are there already
    // and a repeated line would make a zero step.
    for (int i = 1; i <= T.X.length(); ++i)
      if (T.X[i] > x0 && T.X[i] < x1 && !X.find(T.X[i])) X.insert_sorted(T.X[i]);
    if (T.dim >= 2)
      for (int i = 1; i <= T.Y.length(); ++i)
        if (T.Y[i] > y0 && T.Y[i] < y1 && !Y.find(T.Y[i])) Y.insert_sorted(T.Y[i]);
  }
  fill_axis(X, dx);
  fill_axis(Y, dy);

  const int nx = X.length(), ny = Y.length();
  for (int s = 1; s <= nS; ++s) {
    domain& D = *spec.surface_domains[s];
    D.tabled_sheets = 1;
    dlintab& T = D.sheet_table;
    T.dim = 2;
    T.X.copy(X);
    T.Y.copy(Y);
    T.F2.resize(ny, -1);
    for (int m = 1; m <= ny; ++m) {
      T.F2[m].resize(nx, -1);
      // The last line has no next one, so it takes the step before it. This needs two lines on
      // each axis, which the two box ends provide.
      const double hy = m < ny ? Y[m + 1] - Y[m] : Y[m] - Y[m - 1];
      for (int i = 1; i <= nx; ++i) {
        const double hx = i < nx ? X[i + 1] - X[i] : X[i] - X[i - 1];
        const dpoint3 at{X[i], Y[m], 0};
        const int r = D.find_region(at, 0.01 * hx, 0.01 * hy);
        T.F2[m][i] = spec.surface_height(s, r, X[i], Y[m]);
      }
    }
  }
  // A surface that comes within the merge distance of the one below lies on it there.
  const double merge = spec.bounds.merge_distance();
  // Going upward compares each surface with the already snapped one below. With a merge distance
  // of 0.1 and heights 0, 0.08 and 0.15, the second drops to 0 and the third stays, since it is
  // now 0.15 away.
  for (int s = 2; s <= nS; ++s) {
    dvector2& up = spec.surface_domains[s]->sheet_table.F2;
    const dvector2& down = spec.surface_domains[s - 1]->sheet_table.F2;
    for (int m = 1; m <= ny; ++m)
      for (int i = 1; i <= nx; ++i)
        if (std::fabs(up[m][i] - down[m][i]) < merge) up[m][i] = down[m][i];
  }
  // Every region of every surface reads its surface from a table of the grid.
  Tablevec& list = p->formulas->param_table.tables;
  modifier mod(p, 0, 0);
  for (int s = 1; s <= nS; ++s) {
    domain& D = *spec.surface_domains[s];
    char name[400];
    std::snprintf(name, sizeof name, "%s_sheet%d.tbl", p->pdename.c_str(), s);
    table& t = list.push(bstring(name));
    t.spline = 0;
    t.dimension = 2;
    t.codes[0] = 1;
    t.codes[1] = 2;
    t.owner = p;
    t.linear = new dlintab();
    account_bytes(static_cast<int64_t>(sizeof(dlintab)));
    t.linear->dim = 2;
    t.linear->X.copy(D.sheet_table.X);
    t.linear->Y.copy(D.sheet_table.Y);
    t.linear->F2.copy(D.sheet_table.F2);
    // The expressions refer to the table by this number, not by address, so they stay valid when a
    // later push moves the records.
    const int index = t.index;
    for (int r = 1; r <= D.region_surfaces.length(); ++r) {
      if (!D.region_surfaces[r]) continue;
      tree* value = new tree(0.0);
      value->set_op_value(tableval, index);
      tree* f = compose(subop, new tree(3), value);
      // The second derivatives are taken from g, and g from f, so all three match the new table
      // before the old trees are destructed and replaced.
      tree* g = treedif::gradient3(mod, f);
      tree* h = treedif::gradient3(mod, g);
      trees::destruct(D.region_surfaces[r]);
      trees::destruct(D.region_gradients[r]);
      trees::destruct(D.region_curvatures[r]);
      D.region_surfaces[r] = f;
      D.region_gradients[r] = g;
      D.region_curvatures[r] = h;
      if (r <= D.tabled_regions.length()) D.tabled_regions[r] = 1;
    }
  }
  // The list moves its records as it grows: the surfaces find theirs by place at the end.
  for (int s = 1; s <= nS; ++s) spec.surface_domains[s]->surface_table = &list[list.count - nS + s];
}

// Refines the bottom mesh in stages: split cells where a layer bends, lower and grade the node
// sizes to suit, then split edges too long for those sizes. Only then are the boundary nodes
// listed and copied upward, since any later split would leave the copied layouts out of step.
void spec_mesh::broken_sheets(domainspec& spec) {
  TRACE("domainspec::broken_sheets");
  pderec* p = spec.problem;
  if (!spec.surface_meshes || !spec.surface_meshes[1]) return;
  compmesh& S1 = *spec.surface_meshes[1];
  domain& D1 = *spec.surface_domains[1];
  const int nS = spec.surface_domains.count;
  const int N1 = S1.NODES;
  std::vector<double> b(static_cast<size_t>(nS) + 1), d(static_cast<size_t>(nS) + 1);
  bool split = false;
  // The limit of twice the starting node count is tested between passes, so one pass may overshoot
  // it.
  for (bool again = true; again && S1.NODES < 2 * N1;) {
    again = false;
    // The count is fixed before the pass: cells appended by splitting wait for the next one.
    const int cells = S1.NCELLS;
    for (int c = 1; c <= cells; ++c) {
      if (!S1.cell_in_use(c)) continue;
      const int r = S1.CELLREG[c];
      const dpoint3 &P1 = S1.POS[S1.NODIX(c, 1)], &P2 = S1.POS[S1.NODIX(c, 2)], &P3 = S1.POS[S1.NODIX(c, 3)];
      const double cx = (P1.x + P2.x + P3.x) / 3, cy = (P1.y + P2.y + P3.y) / 3;
      for (int k = 1; k <= nS; ++k) {
        // b is the height of the flat facet at the centroid, the mean of its corners, while d is
        // the surface's own height there. Their difference tells how far the surface bends away
        // from the facet.
        b[static_cast<size_t>(k)] = (spec.surface_height(k, r, P1.x, P1.y) + spec.surface_height(k, r, P2.x, P2.y) +
                                     spec.surface_height(k, r, P3.x, P3.y)) /
                                    3;
        d[static_cast<size_t>(k)] = spec.surface_height(k, r, cx, cy);
      }
      double bend = 0;
      for (int k = 1; k < nS; ++k) {
        const double thick = d[static_cast<size_t>(k) + 1] - b[static_cast<size_t>(k)];
        // Layers of zero or negative thickness are passed over, which also keeps the divisions
        // below defined.
        if (!(thick > 0)) continue;
        // Only bends that narrow the layer count: an upper surface dipping below its facet or a
        // lower one rising above it. With a flat bottom at 0, upper corners averaging 1.0 and a
        // centre at 0.8, the bend is 0.2 / 0.8 = 0.25.
        bend = std::max({bend, (b[static_cast<size_t>(k) + 1] - d[static_cast<size_t>(k) + 1]) / thick,
                         (d[static_cast<size_t>(k)] - b[static_cast<size_t>(k)]) / thick});
      }
      if (bend > p->BEND_FRACTION) {
        S1.split_cell2(c, 1);
        again = split = true;
      }
    }
  }
  if (!split) return;

  lvector around;
  for (int n = 1; n <= S1.NODES; ++n) {
    if (!S1.node_in_use(n)) continue;
    S1.node_nabors(around, n);
    if (around.length() == 0) continue;
    double sum = 0;
    for (int k = 1; k <= around.length(); ++k) sum += distance2(S1.POS[n], S1.POS[around[k]]);
    // The size falls to the root mean square distance to the neighbours and is never raised.
    // Neighbours at 3 and 4 give sqrt(12.5), about 3.54.
    S1.SCALE[n] = std::min(S1.SCALE[n], std::sqrt(sum / around.length()));
  }
  // Spreads small sizes outward: a node may exceed a neighbour's size only by GROFAC times their
  // distance. Sizes change in place, so a reduction can travel several nodes in one sweep.
  // Sweeping ends once the root mean square relative drop is at most 0.01.
  for (int sweep = 0; sweep < 1000; ++sweep) {
    double change = 0;
    int counted = 0;
    for (int n = 1; n <= S1.NODES; ++n) {
      if (!S1.node_in_use(n)) continue;
      S1.node_nabors(around, n);
      const double old = S1.SCALE[n];
      for (int k = 1; k <= around.length(); ++k)
        S1.SCALE[n] = std::min(S1.SCALE[n], S1.SCALE[around[k]] + p->GROFAC * distance(S1.POS[n], S1.POS[around[k]]));
      if (old > 0) change += ((old - S1.SCALE[n]) / old) * ((old - S1.SCALE[n]) / old);
      ++counted;
    }
    if (counted == 0 || std::sqrt(change / counted) <= 0.01) break;
  }
  // Shares the node limit of the first loop, so nothing is split here if that loop already reached
  // it.
  for (bool again = true; again && S1.NODES < 2 * N1;) {
    again = false;
    const int cells = S1.NCELLS;
    for (int c = 1; c <= cells; ++c) {
      if (!S1.cell_in_use(c)) continue;
      for (int k = 1; k <= 3; ++k) {
        const int a = S1.NODIX(c, k), z = S1.NODIX(c, k % 3 + 1);
        // The limit is 1.5 times the mean size of the two ends: sizes 1 and 2 allow a length of
        // 2.25. One long edge is enough, and the scan leaves the cell once it is split.
        if (distance(S1.POS[a], S1.POS[z]) > 1.5 * 0.5 * (S1.SCALE[a] + S1.SCALE[z])) {
          S1.split_cell(c);
          again = true;
          break;
        }
      }
    }
  }
  // The splits may have added boundary nodes, so the lists are rebuilt and then ordered; the copy
  // below takes the first and last entries as the edge's joints.
  S1.build_blist(S1.blist);
  compmesh2::order_bnodes(S1, S1.blist);

  for (int k = 2; k <= nS; ++k) {
    if (!spec.surface_meshes[k]) continue;
    compmesh& Sk = *spec.surface_meshes[k];
    if (Sk.blist.length() < D1.edges.used) Sk.blist.resize(D1.edges.used, -1);
    for (int j = 1; j <= D1.edges.used && j <= S1.blist.length(); ++j) {
      const lvector& from = S1.blist[j];
      lvector& to = Sk.blist[j];
      to.resize(from.length(), -1);
      for (int q = 1; q <= from.length(); ++q) {
        const int N = from[q];
        const int cell = S1.NODECELLS[N].length() > 0 ? S1.NODECELLS[N][1] : 0;
        const int r = cell > 0 ? S1.CELLREG[cell] : 0;
        const dpoint3 P{S1.POS[N].x, S1.POS[N].y, spec.surface_height(k, r, S1.POS[N].x, S1.POS[N].y)};
        const int before = q > 1 ? from[q - 1] : N, after = q < from.length() ? from[q + 1] : N;
        // The tolerance follows the local node spacing, with the node itself standing in for a
        // missing neighbour at either end. A list of one node gives distance 0, hence the fallback
        // of 1e-12.
        const double tol = 1e-6 * distance(S1.POS[before], S1.POS[after]);
        const int m = Sk.unique_node(P, tol > 0 ? tol : 1e-12, 0);
        Sk.SCALE[m] = S1.SCALE[N];
        const edgerec& E = (*spec.surface_domains[k]).edges(std::min(j, (*spec.surface_domains[k]).edges.used));
        // KINDEX holds a joint number at the ends and the edge number j in between.
        if (q == 1 || q == from.length()) {
          Sk.NODEKIND[m] = joint_node;
          Sk.KINDEX[m] = q == 1 ? E.from_joint : E.to_joint;
        } else {
          Sk.NODEKIND[m] = edge_node;
          Sk.KINDEX[m] = j;
        }
        to[q] = m;
      }
    }
  }
  if (p->domain_only || program_switches.DOMAIN) {
    std::fprintf(thread_out(), "BROKEN_SHEETS Domainonly=%d db=%d\n", p->domain_only, program_switches.DOMAIN ? 1 : 0);
    status_pane().mesh(&S1, 3, "Bend-Adapted Mesh", 0, 0, D1.regions.used, 0);
    pdedat::pause_quit(p, "Bend-Adapted Mesh", 1);
  }
}
