// Plot data on a validated plot mesh: scalar values per node for contours,
// vectors for arrows, the values along a path and the 1-D grid positions. Every
// node is evaluated once, in the first cell that holds it, in the computational cell it came from.
#include <cmath>
#include <cstdio>

#include "baselib/containers/dvector2.h"
#include "baselib/numerics/dmatrix.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/tree_print.h"
#include "engine/expr/tree_utils.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace {

// The single-precision 1e37 the value ranges start from.
constexpr double kRangeStart = static_cast<double>(1e37f);

// The bounds start crossed over, so the first ordinary value replaces both of them.
void reset_range(rangeinfo& r) {
  r.ymin = kRangeStart;
  r.ymax = -kRangeStart;
}

// The low and high value bounds, then the plot positions of the minimum and maximum.
void update_range(rangeinfo& r, double v, const dpoint3& at) {
  // The two tests are independent because the first value has to become maximum and minimum at
  // once. The comparisons are strict, so among equal values the first one met keeps its position.
  // The centre fields carry the place of the maximum and the span fields that of the minimum.
  if (v > r.ymax) {
    r.ymax = v;
    r.xcentre = at.x;
    r.ycentre = at.y;
  }
  if (v < r.ymin) {
    r.ymin = v;
    r.xspan = at.x;
    r.yspan = at.y;
  }
}

// Regions count from 1. A region beyond the list gives null just like an empty entry, so callers
// need a single test for having no expression.
tree* region_tree(treevector& e, int region) { return region >= 1 && region <= e.length() ? e[region] : nullptr; }

// A failing evaluation: the expression and its context to the thread's log,
// then the error raised again at the expression.
[[noreturn]] void evaluation_failed(const rt_exception& x, const char* caption, tree* expression, const evaluator& ev) {
  FILE* out = thread_out();
  trees::print_tree(expression, out, caption);
  trees::print_tree(ev.root, out, "IN CONTEXT");
  // An error the evaluation already said at its place in the script stands as it is:
  // raised again, its whole line became the message of a second one.
  const textlocator* at = x.location();
  // The error is raised again at the expression unless it is of kind 100 and already has a
  // location with a file. Without an expression to point at, the original exception goes on
  // through the throw below.
  if (x.kind != 100 || !at || !at->file) {
    if (expression) Thrower::tree_error(expression, x.what());
  }
  throw x;
}

double scalar_at(evaluator& ev, tree* t, const char* caption) {
  try {
    return ev.value(t);
  } catch (const rt_exception& x) {
    evaluation_failed(x, caption, t, ev);
  }
}

}  // namespace

