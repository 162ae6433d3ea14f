// The modifier's two searches over a problem's trees.
#include "engine/expr/modifier.h"

#include "baselib/runtime/thrower.h"
#include "engine/expr/pass_problem.h"
#include "engine/expr/treedif.h"
#include "engine/expr/treemods.h"
#include "engine/record/treevector.h"

// Both searches look for an operator with treemods::find_op: one turns the leaf it finds into a
// table record, the other rejects a surface whose derivatives still mention a coordinate.
table* modifier::find_table_ref(tree* t) {
  tree* leaf = treemods::find_op(*this, t, tableval);
  return leaf ? passes::table_record(*this, leaf->ivalue) : nullptr;
}

void modifier::planarize(treevector& v, tree* s) {
  v.resize(3, 3);
  // Each direction differentiates its own copy, because s is needed again for the next k and for
  // the error below.
  for (int k = 1; k <= 3; ++k) v.set(k, treedif::differ(*this, trees::copy(s), k));
  for (int k = 1; k <= 3; ++k)
    for (treeops c : {xcoord, ycoord, zcoord})
      if (treemods::find_op(*this, v[k], c)) Thrower::tree_error(s, "Planar Surface Required");
}
