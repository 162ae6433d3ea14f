// Error factors: per cell the size of each equation's coupling to each variable, and
// their sum around a node.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/numerics/square_scale.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/formulas.h"
#include "engine/expr/mrvntls.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"
#include "engine/solve/measures.h"
#include "engine/expr/pdepool.h"

namespace {

// The variable is defined in the region (no table: everywhere).
bool defined_in(const pderec* p, int v, int region) {
  // The variable counts as defined unless the table holds an explicit zero for it: a variable past
  // the table's end, or a region outside 1 to the row's length, gives true.
  const bvector2& f = p->var_flags;
  return v > f.length() || region < 1 || region > f[v].length() || f[v][region] != 0;
}

// Null stands for a term the equation does not have in this region, so callers test the result and
// add nothing for it.
tree* table_tree(const treevector2& t, int region, int v) {
  if (region < 1 || region > t.length()) return nullptr;
  const treevector& row = t[region];
  return v >= 1 && v <= row.length() ? row[v] : nullptr;
}

// A sum of squares taken times 2^-2k (k = 0 unless the squares would leave the range of
// doubles), and k; none taken: no exponent.
struct scaled_squares {
  double sum = 0;
  int exponent = 0;
  // Tells a term that was never summed from one that summed to zero: the exponent of an untaken
  // sum is only its default and must not take part in the choice in root_of.
  bool taken = false;
};

scaled_squares squares(const dmatrix& m) {
  // Row after row, as the entries have always been summed.
  const int cols = m.cols;
  // The running index k starts at 1 and is split into row and column: with 3 columns, k = 4 gives
  // row 2, column 1.
  const square_scale::scaled_sum t =
      square_scale::sum_of_squares(m.rows * cols, [&m, cols](int k) { return m((k - 1) / cols + 1, (k - 1) % cols + 1); });
  return scaled_squares{t.sum, t.exponent, true};
}

// The root of space + weight x time, the sums brought to the larger exponent.
double root_of(const scaled_squares& space, const scaled_squares& time, double weight) {
  // With both sums taken, the larger exponent makes the shifts below zero or negative, so bringing
  // the sums together cannot overflow. With neither taken the result is 0.
  const int k = !time.taken ? space.exponent : !space.taken ? time.exponent : std::max(space.exponent, time.exponent);
  const double a = std::ldexp(space.sum, 2 * (space.exponent - k));
  const double b = std::ldexp(time.sum, 2 * (time.exponent - k));
  return std::ldexp(std::sqrt(time.taken ? a + b * weight : a), k);
}

}  // namespace

