// Basis arrays of trees whose volume integrals count only in a set of compartments, and
// of boundary integrals over the sides that their fit records select.
#include <cstdlib>

#include "baselib/containers/bitvector.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/element.h"
#include "engine/expr/eval_arrays.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fitting.h"
#include "engine/expr/formulas.h"
#include "engine/expr/locator.h"
#include "engine/mesh/compmesh.h"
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
  compmesh& m = problem_mesh(problem);
  const int c = cur_elem->cell;
  if (c < 1 || c > m.NCELLS || !f.regions.test(m.CELLREG[c])) return;
  locator* here = cur_loc;
  const uint8_t at = ipoint;
  const int mark = scratch_vecs.length();
  dvector& a = take_vector();
  auto add = [&](double w) {
    if (a.length() == 1) {
      for (int j = 1; j <= n; ++j) out[j] += w * a[1];
    } else if (a.length() == n) {
      for (int j = 1; j <= n; ++j) out[j] += w * a[j];
    } else {
      Thrower::internal_error("MATRIX MISMATCH");
    }
  };
  if (m.dim == 1) {
    // A line integral of a 1-D problem is taken over the cells, as its value is.
    for (int k = 1; k <= nvol; ++k) {
      cur_loc = &vol_locs[k];
      ipoint = static_cast<uint8_t>(k);
      eval_basis_array(a, t->child1);
      add(cur_loc->weight);
    }
  } else {
    // The sides the integral's value runs over, halved where the cell beyond is
    // selected too, so that the rows are the derivatives of that value.
    const bitvector& ids = f.kind == surfint ? f.faces : f.edges;
    bool ready = false;
    for (int s = 1; s <= m.dim + 1; ++s) {
      const int id = m.BDID(c, s);
      if (id <= 0 || !ids.test(id)) continue;
      if (!ready) {
        surface_points(*cur_elem);
        ready = true;
      }
      const int link = m.NABOR(c, s);
      const int nb = f.kind == surfint ? std::abs(link) : link;
      const double share = nb > 0 && m.cell_in_use(nb) && f.regions.test(m.CELLREG[nb]) ? 0.5 : 1.0;
      for (int k = 1; k <= nsurf; ++k) {
        cur_loc = &face_locs[s][k];
        ipoint = static_cast<uint8_t>(k);
        eval_basis_array(a, t->child1);
        add(share * face_weight(*cur_loc, t->dsel1));
      }
    }
  }
  scratch_vecs.len = mark;
  cur_loc = here;
  ipoint = at;
}
