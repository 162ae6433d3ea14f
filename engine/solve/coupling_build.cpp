// The system matrix of one linearisation: the cell integrals on the worker pool, then
// the variable scales, the boundary and coupling rows, the symmetry test and scaling.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/containers/dvector2.h"
#include "baselib/containers/lvector.h"
#include "baselib/numerics/square_scale.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/eval_arrays.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fitting.h"
#include "engine/expr/formulas.h"
#include "engine/expr/mrvntls.h"
#include "engine/fem/cell_passes.h"
#include "engine/fem/cell_shares.h"
#include "engine/fem/operate.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/runpage.h"
#include "engine/record/tree.h"
#include "engine/solve/coupling.h"
#include "engine/solve/measures.h"

MatrixPacket::MatrixPacket(pderec* p, dvector2& u, double t, bool f)
    : problem(p), solution(&u), time(t), flag(f) {}

namespace {

using operate::defined;
using operate::tree_at;
using operate::zero_tree;

bool nodal(const pderec* p, int v) { return operate::nodal_variable(p, v); }

void advance(pderec* p, int count) {
  if (p->progress && count > 0) p->progress->increment(count);
}

// The matrices of one cell's mesh motion: one per derivative of the trial basis and their sum.
struct gradient_mats {
  dmatrix by[3];
  dmatrix sum;
};

// A worker's element matrices, kept on its thread from pass to pass so that a warm
// pass allocates nothing; every use sizes and clears what it reads.
struct matrix_scratch {
  dmatrix M, M0, face;
  dvector array, x, y;
  gradient_mats gradients;
  // The power of two of each variable's scale sums.
  lvector exponents;
};
thread_local matrix_scratch thread_scratch;

// A variable's sums of squares of its cells' space and time terms, both taken times
// 2^-2k: k is the power of two of the largest term when the squares would leave the
// range of doubles (an equation far from 1 in size), else 0 and the sums are plain.
struct scale_sums {
  double space = 0;
  double time = 0;
  int exponent = 0;
};

scale_sums square_sums(const dvector& terms, int nv, int v, int cells) {
  double largest = 0;
  for (int c = 1; c <= cells; ++c)
    largest = std::max({largest, terms[(c - 1) * 2 * nv + 2 * v - 1], terms[(c - 1) * 2 * nv + 2 * v]});
  scale_sums sums;
  sums.exponent = square_scale::exponent(largest);
  for (int c = 1; c <= cells; ++c) {
    const double a = std::ldexp(terms[(c - 1) * 2 * nv + 2 * v - 1], -sums.exponent);
    const double b = std::ldexp(terms[(c - 1) * 2 * nv + 2 * v], -sums.exponent);
    sums.space += a * a;
    sums.time += b * b;
  }
  return sums;
}
// The calling thread's sums of the global variables and constraints.
thread_local scalar_sums caller_sums;

// The mover of coordinate d when it is solved in this set and defined in the region, else 0.
int active_mover(pderec* p, int d, int r) {
  const int mover = d <= p->movers.length() ? p->movers[d] : 0;
  if (mover <= 0 || !nodal(p, mover) || !defined(p, mover, r)) return 0;
  for (int a = 1; a <= p->eq_vars.length(); ++a)
    if (p->eq_vars[a] == mover) return mover;
  return 0;
}

// The change of equation j's integral in the cell as the nodes move: for each moving
// coordinate, the sum over q of its integrands (`table`, per region) against the
// q-derivatives of the basis, times the factor, placed at (j's rows, the mover's rows).
void mesh_motion(pderec* p, evaluator& ev, const element& e, const treevector2& table, int j, int r,
                 gradient_mats& g, cmatrix& A, double factor, cellpass::share& into) {
  const int dim = std::min(std::max(p->dimension, 1), 3);
  for (int d = 1; d <= dim; ++d) {
    const int mover = active_mover(p, d, r);
    if (mover <= 0) continue;
    bool any = false;
    for (int q = 1; q <= dim; ++q) {
      tree* t = tree_at(table, r, 3 * (d - 1) + q);
      if (zero_tree(t)) continue;
      ev.element_gradient_matrices(g.by[0], q == 1, g.by[1], q == 2, g.by[2], q == 3, t);
      const dmatrix& Mq = g.by[q - 1];
      if (!any) {
        evalarrays::fit_matrix(g.sum, Mq.rows, Mq.cols);
        evalarrays::zero_fill(g.sum);
        any = true;
      }
      for (int row = 1; row <= Mq.rows; ++row)
        for (int col = 1; col <= Mq.cols; ++col) g.sum(row, col) += factor * Mq(row, col);
    }
    if (any) into.load(A, e.nodix, g.sum, p->rowmap[j], p->rowmap[mover]);
  }
}

// The change of a natural condition's flux over face s as the nodes move, by the share
// the face carries, placed at (j's rows, the mover's rows).
void face_motion(pderec* p, evaluator& ev, const element& e, const bcrec& bc, int slot, int s, int j, int r,
                 double share, gradient_mats& g, cmatrix& A, cellpass::share& into) {
  if (slot < 1 || slot > bc.mesh_gradients.length()) return;
  const int dim = std::min(std::max(p->dimension, 1), 3);
  for (int d = 1; d <= dim; ++d) {
    const int mover = active_mover(p, d, r);
    if (mover <= 0) continue;
    bool any = false;
    for (int q = 1; q <= dim; ++q) {
      tree* t = tree_at(bc.mesh_gradients[slot], 3 * (d - 1) + q);
      if (zero_tree(t)) continue;
      if (!any) {
        evalarrays::fit_matrix(g.sum, e.nodes, e.nodes);
        evalarrays::zero_fill(g.sum);
        any = true;
      }
      ev.add_surface_gradient_matrix(g.sum, t, s, q);
    }
    if (!any) continue;
    if (share != 1.0) g.sum.scale(share);
    into.load(A, e.nodix, g.sum, p->rowmap[j], p->rowmap[mover]);
  }
}

// Whether equation j takes no part of the mesh motion in its matrix. A mover's own
// equation gives the nodes' rate: as they move, its integrals over the cells change,
// the source's against the time term's, and the two nearly cancel where it holds. The
// time term's change goes in only with TMOVEJ; the source's alone would weigh against
// the step's mass matrix like the rate over a cell's width and, once a step is longer
// than the time the nodes take to cross a cell, keep the passes from converging.
bool motion_exempt(const variablerec& v, bool time_motion) { return v.mover > 0 && v.time_deriv && !time_motion; }

// Sums of `count` rows of n entries, all zero.
void size_sums(dvector2& sums, int count, int n) {
  sums.resize(count);
  for (int l = 1; l <= count; ++l) {
    sums[l].resize(n);
    sums[l].fill(0.0);
  }
}

void debug_at(const pderec* p, const char* format, uint32_t start) {
  if (!p->DEBUG_COUPLING) return;
  std::fprintf(thread_out(), format, static_cast<int>(clock_ms(start)));
}

// The least fit record above `after` whose VAL derivative the tree holds, 0 when none.
int next_val(const tree* t, int after) {
  if (!t) return 0;
  int best = t->op == valop && (t->dvar != 0 || t->dsel1 != 0) && t->ivalue > after ? t->ivalue : 0;
  trees::each_child(t, [&](const tree* c) {
    const int r = next_val(c, after);
    if (r > 0 && (best == 0 || r < best)) best = r;
  });
  return best;
}

// Whether the problem reads any field at a point by VAL: without one no Jacobian tree
// needs the search for VAL derivatives on every cell.
bool has_vals(const pderec* p) {
  const fitting& table = p->formulas->fit_table;
  for (int f = 1; f <= table.used; ++f)
    if (table.items[f]->kind == valop) return true;
  return false;
}

// The part of a field equation's Jacobian block J that comes through VAL of a field at
// a point: the test functions here against the trial functions of the cell holding the
// point, wherever that is, at (rows of j here, rows of k in that cell).
void val_blocks(pderec* p, evaluator& ev, const element& e, tree* J, int j, int k, SparseMx& into, dmatrix& M,
                cellpass::share& hand) {
  const compmesh& m = problem_mesh(p);
  for (int f = next_val(J, 0); f > 0; f = next_val(J, f)) {
    ev.val_apart = f;
    ev.element_matrix(M, J);
    ev.val_apart = -1;
    const int cell = p->formulas->fit_table.record(f)->val_cell;
    if (cell <= 0) continue;
    const lvector& rows = p->rowmap[j];
    const lvector& cols = p->rowmap[k];
    for (int a = 1; a <= M.rows && a <= e.nodes; ++a) {
      const int row = rows[e.nodix[a]];
      if (row <= 0) continue;
      for (int b = 1; b <= M.cols; ++b) {
        const int col = cols[m.NODIX(cell, b)];
        if (col > 0 && M(a, b) != 0) hand.add(into, row, col, M(a, b));
      }
    }
  }
}

}  // namespace

