// The fit table: one record per FIT, SAVE, LUMP, integral, extremum, VAL or boundary
// position operator of a script, with the trees the analysis builds for it.
// The table is declared with the formulas that hold it; its operations (fitting
// the values on the mesh, the integrals, the extrema) are defined with the fem passes.
#pragma once

#include <cmath>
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

class constraintrec;
class domain;
class dvector;
class lvector;
class evaluator;
class pderec;
class tree;
struct dpoint3;

class fitrec : counted<fitrec> {
 public:
  fitrec() = default;
  // Frees the argument and second trees and every built tree.
  ~fitrec();

  // The record applies in the region (an empty region set means all regions).
  bool applies(int region) const { return regions.length() == 0 || regions.test(region) != 0; }
  // XBOUNDARY, YBOUNDARY or ZBOUNDARY: the selected boundary's coordinate at the point
  // (the other coordinates given), 0 when no selected side spans it.
  double find_bpos(const dpoint3& at);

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

  // ---- selectors ----
  // The domain the computational mesh was built on (the problem's without a mesh).
  static domain* fit_domain(const fitrec& fit);
  // Lookups of the selector name at a position (1-3), marking it used when found;
  // 0 for no name (and for ALL where a region or layer may stand). With `must` a
  // missing name is a parse error at the operator.
  static int check_fit_region(fitrec& fit, const domain& d, int pos, bool must);
  static int check_fit_feature(fitrec& fit, const domain& d, int pos, bool must);
  static int check_fit_layer(fitrec& fit, const domain& d, int pos, bool must);
  static int check_fit_path(fitrec& fit, const domain& d, int pos, bool must);
  // Does not mark the name: the caller does.
  static int check_fit_surface(fitrec& fit, const domain& d, int pos, bool must);
  // 2 for UPPER, 1 for LOWER, else 0.
  static int check_fit_upper(fitrec& fit, int pos);
  // The region set of a volume integral, the face and region sets of a surface
  // integral, the edge and region sets of a line integral.
  static void map_fit_regions(fitrec& fit, int kind);
  static void map_fit_faces(fitrec& fit, int kind);
  static void map_fit_boundaries(fitrec& fit, int kind);
  // The sets a constraint's integrals cover.
  static void map_constraint_fits(constraintrec& constraint);
  static void find_integrals(constraintrec& constraint, tree* t);

  // ---- results ----
  // The problem's fit evaluator (its last engine context) attached to the mesh.
  static evaluator& fit_evaluator(pderec* p);
  // The fit matrix over the nodes of the selected cells (region code, 0 all; regions
  // in the mask, empty all): mass, plus 4 t^2 times stiffness with a smoothing tree t
  // (and the boundary flux with the flag); fixed nodes keep their given values.
  static void mass_matrix(pderec* p, int selector, tree* smooth, const lvector& fixed, const bitvector& mask,
                          bool boundary);
  static void mass_matrix(pderec* p, evaluator& ev, int selector, tree* smooth, const lvector& fixed,
                          const bitvector& mask, bool boundary);
  // Solves the fit of the trees (one for all regions or one per region) into the
  // nodal result; "FIT Solve Failed" at the argument when the solve does not hold.
  static void fit(pderec* p, dvector& result, int selector, evaluator& ev, const treevector& trees,
                  const lvector& fixed, const dvector& values);
  // The same, saying whether the solve holds instead of raising; the result is
  // written only when it does.
  static bool fit_solves(pderec* p, dvector& result, int selector, evaluator& ev, const treevector& trees,
                         const lvector& fixed, const dvector& values);
  // FIT's own fit over every cell with the smoothing tree (null for none), the boundary
  // flux free; where that system has no stable solution, with the normal slope held at
  // zero on the boundary and the held nodes at their values. "FIT Solve Failed" only
  // when neither holds. Given the range [lo, hi] of the data, a free-flux fit that
  // strays far outside it is no stable solution either.
  static void smoothed_fit(pderec* p, dvector& result, evaluator& ev, tree* smooth, const treevector& trees,
                           const lvector& held, const dvector& held_values, double lo = -HUGE_VAL,
                           double hi = HUGE_VAL);
  // The fit evaluator set to the time and the current solution.
  static evaluator& fit_evaluator_at(pderec* p, double time);
  // The same on the fit evaluator set to the time and the current solution.
  static void refit(pderec* p, dvector& result, int selector, double time, const treevector& trees,
                    const lvector& fixed, const dvector& values);
  static void validate_fit(pderec* p, int index, evaluator& ev);
  // Computes every listed fit that is not valid (nor holds a function argument).
  static void validate_fits(pderec* p, const nvector& list, dvector2& solution, double time);
  // Clears the fits of RHS class at least the threshold or of TIME class 2; with a
  // variable (above 0) only those that depend on it.
  static void invalidate_fits(pderec* p, int threshold, int variable);
  // SAVE and LUMP on the solution and time the evaluator is bound to.
  static void do_save(pderec* p, fitrec& fit, dvector& result, const evaluator& bound);
  static void do_lump(pderec* p, fitrec& fit, dvector& result, const evaluator& bound);
  static void find_minmax(pderec* p, fitrec& fit, evaluator& ev);
  // VAL: the argument at the point, 0 outside the mesh.
  static double evalat(pderec* p, fitrec& fit, evaluator& ev);
  // TIME_INTEGRAL by the trapezoidal rule from the old time to the new one; TIME_MIN and
  // TIME_MAX take the value at the new time when it is beyond theirs.
  static void time_integrals(pderec* p, const nvector& list, double t_old, double t_new, dvector2& solution);

  // ---- integrals over the selected sets; the evaluator's element takes the cells ----
  static double do_volint(fitrec& fit, evaluator& ev);
  static double do_surfint(fitrec& fit, evaluator& ev);
  static double do_bdryint(fitrec& fit, evaluator& ev);

  static void tag_movable_points(pderec* problem);
  static void tag_movable_atpoints(pderec* problem, const treevector& points, const nvector& tags);
};
