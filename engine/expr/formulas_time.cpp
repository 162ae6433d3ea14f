// Time terms of the field equations, their moving-mesh form and the pieces of
// the upwind weighting: flow velocity, diffusion and the first-order residual.
#include <algorithm>
#include <cstdio>

#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/formulas.h"
#include "engine/expr/formulas_support.h"
#include "engine/expr/modifier.h"
#include "engine/expr/pass_support.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treedif.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"

using namespace analysis;

namespace {

bool is_zero(const tree* t) { return !t || t->op == realzero; }

// Files the terms of an order part by the direction of their derivative and keeps,
// per direction k, the coefficient of the variable's derivative (k, s2): a direction
// without it gives 0.
tree* directional_coefficients(modifier& m, tree* part, int var, bool second) {
  tree* x = new tree(kkkxyz, 0);
  treeclas::classify_rhs(m, part);
  treeclas::classify_order(m, part);
  treemods::segregate_coord(m, treemods::pullup(m, part), x, var, false);
  x = treesimp::simplify(m, treedif::differ_tree(m, x));
  for (int k = 1; k <= 3; ++k) {
    tree*& slot = passes::child_slot(x, k);
    if (!slot || !trees::select_varterm(slot, var, k, second ? k : 0)) {
      trees::destruct(slot);
      slot = zero();
    }
  }
  return treesimp::simplify(m, x);
}

// J, a derivative by a variable v, with the trial basis's first derivative along q
// turned into v's derivative along d and every other trial basis into zero: what a
// node moving along d does to the gradients of v that weigh in along q.
tree* trial_as_gradient(pderec* p, tree* t, int q, int v, int d) {
  if (!t) return t;
  if (t->op == febasis) {
    tree* r = zero();
    if (t->dsel1 == q && t->dsel2 == 0) {
      trees::destruct(r);
      r = variable_leaf(p, varble, v);
      r->dsel1 = static_cast<uint8_t>(d);
    }
    r->loc = t->loc;
    trees::destruct(t);
    return r;
  }
  for (int k = 1; k <= t->arity && k <= 3; ++k)
    passes::child_slot(t, k) = trial_as_gradient(p, passes::child_slot(t, k), q, v, d);
  return t;
}

// Each term of the sum t (through sums, differences, negations and passive marks)
// replaced by what term gives for it.
template <class Term>
tree* map_terms(tree* t, const Term& term) {
  if (!t) return t;
  switch (t->op) {
    case addop:
    case subop:
    case negateop:
    case passive:
      for (int k = 1; k <= t->arity && k <= 2; ++k) passes::child_slot(t, k) = map_terms(passes::child_slot(t, k), term);
      return t;
    default:
      return term(t);
  }
}

// A term dropped from a sum.
tree* dropped(tree* t) {
  trees::destruct(t);
  return zero();
}

// The integrals of G weighted by the q-derivative of the test basis, weighted by its
// d-derivative instead; every other term is dropped.
tree* retest(tree* t, int q, int d) {
  return map_terms(t, [q, d](tree* term) {
    if (term->op != integral || term->dsel1 != q || term->dsel2 != 0) return dropped(term);
    term->dsel1 = static_cast<uint8_t>(d);
    return term;
  });
}

// Every integral of the sum t with its integrand times a copy of the factor.
tree* weigh_integrands(tree* t, const tree* factor) {
  return map_terms(t, [factor](tree* term) {
    if (term->op != integral && term->op != bintegral) return compose(mulop, term, trees::copy(factor));
    term->child1 = compose(mulop, term->child1, trees::copy(factor));
    return term;
  });
}

// The face integral G with its integrand weighted by the change of its measure as a node
// moves along d, per unit q-derivative of the node's basis: the surface divergence
// factor delta(q, d) - n_d n_q for dS, delta(q, d) n_i - delta(q, i) n_d for n_i dS.
tree* face_measure(tree* t, int d, int q, int dim) {
  auto normal = [](int k) { return new tree(static_cast<treeops>(unormx + k - 1), 0); };
  return map_terms(t, [&](tree* term) {
    if (term->op != bintegral || dim < 2) return dropped(term);
    tree* f;
    const int i = term->dsel1;
    if (i == 0) {
      f = compose(subop, compose(q == d ? 1.0 : 0.0), compose(mulop, normal(d), normal(q)));
    } else {
      f = compose(subop, q == d ? normal(i) : compose(0.0), q == i ? normal(d) : compose(0.0));
      term->dsel1 = 0;
    }
    term->child1 = compose(mulop, term->child1, f);
    return term;
  });
}

}  // namespace