// Fills one value per plot node and widens the range as it goes. With keep_range the bounds of an
// earlier call stay and are only extended, so several data sets can share one range; the matrix
// branch sets ymin and ymax anew in either case. Weights asks for a surface factor per node as
// well.
int plotbase::build_contour_data(dvector& values, rangeinfo& range, treevector& expressions, bool weights,
                                 bool keep_range) {
  TRACE("plotbase::build_contour_data");
  evaluator& ev = plot_evaluator();
  if (!keep_range) reset_range(range);
  if (matrixgrid) {
    dmatrix m;
    // A matrix grid has no cells and so no regions to choose by; its expression is the first
    // entry.
    tree* t = region_tree(expressions, 1);
    ev.eval_matrix(m, t);
    const int R = m.rows, C = m.cols;
    values.resize(R * C);
    double lo = kRangeStart, hi = -kRangeStart;
    for (int i = 1; i <= R; ++i)
      for (int j = 1; j <= C; ++j) {
        const double v = m(i, j);
        // The matrix is stored row by row, counting from 1: with C = 4, m(2, 3) goes to values[(2
        // - 1) * 4 + 3] = values[7].
        values[(i - 1) * C + j] = v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    range.ymin = lo;
    range.ymax = hi;
    build_matrixgrid(R, C);
    return 1;
  }
  compmesh& M = *refmesh;
  plotmesh& P = *pmesh;
  values.resize(P.NODES);
  if (weights) surfweight.resize(P.NODES);
  locator& loc = *ev.cur_loc;
  const int k = P.dim + 1;
  int src = 0;
  tree* current = nullptr;
  dpoint3 S{0, 0, 0};
  P.each_node_once(
      P.nodes_per_cell,
      [&](int c, int source) {
        // The cell step leaves src, current and S behind for the node step, which runs for nodes
        // of this same cell.
        src = source;
        if (src == 0) Thrower::internal_error("Invalid Plot Cell Map");
        M.cell_element(*ev.cur_elem, src);
        current = region_tree(expressions, M.CELLREG[src]);
        if (!current) return false;
        if (current->valueclass != Scalar) Thrower::tree_error(current, "Invalid Plot Data");
        // The pull toward the cell takes each node's value from its own side of an interface.
        S = dpoint3{0, 0, 0};
        // S is the sum of the k corner positions, not their mean; the division in the node step
        // accounts for that.
        for (int j = 1; j <= k; ++j) S = S + P.MODELPOS[P.NODIX(c, j)];
        return true;
      },
      [&](int n) {
        // The weights add up to 1, so the point moves slightly from the node toward the corners.
        // In a triangle k is 3: a node at x = 0 with corners at 0, 3 and 3 has S.x = 6 and is
        // evaluated at 0.006 / 1.003, about 0.00598.
        loc.locate((P.MODELPOS[n] + 0.001 * S) / (1 + 0.001 * k));
        if (oncutplane) loc.set_normal(cutplane.N);
        if (weights && onsurface > 0) {
          // The normal depends on which face of the source cell lies on the plotted surface, so
          // that face is looked up by its boundary number. If several match, the highest-numbered
          // one is used.
          int side = 0;
          for (int f = 1; f <= 4; ++f)
            if (plotfaces.find(M.BDID(src, f)) > 0) side = f;
          if (side == 0) Thrower::internal_error("Bad Evaluation Side");
          loc.side = static_cast<uint8_t>(side);
          loc.face_normal();
          const dpoint3& N = loc.normal;
          // This is the ratio of true surface area to its projection on the xy plane. For N = (0,
          // 0.6, 0.8) it is sqrt(1 / 0.64) = 1.25.
          surfweight[n] = std::sqrt(N.magnitude2() / (N.z * N.z));
        }
        values[n] = scalar_at(ev, current, "BUILD_CONTOUR_DATA: EXCEPTION EVALUATING");
        // The range records plot coordinates from POS, although the value was computed at the
        // problem position in MODELPOS.
        update_range(range, values[n], P.POS[n]);
      });
  return 1;
}

int plotbase::build_vector_data(dpointvector& vectors, rangeinfo& range, treevector& expressions) {
  TRACE("plotbase::build_vector_data");
  evaluator& ev = plot_evaluator();
  reset_range(range);
  compmesh& M = *refmesh;
  plotmesh& P = *pmesh;
  // m stays 0 unless the computational mesh is 3-D, and then becomes the largest component count
  // among the expressions of all regions.
  int m = 0;
  if (M.dim == 3)
    for (int r = 1; r <= expressions.length(); ++r)
      if (expressions[r]) m = std::max(m, trees::max_vector_size(expressions[r]));
  vectors.resize(P.NODES);
  locator& loc = *ev.cur_loc;
  tree* current = nullptr;
  P.each_node_once(
      P.nodes_per_cell,
      [&](int, int src) {
        if (src == 0) Thrower::internal_error("Invalid Plot Cell Map");
        M.cell_element(*ev.cur_elem, src);
        current = region_tree(expressions, M.CELLREG[src]);
        if (!current) return false;
        // The check runs once per cell, before a node is evaluated, and lets a missing component
        // pass.
        if (current->op == vector && ((current->child1 && current->child1->valueclass != Scalar) ||
                                      (current->child2 && current->child2->valueclass != Scalar)))
          Thrower::tree_error(current, "Vector components must be scalar");
        return true;
      },
      [&](int n) {
        loc.locate(P.MODELPOS[n]);
        if (oncutplane) loc.set_normal(cutplane.N);
        dpoint3 v;
        try {
          ev.vector_value(v, current);
        } catch (const rt_exception& x) {
          evaluation_failed(x, "BUILD_VECTOR_DATA: EXCEPTION EVALUATING", current, ev);
        }
        dpoint stored{v.x, v.y};
        // On a cut plane a three-component vector is turned into the in-plane axes. In the other
        // cases its x and y components are taken as they are.
        if (oncutplane && m > 2) project(stored, v);
        vectors[n] = stored;
        // The range of a vector plot is that of the stored 2-D lengths, so a part normal to the
        // cut plane does not count once it is projected away.
        update_range(range, stored.magnitude(), P.POS[n]);
      });
  return 1;
}

int plotbase::build_line_data(dvector2& values, rangeinfo& range, treevector** expressions, int count) {
  TRACE("plotbase::build_line_data");
  evaluator& ev = plot_evaluator();
  reset_range(range);
  compmesh& M = *refmesh;
  plotmesh& P = *pmesh;
  values.resize(count);
  for (int j = 1; j <= count; ++j) {
    values[j].resize(P.NODES);
    // Nodes in a region without an expression keep this zero, and that zero never enters the
    // range.
    values[j].fill(0.0);
  }
  locator& loc = *ev.cur_loc;
  int src = 0;
  dpoint3 t;
  P.each_node_once(
      2,
      [&](int c, int source) {
        src = source;
        M.localcell(loc, src);
        // The tangent runs from the first node of the segment to the second. Its direction
        // therefore follows the node order, and the normals derived from it below turn over if
        // that order is reversed.
        t = P.MODELPOS[P.NODIX(c, 2)] - P.MODELPOS[P.NODIX(c, 1)];
        return true;
      },
      [&](int n) {
        loc.locate(P.MODELPOS[n]);
        loc.set_tangent(t);
        // A path given by its end points takes the plane normal held in pcoef. Otherwise the
        // tangent is turned a quarter: for t = (1, 0) rightnormal gives (0, -1) and the other case
        // (0, 1).
        if (fromto)
          loc.set_normal(pcoef[1], pcoef[2], pcoef[3]);
        else if (rightnormal)
          loc.set_normal(t.y, -t.x, 0);
        else
          loc.set_normal(-t.y, t.x, 0);
        for (int j = 1; j <= count; ++j) {
          // The expressions array counts from 0 while values counts from 1, hence j - 1.
          tree* current = region_tree(*expressions[j - 1], M.CELLREG[src]);
          if (!current) continue;
          values[j][n] = scalar_at(ev, current, "BUILD_LINE_DATA: EXCEPTION EVALUATING");
          update_range(range, values[j][n], P.POS[n]);
        }
      });
  return 1;
}

void plotbase::build_meshplot1(dvector& abscissae, rangeinfo& range, treevector& expressions) {
  TRACE("plotbase::build_meshplot1");
  evaluator& ev = plot_evaluator();
  compmesh& M = *refmesh;
  plotmesh& P = *pmesh;
  tree* t = nullptr;
  P.each_node_once(
      2,
      [&](int, int src) {
        M.localcell(*ev.cur_loc, src);
        t = region_tree(expressions, M.CELLREG[src]);
        return true;
      },
      [&](int n) {
        ev.cur_loc->locate(P.MODELPOS[n]);
        // The expression's value overwrites the plot position itself, while MODELPOS still holds
        // the place it was evaluated at. Without an expression the node keeps its position.
        if (t) P.POS[n].x = ev.value(t);
      });
  abscissae.resize(P.NODES);
  // The node number is the other coordinate of the plot, so the ranges below run from 0 to NODES.
  for (int i = 1; i <= P.NODES; ++i) abscissae[i] = i;
  range.xmin = range.ymin = 0;
  range.xmax = range.ymax = P.NODES;
}
