// Basis arrays of trees whose volume integrals count only in a set of compartments, and
// of boundary integrals over the sides that their fit records select.
#include "baselib/containers/bitvector.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/element.h"
#include "engine/expr/eval_arrays.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fit_services.h"
#include "engine/expr/fitting.h"
#include "engine/expr/formulas.h"
#include "engine/expr/locator.h"
#include "engine/record/tree.h"

void evaluator::basis_array_value(dvector& out, tree* t, const bitvector* context) {
  // The set holds for this evaluation only, also when it fails.
  struct restore {
    evaluator& ev;
    const bitvector* saved;
    ~restore() { ev.integ_ctx = saved; }
  } keep{*this, integ_ctx};
  integ_ctx = context;
  eval_basis_array(out, t);
}

void evaluator::basis_boundary_integral(dvector& out, tree* t) {
  const int n = cur_elem->nodes;
  evalarrays::set_zeros(out, n);
  if (!problem || !formulas || t->ivalue < 1 || t->ivalue > formulas->fit_table.used) illegal_op(t);
  const fitrec& f = *formulas->fit_table.record(t->ivalue);
  double share[5];
  const int dim = installed_fits().cell_sides(problem, f, cur_elem->cell, share);
  if (dim == 0) return;
  locator* here = cur_loc;
  const uint8_t at = ipoint;
  const int mark = scratch_vecs.length();
  dvector& a = take_vector();
  auto add = [&](double w) { evalarrays::add_weighted(out, n, w, a); };
  if (dim == 1) {
    // A line integral of a 1-D problem is taken over the cells, as its value is.
    for (int k = 1; k <= nvol; ++k) {
      cur_loc = &vol_locs[k];
      ipoint = static_cast<uint8_t>(k);
      eval_basis_array(a, t->child1);
      add(cur_loc->weight);
    }
  } else {
    // The sides the integral's value runs over, each with its share.
    bool ready = false;
    for (int s = 1; s <= dim + 1; ++s) {
      if (share[s] == 0) continue;
      if (!ready) {
        surface_points(*cur_elem);
        ready = true;
      }
      for (int k = 1; k <= nsurf; ++k) {
        cur_loc = &face_locs[s][k];
        ipoint = static_cast<uint8_t>(k);
        eval_basis_array(a, t->child1);
        add(share[s] * face_weight(*cur_loc, t->dsel1));
      }
    }
  }
  scratch_vecs.len = mark;
  cur_loc = here;
  ipoint = at;
}