void formulas::build_timedep(equationrec& e, tree* T, int i, int c, treevector& pass_on) {
  TRACE("formulas::build_timedep");
  pderec* p = problem;
  const int level = formulas_level();
  modifier m(p, c, p->stage);
  const bool moving = p->MOVING && !p->lagrangian && e.lagrangian.length() >= c && e.lagrangian[c];
  size_list(e.time_galerkin, p->n_regions);
  treeclas::classify_rhs(m, T);
  treeclas::classify_order(m, T);
  T = treesimp::simplify(m, treedif::differ_tree(m, treemods::pullup(m, T)));
  tree* G = trees::wrap(T, integral);
  size_table(e.time_jacobian, p->n_regions);
  e.time_jacobian[c].resize(p->n_vars, 0);
  G = treesimp::simplify(m, treedif::differ_tree(m, G));
  if (level >= 1) dbeqn(i, c, 0, G, "TIME GALERKIN");

  for (int j = 1; j <= p->n_fieldvars; ++j) {
    if (!common_eqset(i, j)) continue;
    tree* C = treesimp::simplify(m, treedif::differ(m, trees::copy(G), -j));
    tree* D = trees::copy(C);
    // C keeps the terms of the basis's time derivative (the mass matrix), D those of
    // the basis itself, which only a moving mesh passes on to the spatial Jacobian.
    if (!trees::vardot_keep_dtbasis(C)) {
      trees::destruct(C);
      C = zero();
    }
    if (trees::vardot_keep_basis(D)) {
      D = treesimp::simplify(m, D);
    } else {
      trees::destruct(D);
    }
    if (moving) {
      if (level >= 1 && D)
        trees::print_tree(D, thread_out(), format_text("PASS ON TO SPATIAL JACOBIAN[%d][%d]", i, j).c_str());
      if (D) store(pass_on, j, D);
      if (c <= e.lagrangian_time_jacobian.length() && j <= e.lagrangian_time_jacobian[c].length() &&
          e.lagrangian_time_jacobian[c][j])
        C = treesimp::simplify(m, compose(subop, C, trees::copy(e.lagrangian_time_jacobian[c][j])));
    } else {
      trees::destruct(D);
    }
    C = treesimp::simplify(m, C);
    if (level >= 1) dbeqn(i, c, j, C, "TIME JACOBIAN");
    if (treeclas::classify_rhs(m, C) == Varex) set_nonlin(i, C, "BUILD_TIMEDEP");
    treeclas::classify_value(m, C);
    cse(p, C);
    e.time_jacobian[c].set(j, C);
    if (level >= 2) dbeqn(i, c, j, C, "CSE TIME JACOBIAN");
  }
  trees::vardot_keep_dtbasis(G);
  G = treesimp::simplify(m, G);
  if (p->MOVING) build_mesh_gradient(e, G, i, c, true);
  treeclas::classify_value(m, G);
  cse(p, G);
  store(e.time_galerkin, c, G);
  if (level >= 2) dbeqn(i, c, 0, G, "CSE TIME GALERKIN");
}