namespace measures {

// Entry (j, k) of a cell's matrix becomes the size of equation j's coupling to variable k.
// res_norm and measure_zgalerkin later solve with these matrices to turn residuals into errors of
// the variables.
void build_measure(pderec* p, dvector2& solution, double time) {
  TRACE("measures::build_measure");
  const uint32_t start = clock_ms(0);
  compmesh& m = problem_mesh(p);
  const int n = nodal_count(p);
  if (n < 1 || !p->formulas) return;
  dtensor& T = p->error_factors;
  // The tensor only grows; new matrices start as the identity.
  const int had = T.rows == n && T.m.cols == n ? T.slices : 0;
  // When n has changed, had is 0 and all the slices start anew. Otherwise just the added ones do:
  // going from 100 to 130 cells sets slices 101 to 130.
  if (T.slices < m.NCELLS || had == 0) {
    T.resize(m.NCELLS, n, n, m.NCELLS);
    for (int c = had + 1; c <= m.NCELLS; ++c) {
      dmatrixref s = T.slice(c);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) s(i, j) = i == j ? 1.0 : 0.0;
    }
  }
  if (p->progress) p->progress->start("Error Factors", m.NCELLS, 0);
  const int basis = error_basis(p);
  const eqnvector& eqs = p->formulas->equations;
  const nvector& set = p->eq_vars;
  // A worker writes only the slices of its own cells and uses its own evaluator and pass matrix,
  // so the sweep needs no lock.
  pdedat::run_pool(p, m.NCELLS, "measurethread", [&](int first, int last, int) {
    evaluator& ev = pdedat::worker_evaluator(p, solution, time);
    element& e = *ev.cur_elem;
    dmatrix& J = mrvnTLS::of_thread()->pass_matrix;
    for (int c = first; c <= last; ++c) {
      if ((c & 0xfff) == 0) pdedat::test_interrupt(p);
      if (!m.cell_in_use(c)) continue;
      m.cell_element(e, c);
      ev.volume_points(e, basis);
      const int r = m.CELLREG[c];
      dmatrixref F = T.slice(c);
      for (int a = 1; a <= set.length(); ++a) {
        const int j = set[a];
        // A skipped equation leaves its row as it was, which is the identity's row in a new or
        // reset slice.
        if (j < 1 || j > n || j > eqs.used || !defined_in(p, j, r) || p->variables[j]->mover) continue;
        const equationrec& eq = *eqs.items[j];
        for (int b = 1; b <= set.length(); ++b) {
          const int k = set[b];
          if (k < 1 || k > n) continue;
          scaled_squares space, in_time;
          if (tree* t = table_tree(eq.volume_jacobian, r, k)) {
            ev.element_matrix(J, t);
            // The sum is taken at once because the time term's matrix is built in the same J.
            space = squares(J);
          }
          // The row's variable decides this, not the column's: a steady equation takes no time
          // term even for a time-dependent k.
          if (p->variables[j]->time_deriv)
            if (tree* t = table_tree(eq.time_jacobian, r, k)) {
              ev.element_matrix(J, t);
              in_time = squares(J);
            }
          // Space squares of 9, time squares of 4 and a weight of 4 give the root of 9 + 16, which
          // is 5. With neither tree the entry becomes 0.
          F(j, k) = root_of(space, in_time, p->time_coeffs[3]);
        }
      }
    }
  });
  if (p->progress) p->progress->update(m.NCELLS);
  if (p->DEBUG_MEASURE) {
    FILE* out = thread_out();
    std::fprintf(out, "BUILD_MEASURE TIME=%d MS\n", static_cast<int>(clock_ms(start)));
    std::fflush(out);
  }
  pdedat::check_interrupt(p);
}

// Unlike build_measure, which sets only new slices to the identity, this overwrites those of all
// the mesh's cells. The tensor is resized only when it has too few slices or another n.
void reset_factors(pderec* p) {
  TRACE("measures::reset_factors");
  compmesh& m = problem_mesh(p);
  const int n = nodal_count(p);
  if (n < 1) return;
  dtensor& T = p->error_factors;
  if (T.slices < m.NCELLS || T.rows != n || T.m.cols != n) T.resize(m.NCELLS, n, n, m.NCELLS);
  for (int c = 1; c <= m.NCELLS; ++c) {
    dmatrixref s = T.slice(c);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) s(i, j) = i == j ? 1.0 : 0.0;
  }
}

void node_factors(pderec* p, dmatrix& out, int node) {
  node_factors(problem_mesh(p), p->error_factors, nodal_count(p), out, node);
}

void node_factors(const compmesh& m, dtensor& T, int n, dmatrix& out, int node) {
  // The matrix is cleared explicitly because the cells' factors are added onto it; a node without
  // usable cells therefore yields zeros. Two cells with identity factors give 2 on the diagonal.
  out.Resize(n, n, 0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) out(i, j) = 0;
  const lvector& cells = m.NODECELLS[node];
  for (int k = 1; k <= cells.length(); ++k) {
    const int c = cells[k];
    // A cell numbered past the tensor's end has no factors yet and adds nothing.
    if (c < 1 || c > T.slices) continue;
    dmatrixref s = T.slice(c);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) out(i, j) += s(i, j);
  }
}

}  // namespace measures
