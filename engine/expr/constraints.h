// Constraints and the equations of global variables: one record each, owning its trees.
#pragma once
#include "baselib/containers/bitvector.h"
#include "baselib/runtime/bstring.h"
#include "engine/record/record_table.h"
#include "engine/record/treevector.h"

class pderec;
class tree;

class constraintrec : counted<constraintrec> {
 public:
  constraintrec() = default;
  ~constraintrec();

  // The fitting of integrals reads the domain, formulas and stage through it.
  pderec* problem = nullptr;
  bstring text1;
  bstring text2;
  tree* formula = nullptr;
  // Derived by the analysis (the time tree of a global equation).
  tree* second = nullptr;
  // One tree per unknown of the constraint's row.
  treevector row_trees;
  // Per region, per variable: the Jacobians of the row.
  treevector2 row_table;
  // Regions of its volume integrals and of its surface and line integrals,
  // and the faces and edges those name.
  bitvector volume_regions;
  bitvector surface_regions;
  bitvector faces;
  bitvector edges;
};

class constraintvector : public record_table<constraintrec, 8> {};

namespace constrn {

int new_constraint(constraintvector& table);
// The table takes the tree; a formula it replaces is freed.
void define_constraint(constraintvector& table, int index, tree* t);
void release(constraintvector& table);

}  // namespace constrn