tree* formulas::convert_dt(const tree* node) {
  pderec* p = problem;
  tree* velocity = new tree(vector, 0);
  velocity->arity = static_cast<uint8_t>(std::min(std::max(p->dimension, 1), 3));
  for (int k = 1; k <= velocity->arity; ++k) {
    const int mover = k <= p->movers.length() ? p->movers[k] : 0;
    passes::child_slot(velocity, k) = mover > 0 ? variable_leaf(p, vardot, mover) : zero();
  }
  tree* gradient = compose(grad, trees::copy(node->child1));
  gradient->loc = node->loc;
  tree* v = compose(vdot, velocity, gradient);
  v->loc = node->loc;
  return v;
}

tree* formulas::find_time_derivatives(tree* t) {
  if (!t) return t;
  if (t->op == deriv && t->dsel1 == 4) {
    tree* r = convert_dt(t);
    trees::destruct(t);
    return r;
  }
  for (int k = 1; k <= t->arity && k <= 3; ++k)
    passes::child_slot(t, k) = find_time_derivatives(passes::child_slot(t, k));
  return t;
}

void formulas::lagrangianize(equationrec& e, const tree* T, int i, int c) {
  TRACE("formulas::lagrangianize");
  pderec* p = problem;
  const int level = formulas_level();
  modifier m(p, c, p->stage);
  p->SYMMETRIC = 0;
  tree* M = find_time_derivatives(trees::copy(T));
  M = treemods::expand_vecops(m, M);
  treeclas::classify_rhs(m, M);
  M = treesimp::simplify(m, M);
  tree* L = treemods::floatdt(m, trees::copy(M), i, M);
  trees::destruct(M);
  L = treedif::differ_tree(m, treesimp::simplify(m, trees::wrap(L, integral)));
  size_list(e.lagrangian, p->n_regions);
  store(e.lagrangian, c, L);
  size_table(e.lagrangian_jacobian, p->n_regions);
  size_table(e.lagrangian_time_jacobian, p->n_regions);
  e.lagrangian_jacobian[c].resize(p->n_vars, 0);
  e.lagrangian_time_jacobian[c].resize(p->n_vars, 0);
  for (int j = 1; j <= p->n_vars; ++j) {
    const bool mover = j <= p->variables.used && p->variables[j]->mover != 0;
    tree* X = trees::copy(L);
    if (mover) trees::strip_time_deriv(X);
    tree* J = treesimp::simplify(m, treedif::differ(m, X, -j));
    if (level >= 1) dbeqn(i, c, j, J, mover ? "LAGRANGE TIME JACOBIAN" : "LAGRANGE SPATIAL JACOBIAN");
    if (mover) {
      // The time Jacobian stands for the whole derivative by the mover's rate; where the
      // term holds the mover's own value too (a capacity of the place) the rest of the
      // derivative goes to the spatial Jacobian, so that the step's matrix is exact.
      tree* D = treedif::differ(m, trees::copy(L), -j);
      tree* rate = new tree(dotwate, 0);
      D = compose(subop, D, weigh_integrands(trees::copy(J), rate));
      trees::destruct(rate);
      D = treesimp::simplify(m, D);
      if (D->op == realzero) {
        trees::destruct(D);
      } else {
        if (level >= 1) dbeqn(i, c, j, D, "LAGRANGE SPATIAL JACOBIAN");
        e.lagrangian_jacobian[c].set(j, D);
      }
    }
    (mover ? e.lagrangian_time_jacobian : e.lagrangian_jacobian)[c].set(j, J);
  }
}

