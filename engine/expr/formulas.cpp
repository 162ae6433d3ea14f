// The formulas record: made with its problem record and emptied with it.
#include "engine/expr/formulas.h"

#include <memory>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/modifier.h"
#include "engine/record/tree.h"

formulas::formulas(pderec* p) { construct(p); }

void formulas::construct(pderec* p) {
  TRACE("formulas::construct");
  problem = p;
  if (tree_modifier) return;
  auto made = std::make_unique<modifier>(p, 0, 0);
  account_bytes(static_cast<int64_t>(sizeof(modifier)));
  tree_modifier = made.release();
  // The problem record stores this record only once it is made.
  tree_modifier->formulas = this;
  tree_modifier->params = &param_table;
}

void formulas::destruct() {
  TRACE("formulas::destruct");
  if (tree_modifier) {
    delete tree_modifier;
    account_bytes(-static_cast<int64_t>(sizeof(modifier)));
    tree_modifier = nullptr;
  }
  spacing_trees.release(true);
  loop_stack.destruct();
  fit_table.release();
  trees::destruct(initial_lambda);
  constrn::release(global_table);
  constrn::release(constraint_table);
  bc_table.release();
  initial_trees.release(true);
  initial_values.release(true);
  equations.destruct();
  initial_equations.destruct();
  param_table.destruct();
}
