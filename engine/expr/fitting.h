// The fit table: one record per FIT, SAVE, LUMP, integral, extremum, VAL or boundary
// position operator of a script, with the trees the analysis builds for it.
// The table lives with the formulas that hold it; its operations on the mesh (fitting
// the values, the integrals, the extrema) are the fem folder's fit_ops, which the
// analysis and the evaluator reach through fit_services.
#pragma once

#include <cstdint>

#include "baselib/containers/bitvector.h"
#include "baselib/containers/bvector.h"
#include "baselib/containers/dvector2.h"
#include "baselib/containers/nvector.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/textlocator.h"
#include "engine/record/record_table.h"
#include "engine/record/treevector.h"

class pderec;
class tree;

class fitrec : counted<fitrec> {
 public:
  fitrec() = default;
  // Frees the argument and second trees and every built tree.
  ~fitrec();

  // The record applies in the region (an empty region set means all regions).
  bool applies(int region) const { return regions.length() == 0 || regions.test(region) != 0; }
  pderec* problem = nullptr;
  int32_t index = 0;
  bstring name;
  // The operator's expression, and FIT's smoothing expression or VAL's point.
  tree* argument = nullptr;
  tree* second = nullptr;
  // Per region: the built argument; per region and variable: a VAL's derivatives.
  treevector region_trees;
  treevector2 part_trees;
  uint8_t has_parts = 0;
  // Fits the argument refers to, and the variables it refers to.
  nvector fit_deps;
  nvector var_deps;
  float float_param = 0;
  int32_t int_param = 0;
  int32_t selector1 = 0;
  int32_t selector2 = 0;
  // Classes of the whole operator, raised to those of its argument.
  uint8_t rhsclass = 0;
  uint8_t timeclass = 0;
  bstringvector selector_names;
  bvector names_used;
  bitvector regions;
  bitvector faces;
  bitvector edges;
  // The edges of a line integral's path with one region on both sides (FEATURE lines).
  bitvector edges2;
  // The argument holds a function argument: never validated in bulk.
  uint8_t uses_arguments = 0;
  int32_t val_cell = 0;
  // VAL's point was found outside the domain and the log has said so (once).
  uint8_t outside_said = 0;
  // The expression operator that made the record (FIT, SAVE, ... ZBOUNDARY).
  uint8_t kind = 0;
  dvector2 var_values;
  // Node counts of the built argument before and after common-subexpression marking.
  int32_t base_complexity = 0;
  int32_t cse_complexity = 0;
  // Where the script wrote the expression, and JACOBIAN's two variables.
  textlocator loc;
  int32_t var1 = 0;
  int32_t var2 = 0;
};

class fitting : public record_table<fitrec, 16> {
 public:
  fitting() = default;
  ~fitting() { release(); }

  int new_fit();
  void release() { record_table::release(); }
  fitrec* record(int index) const;

  // Each returns the index of an equal record, or of a new one that takes the trees.
  // When an equal record is reused the trees offered are freed, so the caller gives
  // them up either way.
  // Equal: same kind and integer, the float parameter equals the number, no second tree.
  int make_fit(tree* t, int number, double value, int kind);
  // Equal: same kind and first selector, exactly that one name, no second tree.
  int make_fit(tree* t, int number, const bstring& name, int kind);
  // Equal: same kind, both selectors and the whole name list, no second tree.
  int make_fit(tree* t, int number1, int number2, const bstringvector& names, int kind);
  // Equal: same kind and both trees equal.
  int make_fit(tree* t, tree* second, int kind);

  // The record's tree for a region, or for the region's part when a part is asked
  // and present; else the argument. Null for an index outside the table.
  static tree* find_fit_tree(const fitting& table, int index, int region, int part);

  // Extends the list by the dependencies of its members (and of those appended) once each.
  static void fit_closure(pderec* problem, nvector& list);
  // TIME_INTEGRAL values cannot carry an implicit dependence on variables.
  static void notints(pderec* problem, const nvector& list);
};