// Moving node k along d by e changes the integral of g over a cell by e times the
// integral of g dN_k/dd, and every gradient in g by -e (its d-derivative) times the
// gradient of N_k, the test basis's gradient included. Over a boundary face the measure
// changes by the surface divergence of the motion, dN_k/dd - n_d (n . grad N_k), and a
// face integral weighted by the normal's component i (n_i dS) by dN_k/dd n_i - dN_k/di n_d.
// Slot 3 (d - 1) + q gathers the factors of dN_k/dq; the variables' own values and the
// coordinates (mover variables here) are the Jacobian's part.
void formulas::mesh_gradient(treevector& out, const tree* G, int c, bool face) {
  pderec* p = problem;
  modifier m(p, c, p->stage);
  const int dim = std::min(std::max(p->dimension, 1), 3);
  out.resize(9, 0);
  for (int d = 1; d <= dim; ++d) {
    if (d > p->movers.length() || p->movers[d] <= 0) continue;
    for (int q = 1; q <= dim; ++q) {
      tree* T = face ? face_measure(trees::copy(G), d, q, dim) : q == d ? trees::copy(G) : zero();
      for (int v = 1; v <= p->n_fieldvars; ++v) {
        tree* J = treesimp::simplify(m, treedif::differ(m, trees::copy(G), -v));
        J = trial_as_gradient(p, J, q, v, d);
        T = compose(subop, T, J);
      }
      // Face integrals carry no test-basis gradient.
      if (!face) T = compose(subop, T, retest(trees::copy(G), q, d));
      T = treesimp::simplify(m, T);
      treeclas::classify_value(m, T);
      out.set(3 * (d - 1) + q, T);
    }
  }
}

void formulas::build_mesh_gradient(equationrec& e, const tree* G, int i, int c, bool time) {
  TRACE("formulas::build_mesh_gradient");
  treevector2& table = time ? e.time_mesh_gradient : e.mesh_gradient;
  size_table(table, problem->n_regions);
  mesh_gradient(table[c], G, c, false);
  if (formulas_level() < 1) return;
  for (int k = 1; k <= table[c].length(); ++k)
    if (table[c][k]) dbeqn(i, c, k, table[c][k], time ? "TIME MESH GRADIENT" : "MESH GRADIENT");
}

void formulas::build_upwind(equationrec& e, tree* P0, tree* P1, tree* P2, int i, int c) {
  TRACE("formulas::build_upwind");
  pderec* p = problem;
  modifier m(p, c, p->stage);
  variablerec* var = i <= p->variables.used ? p->variables[i] : nullptr;
  if (var) var->upwinded = 0;
  const int nreg = p->n_regions;
  auto size_lists = [&] {
    for (treevector* list : {&e.upwind_residual, &e.upwind_diffusion, &e.upwind_velocity, &e.upwind_list4})
      size_list(*list, nreg);
  };
  if (P1) {
    tree* R = P0 ? compose(addop, P0, trees::copy(P1)) : trees::copy(P1);
    P0 = nullptr;
    tree* X = directional_coefficients(m, P1, i, false);
    if (is_zero(X->child1) && is_zero(X->child2) && is_zero(X->child3)) {
      trees::destruct(R);
      trees::destruct(X);
    } else {
      // The coefficients of the first derivatives: the flow velocity.
      const int d = std::min(std::max(p->dimension, 1), 3);
      for (int k = d + 1; k <= 3; ++k) trees::destruct(passes::child_slot(X, k));
      X->set_op(vector);
      X->arity = static_cast<uint8_t>(d);
      size_lists();
      R = treesimp::simplify(m, treedif::differ_tree(m, R));
      treeclas::classify_value(m, X);
      cse(p, X);
      store(e.upwind_velocity, c, X);
      size_table(e.upwind_jacobian, nreg);
      e.upwind_jacobian[c].resize(p->n_vars, 0);
      for (int j = 1; j <= p->n_vars; ++j) {
        tree* J = treesimp::simplify(m, treedif::differ(m, trees::copy(R), -j));
        treeclas::classify_value(m, J);
        cse(p, J);
        e.upwind_jacobian[c].set(j, J);
      }
      treeclas::classify_value(m, R);
      cse(p, R);
      store(e.upwind_residual, c, R);
      if (var) var->upwinded = 1;
    }
  }
  trees::destruct(P0);
  if (P2) {
    tree* Y = trees::sum_children(directional_coefficients(m, P2, i, true));
    Y = treesimp::simplify(m, Y);
    size_lists();
    treeclas::classify_value(m, Y);
    cse(p, Y);
    store(e.upwind_diffusion, c, Y);
  }
}