namespace coupling {

void partial_matrix(pderec* p, MatrixPacket& packet, int first, int last, int worker) {
  TRACE("coupling::partial_matrix");
  if (option_fault_rate != 0) random_fault(option_fault_rate);
  if (last < first) return;
  const uint32_t pass_start = clock_ms(0);
  compmesh& m = problem_mesh(p);
  const formulas& F = *p->formulas;
  mrvnTLS& engine = cellpass::bound_engine(p);
  evaluator& ev = engine.evaluators[0];
  element& e = engine.elements[0];
  for (int k = 0; k < 2; ++k) {
    engine.evaluators[k].values = packet.solution;
    engine.evaluators[k].time = packet.time;
  }
  const int nf = p->n_fieldvars, nv = p->n_vars, nc = p->n_constraints;
  const nvector& active = p->eq_vars;
  cmatrix& A = p->system_matrix;
  cmatrix& T = p->time_matrix;
  matrix_scratch& scratch = thread_scratch;
  scalar_sums& sums = *packet.sums;
  const int ns = nv - nf;
  cellpass::share hand(p, packet.rows, worker);
  // The slots of the scalar sums among the kept vector additions.
  auto add_row = [&](int l, int row, double v) { hand.add(sums.rows[l], l, row, v); };
  auto add_column = [&](int l, int row, double v) { hand.add(sums.columns[l], ns + l, row, v); };
  auto add_constraint = [&](int q, int row, double v) { hand.add(sums.constraints[q], 2 * ns + q, row, v); };
  dvector& terms = *packet.scale_terms;
  dmatrix& M = scratch.M;
  dmatrix& M0 = scratch.M0;
  dmatrix& face = scratch.face;
  dvector& array = scratch.array;
  dvector& x = scratch.x;
  dvector& y = scratch.y;
  gradient_mats& gradients = scratch.gradients;
  const bool mesh_jacobian = p->MOVING && p->MOVEJAC;
  const bool val_columns = with_val_columns && has_vals(p);
  const bool time_motion = p->timedep && p->TMOVEJ && p->time_coeffs[3] != 0;
  int passes = 0;
  for (int a = 1; a <= active.length(); ++a) passes = std::max(passes, operate::mesh_pass(p, active[a]));
  const int mask = p->progress_mask;
  tree* current = nullptr;
  int counter = 0;
  auto row_of = [&](int v, int node) { return p->rowmap[v][node]; };
  try {
    for (int c = first; c <= last; ++c) {
      if (c % 4096 == 0) {
        pdedat::test_interrupt(p);
        pdedat::elapsed_status(p, 0);
      }
      // This cell's terms of the space and time scales of each field variable.
      const int at = (c - 1) * 2 * nv;
      for (int v = 1; v <= 2 * nv; ++v) terms[at + v] = 0;
      if (!m.cell_in_use(c)) continue;
      if ((++counter & mask) == 0) advance(p, mask + 1);
      const uint16_t flags = m.CELLFLAGS[c];
      const int r = m.CELLREG[c];
      // Last the mesh as it is, which the global rows below use too.
      for (int pass = passes; pass >= 0; --pass) {
        operate::pass_element(p, e, c, pass);
        ev.volume_points(e, e.basis);
        if (flags & kBoundaryCell) ev.surface_points(e);
        for (int a = 1; a <= active.length(); ++a) {
          const int j = active[a];
          if (!nodal(p, j) || !defined(p, j, r) || p->variables[j]->point_eqs) continue;
          if (operate::mesh_pass(p, j) != pass) continue;
          const equationrec& E = *F.equations.items[j];
          const variablerec& vj = *p->variables[j];
          tree* wind = vj.upwinded ? tree_at(E.upwind_velocity, r) : nullptr;
          if (wind) {
            current = wind;
            ev.upwind_basis(tree_at(E.upwind_diffusion, r), wind, p->eq_signs[j]);
          } else {
            ev.upwinded = 0;
          }
          // The element's rows are asked for now: its integrals take long enough for
          // them to be at hand when it adds to them.
          A.prefetch_rows(e.nodix, p->rowmap[j]);
          if (vj.time_deriv) T.prefetch_rows(e.nodix, p->rowmap[j]);
          for (int b = 1; b <= active.length(); ++b) {
            const int k = active[b];
            if (!nodal(p, k) || !defined(p, k, r)) continue;
            // One Jacobian block into its matrix; the diagonal block's largest
            // eigenvalue adds to that equation's scale.
            auto load = [&](tree* J, auto& into, double& scale) {
              if (zero_tree(J)) return;
              current = J;
              // Terms through VAL go in apart, at the columns of the point's cell.
              const bool vals = val_columns && next_val(J, 0) > 0;
              if (vals) ev.val_apart = -1;
              ev.element_matrix(M, J);
              hand.load(into, e.nodix, M, p->rowmap[j], p->rowmap[k]);
              if (k == j) {
                // Kept as a root sum of squares, whose squares would leave the range of
                // doubles for an equation far from 1 in size.
                const double lambda = M.max_eigenvalue(0, 1.0, 0.001, x, y);
                scale = std::hypot(scale, lambda);
              }
              if (vals) val_blocks(p, ev, e, J, j, k, into, M, hand);
              ev.val_apart = 0;
            };
            load(tree_at(E.volume_jacobian, r, k), A, terms[at + 2 * j - 1]);
            if (vj.time_deriv) load(tree_at(E.time_jacobian, r, k), T, terms[at + 2 * j]);
          }
          // Equations assembled where the nodes stood do not move with them.
          const bool moves = mesh_jacobian && pass == 0 && !motion_exempt(vj, time_motion);
          if (moves) {
            current = nullptr;
            mesh_motion(p, ev, e, E.mesh_gradient, j, r, gradients, A, 1.0, hand);
            // The step matrix weighs the time matrix by w0: the time integral's change
            // with the node positions is no rate, so it goes in divided by it.
            if (time_motion && vj.time_deriv)
              mesh_motion(p, ev, e, E.time_mesh_gradient, j, r, gradients, T, 1 / p->time_coeffs[3], hand);
          }
          if (!(flags & (operate::natural_cell | operate::jump_cell))) continue;
          for (int s = 1; s <= m.dim + 1; ++s) {
            const int id = m.BDID(c, s);
            const int bci = operate::side_bcindex(p, id, j);
            if (bci <= 0 || F.bc_table.items[bci]->kind != naturalbc) continue;
            const bcrec& bc = *F.bc_table.items[bci];
            const int slot = bc.region_slot(r);
            // On a jump interface the flux takes its derivatives by the values across too.
            int across = 0;
            const double share = operate::natural_share(p, engine, c, s, j, across);
            for (int b = 1; b <= active.length(); ++b) {
              const int k = active[b];
              if (!defined(p, k, r)) continue;
              tree* J = slot >= 1 && slot <= bc.jacobians.length() ? tree_at(bc.jacobians[slot], k) : nullptr;
              if (zero_tree(J)) continue;
              current = J;
              if (across > 0 && nodal(p, k)) {
                face_jacobian(p, ev, J, s, e, &engine.elements[1], j, k, share, face, M0, hand);
                continue;
              }
              ev.surface_element_matrix(face, J, s);
              if (share != 1.0) face.scale(share);
              if (nodal(p, k)) {
                hand.load(A, e.nodix, face, p->rowmap[j], p->rowmap[k]);
                continue;
              }
              if (face.rows != e.nodes) {
                if (!packet.ndof_told.exchange(true)) frontend().infomsg(nullptr, "GLOBAL:NDOF Mismatch");
                continue;
              }
              for (int i = 1; i <= e.nodes; ++i)
                if (face(i, 1) != 0) add_column(k - nf, row_of(j, e.nodix[i]), face(i, 1));
            }
            if (moves) {
              current = nullptr;
              face_motion(p, ev, e, bc, slot, s, j, r, share, gradients, A, hand);
            }
          }
        }
      }
      ev.upwinded = 0;
      // Global variables: the derivatives of their equations by the nodal values here,
      // and of the nodal equations by them.
      for (int l = nf + 1; l <= nv; ++l) {
        if (p->rowmap[l][1] <= 0) continue;
        const constraintrec& R = *F.global_table.items[l - nf];
        for (int b = 1; b <= active.length(); ++b) {
          const int k = active[b];
          if (!nodal(p, k) || !defined(p, k, r)) continue;
          if (tree* D = tree_at(R.row_table, r, k); !zero_tree(D)) {
            current = D;
            ev.basis_array_value(array, D, &R.volume_regions);
            if (array.length() == e.nodes)
              for (int i = 1; i <= e.nodes; ++i)
                if (array[i] != 0) add_row(l - nf, row_of(k, e.nodix[i]), array[i]);
          }
          if (p->variables[k]->point_eqs) continue;
          if (tree* D = tree_at(F.equations.items[k]->volume_jacobian, r, l); !zero_tree(D)) {
            current = D;
            ev.element_vector(M, D);
            if (M.rows == e.nodes)
              for (int i = 1; i <= e.nodes; ++i)
                if (M(i, 1) != 0) add_column(l - nf, row_of(k, e.nodix[i]), M(i, 1));
          }
        }
      }
      if (nc > 0 && (flags & operate::constraint_cell)) {
        for (int q = 1; q <= nc; ++q) {
          const constraintrec& R = *F.constraint_table.items[q];
          for (int b = 1; b <= active.length(); ++b) {
            const int k = active[b];
            if (!nodal(p, k) || !defined(p, k, r)) continue;
            tree* D = tree_at(R.row_table, r, k);
            if (zero_tree(D)) continue;
            current = D;
            ev.basis_array_value(array, D, &R.volume_regions);
            if (array.length() != e.nodes) continue;
            for (int i = 1; i <= e.nodes; ++i)
              if (array[i] != 0) add_constraint(q, row_of(k, e.nodix[i]), array[i]);
          }
        }
      }
    }
  } catch (const rt_exception& failure) {
    if (!cellpass::is_request(failure)) cellpass::record_failure(p, ev, current, "BUILD_MATRIX: EXCEPTION EVALUATING");
    throw;
  }
  advance(p, (last - first + 1) & mask);
  if (p->DEBUG_COUPLING) std::fprintf(thread_out(), "PARTIAL PASS TIME=%d\n", static_cast<int>(clock_ms(pass_start)));
}

void build_matrix(pderec* p, dvector2& solution, double time, bool flag) {
  TRACE("coupling::build_matrix");
  p->tstate.step_built = false;  // a time step's matrix is made from this one
  const uint32_t start = clock_ms(0);
  compmesh& m = problem_mesh(p);
  cmatrix& A = p->system_matrix;
  A.problem = p;
  A.clear();
  if (p->timedep) {
    p->time_matrix.problem = p;
    p->time_matrix.copy_pattern(A);
  }
  const int n = A.nrows;
  p->row_scale.resize(n);
  p->column_scale.resize(n);
  const int nf = p->n_fieldvars, nv = p->n_vars, nc = p->n_constraints;
  p->scalar_norms.resize(nv - nf + nc);
  p->scalar_norms.fill(0.0);
  if (p->progress) p->progress->start("Build Matrix", m.NCELLS, 0);
  pdedat::elapsed_status(p, 0);
  measures::get_range(p, solution);
  operate::set_method(p);
  operate::equation_signs(p);
  p->var_weights.resize(nv);
  p->var_scales.resize(nv);
  p->time_scales.resize(nv);
  for (int v = 1; v <= nv; ++v) {
    const double s = v <= p->eq_signs.length() ? p->eq_signs[v] : 0;
    p->var_weights[v] = nodal(p, v) ? (s != 0 ? s : 1.0) : -1.0;
    p->var_scales[v] = 0;
    p->time_scales[v] = 0;
  }
  p->error_tree = p->error_context = nullptr;
  p->progress_mask = cellpass::progress_mask(m.NCELLS);
  const cellpass::pass_start pass = cellpass::begin_pass(p, nullptr, m.NCELLS);
  const int ns = nv - nf;
  scalar_sums& sums = caller_sums;
  size_sums(sums.rows, ns, n);
  size_sums(sums.columns, ns, n);
  size_sums(sums.constraints, nc, n);
  dvector& terms = *p->vecpool.get_work(2 * nv * m.NCELLS, 2 * nv * m.NCELLS);
  {
    MatrixPacket packet(p, solution, time, flag);
    packet.rows = pass.rows;
    packet.sums = &sums;
    packet.scale_terms = &terms;
    try {
      cellpass::run(p, m.NCELLS, "matrixthread",
                    [&](int first, int last, int worker) { partial_matrix(p, packet, first, last, worker); });
    } catch (const rt_exception& e) {
      p->vecpool.put_work(&terms);
      cellpass::rethrow(p, e);
    }
    pdedat::check_interrupt(p);
  }
  // What the workers kept, in their order: every sum in cell order.
  cellpass::replay_matrices(p, pass.workers);
  cellpass::replay_sums(p, pass.workers, [&](int slot) -> dvector& {
    if (slot <= ns) return sums.rows[slot];
    return slot <= 2 * ns ? sums.columns[slot - ns] : sums.constraints[slot - 2 * ns];
  });
  // The global rows and columns go in after every worker's cells, in one order.
  if (ns > 0 || nc > 0) debug_at(p, "GOT SPAM MUTEX AT %d\n", start);
  for (int l = 1; l <= ns; ++l) {
    const int rr = p->rowmap[nf + l][1];
    if (rr <= 0) continue;
    for (int k = 1; k <= n; ++k) {
      if (sums.rows[l][k] != 0) A.add_element(rr, k, sums.rows[l][k], 0);
      if (sums.columns[l][k] != 0) A.add_element(k, rr, sums.columns[l][k], 0);
    }
  }
  if (ns > 0 || nc > 0) debug_at(p, "FINISHED SCALARS AT %d\n", start);
  for (int q = 1; q <= nc; ++q) {
    const int rr = p->rowmap[nv + 1][q];
    for (int k = 1; k <= n; ++k) {
      const double v = sums.constraints[q][k];
      if (v == 0) continue;
      A.add_element(rr, k, v, 0);
      A.add_element(k, rr, v, 0);
    }
  }
  if (ns > 0 || nc > 0) debug_at(p, "FINISHED CONSTRAINTS AT %d\n", start);
  lvector& exponents = thread_scratch.exponents;
  if (exponents.length() != nv) exponents.resize(nv);
  for (int v = 1; v <= nv; ++v) {
    const scale_sums sums = square_sums(terms, nv, v, m.NCELLS);
    exponents[v] = sums.exponent;
    p->var_scales[v] += sums.space;
    p->time_scales[v] += sums.time;
  }
  p->vecpool.put_work(&terms);
  debug_at(p, "FINISHED PARTIALS AT %d\n", start);
  // A global variable's magnitudes do not depend on how the cells were shared out.
  for (int v = nf + 1; v <= nv; ++v) p->var_scales[v] = p->time_scales[v] = 1.0;
  for (int l = 1; l <= nv - nf; ++l) {
    const int r = p->rowmap[nf + l][1];
    if (r > 0 && A.row[r].len > 0) p->scalar_norms[l] = std::sqrt(A.row_norm2(r, 0) / A.row[r].len);
  }
  for (int q = 1; q <= nc; ++q) {
    const int r = p->rowmap[nv + 1][q];
    A.add_element(r, r, 0.0, 0);
    if (A.row[r].len > 0) p->scalar_norms[nv - nf + q] = std::sqrt(A.row_norm2(r, 0) / A.row[r].len);
  }
  int cells = 0;
  for (int c = 1; c <= m.NCELLS; ++c) cells += m.cell_in_use(c) ? 1 : 0;
  cells = std::max(cells, 1);
  for (int v = 1; v <= nf; ++v) {
    const double w = p->var_weights[v];
    double& S = p->var_scales[v];
    double& Tm = p->time_scales[v];
    const int k = exponents[v];
    if (p->dt > 0) {
      S = std::ldexp(std::sqrt((Tm / p->dt + S) / cells), k) * w;
      Tm = std::ldexp(std::sqrt(Tm / cells), k) * w;
      if (Tm == 0) Tm = w;
    } else {
      S = std::ldexp(std::sqrt(S / cells), k) * w;
    }
    if (S == 0) S = w;
  }
  debug_at(p, "START POINT EQUATIONS AT %d\n", start);
  for (int a = 1; a <= p->eq_vars.length(); ++a) {
    const int v = p->eq_vars[a];
    if (nodal(p, v) && p->variables[v]->point_eqs) point_matrix(p, v);
  }
  debug_at(p, "START SCALAR_SCALARS AT %d\n", start);
  if (nv > nf) scalar_scalar(p, solution, time);
  debug_at(p, "START BCS AT %d\n", start);
  if (p->periodic_nodes.length() > 0) pbc_matrix(p);
  bool loads = false, values = false;
  for (int v = 1; v <= p->load_nodes.length(); ++v) loads = loads || p->load_nodes[v].length() > 0;
  for (int v = 1; v <= p->value_nodes.length(); ++v) values = values || p->value_nodes[v].length() > 0;
  if (loads) lbc_matrix(p, solution, time);
  if (p->jump_cells.length() > 0) jbc_matrix(p, solution, time);
  if (values) vbc_matrix(p);
  debug_at(p, "START SIMPLEX AT %d\n", start);
  bool linear = false;
  for (int v = 1; v <= nf; ++v) linear = linear || p->variables[v]->simplex;
  if (linear) simplex_matrix(p);
  FILE* out = thread_out();
  const bool show = p->DEBUG_COUPLING || p->PRINT_MATRIX;
  if (show) {
    A.print(out, "MODIFIED SPACE JACOBIAN");
    if (p->timedep) p->time_matrix.print(out, "MODIFIED TIME JACOBIAN");
  }
  debug_at(p, "START SQUEEZE AT %d\n", start);
  if (p->squeeze) {
    A.drop_zeros();
    if (p->timedep) p->time_matrix.drop_zeros();
  }
  debug_at(p, "START SYMMETRY CHECK AT %d\n", start);
  if (!p->timedep) symmetry_check(p, A);
  debug_at(p, "START SCALE AT %d\n", start);
  scale_factors(p);
  scale_matrix(p);
  if (show) {
    for (int v = 1; v <= p->rowmap.length(); ++v) p->rowmap[v].print(out, "REORDER MAP", 10, 10);
    A.print(out, "SPACE JACOBIAN");
    if (p->timedep) p->time_matrix.print(out, "TIME JACOBIAN");
    p->row_scale.print(out, "LSCALE", 10, 10);
    p->column_scale.print(out, "RSCALE", 10, 10);
  }
  pdedat::elapsed_status(p, 0);
  if (p->DEBUG_COUPLING) std::fprintf(out, "BUILD_MATRIX TIME=%d MS\n", static_cast<int>(clock_ms(start)));
  measures::build_measure(p, solution, time);
}

}  // namespace coupling
