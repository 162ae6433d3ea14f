// The operations of the fit table on the mesh: the selectors' sets, fitting values on
// the nodes, SAVE and LUMP, the integrals, the extrema, VAL and the boundary positions.
#pragma once

#include <cmath>

#include "engine/expr/fitting.h"

class constraintrec;
class domain;
class dvector;
class evaluator;
class lvector;
struct dpoint3;

class fit_ops {
 public:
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

  // XBOUNDARY, YBOUNDARY or ZBOUNDARY: the selected boundary's coordinate at the point
  // (the other coordinates given), 0 when no selected side spans it.
  static double find_bpos(fitrec& fit, const dpoint3& at);

  // Named points on domain joints, tied to the joints' mesh nodes: the parameters that
  // are points, and a plot's AT points with their tags.
  static void tag_movable_points(pderec* problem);
  static void tag_movable_atpoints(pderec* problem, const treevector& points, const nvector& tags);
};

// Installs the fit operations that the analysis and the evaluator reach (fit_services).
void install_fit_services();
