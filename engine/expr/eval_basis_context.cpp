// Basis arrays of trees whose volume integrals count only in a set of compartments.
#include "baselib/containers/bitvector.h"
#include "engine/expr/evaluator.h"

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
