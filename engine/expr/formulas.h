// The analysed problem that the problem record owns: parameters, equations, initial
// values, boundary conditions, constraints, global equations, loops and its modifier.
#pragma once
#include "engine/expr/forloops.h"
#include "engine/expr/treevector.h"
#include "engine/record/bcvector.h"
#include "engine/record/constraints.h"
#include "engine/record/equations.h"
#include "engine/record/paramtable.h"

class modifier;
class pderec;
class tree;

class formulas {
 public:
  // Every member empty, the problem stored and the owned modifier made (construct).
  explicit formulas(pderec* problem);
  ~formulas() { destruct(); }
  formulas(const formulas&) = delete;
  formulas& operator=(const formulas&) = delete;

  void construct(pderec* problem);
  // Deletes the modifier, then empties the members in reverse order with their trees.
  void destruct();

  pderec* problem = nullptr;
  paramtable param_table;
  eqnvector initial_equations;
  eqnvector equations;
  treevector initial_values;
  // Set and kept by the reader; not freed here.
  tree* initial_lambda = nullptr;
  treevector2 initial_trees;
  bcvector bc_table;
  constraintvector constraint_table;
  constraintvector global_table;
  forloops loop_stack;
  treevector spacing_trees;
  modifier* tree_modifier = nullptr;
};
