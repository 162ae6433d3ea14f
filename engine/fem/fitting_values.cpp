// The other deferred operators: SAVE (values at the nodes) and LUMP (cell means) on the
// worker pool, global and time extremes, VAL at a point and TIME_INTEGRAL over steps.
#include <cstdlib>
#include <string>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fitting.h"
#include "engine/expr/formulas.h"
#include "engine/expr/pdepool.h"
#include "engine/expr/tree_utils.h"
#include "engine/fem/fit_ops.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace {

tree* region_tree(pderec* p, const fitrec& f, int region) {
  return fitting::find_fit_tree(p->formulas->fit_table, f.index, region, 0);
}

// The results that a time integral's argument reads were made for the last step:
// they are made again at the new time (with what they read in turn).
void make_stale(const fitting& table, fitcache& cache, const nvector& deps, int depth) {
  if (depth > table.used) return;
  for (int k = 1; k <= deps.length(); ++k) {
    const int d = deps[k];
    if (d < 1 || d > table.used || d > cache.valid.length() || table.items[d]->kind == timeint) continue;
    cache.valid[d] = 0;
    make_stale(table, cache, table.items[d]->fit_deps, depth + 1);
  }
}

}  // namespace

void fit_ops::do_save(pderec* p, fitrec& f, dvector& result, const evaluator& bound) {
  TRACE("fitting::do_save");
  compmesh& m = problem_mesh(p);
  result.resize(m.NODES);
  dvector2& solution = *bound.values;
  const double time = bound.time;
  pdedat::run_pool(p, m.NODES, "dosavethread", [&](int first, int last, int) {
    evaluator& ev = pdedat::worker_evaluator(p, solution, time);
    locator& loc = *ev.cur_loc;
    for (int n = first; n <= last; ++n) {
      if (!m.node_in_use(n) || m.locate_node(loc, n, 0) == 0) continue;
      ev.cur_loc = &loc;
      result[n] = ev.value(region_tree(p, f, loc.elem->region));
    }
  });
}

void fit_ops::do_lump(pderec* p, fitrec& f, dvector& result, const evaluator& bound) {
  TRACE("fitting::do_lump");
  compmesh& m = problem_mesh(p);
  result.resize(m.NCELLS);
  dvector2& solution = *bound.values;
  const double time = bound.time;
  pdedat::run_pool(p, m.NCELLS, "dolumpthread", [&](int first, int last, int) {
    evaluator& ev = pdedat::worker_evaluator(p, solution, time);
    element& e = *ev.cur_elem;
    for (int c = first; c <= last; ++c) {
      if (!m.cell_in_use(c)) continue;
      m.cell_element(e, c);
      ev.volume_points(e, e.basis);
      const double v = ev.volume_integral(region_tree(p, f, m.CELLREG[c]));
      result[c] = e.qvolume != 0 ? v / e.qvolume : 0;
    }
  });
}

void fit_ops::find_minmax(pderec* p, fitrec& f, evaluator& ev) {
  TRACE("fitting::find_minmax");
  fitcache& cache = p->fit_cache;
  const int i = f.index;
  if (f.kind == timemin || f.kind == timemax) {
    const double v = ev.value(f.argument);
    const bool better = f.kind == timemin ? v < cache.values[i] : v > cache.values[i];
    if (better) {
      cache.values[i] = v;
      cache.extra[i] = ev.time;
    }
    return;
  }
  compmesh& m = problem_mesh(p);
  locator& loc = *ev.cur_loc;
  double low = 1e300, high = -1e300;
  dpoint3 at_low, at_high;
  for (int n = 1; n <= m.NODES; ++n) {
    if (!m.node_in_use(n) || m.locate_node(loc, n, 0) == 0) continue;
    ev.cur_loc = &loc;
    const double v = ev.value(region_tree(p, f, loc.elem->region));
    if (v < low) low = v, at_low = loc.point;
    if (v > high) high = v, at_high = loc.point;
  }
  cache.values[i] = f.kind == globalmin ? low : high;
  cache.points[i] = f.kind == globalmin ? at_low : at_high;
}

namespace {

// A VAL outside the domain is 0, which could pass for a value of the solution: the log
// says so once for the record, with the point and where the script asks for it.
void say_outside(pderec* p, fitrec& f, const dpoint3& at) {
  if (f.outside_said) return;
  f.outside_said = 1;
  const textlocator where = trees::first_place(f.argument);
  const std::string point = p->dimension >= 3   ? format_text("(%g, %g, %g)", at.x, at.y, at.z)
                            : p->dimension == 2 ? format_text("(%g, %g)", at.x, at.y)
                                                : format_text("(%g)", at.x);
  pdedat::log_message(
      p,
      format_text("Line %d Col %d: VAL point %s lies outside the domain: its value is taken as 0\n", where.line,
                  where.column, point.c_str())
          .c_str(),
      "");
}

}  // namespace

double fit_ops::evalat(pderec* p, fitrec& f, evaluator& ev) {
  TRACE("fitting::evalat");
  compmesh& m = problem_mesh(p);
  // Nothing of an earlier mesh or solution may stand for this one's derivatives.
  f.val_cell = 0;
  for (int v = 1; v <= f.var_values.length(); ++v) f.var_values[v].resize(0);
  dpoint3 at;
  ev.eval_point(at, f.second, p->dimension);
  // Kept to name the point when no derivative can be read there.
  dpoint3vector& points = p->fit_cache.points;
  if (f.index >= 1 && f.index <= points.length()) points[f.index] = at;
  locator& loc = *ev.cur_loc;
  loc.point = at;
  const int found = m.find_cell(loc, 0.01);
  if (found == 0 || found == meshview::kNoCell) {
    say_outside(p, f, at);
    return 0;
  }
  const int c = std::abs(found);
  f.val_cell = c;
  ev.cur_loc = &loc;
  const int region = m.CELLREG[c];
  if (f.has_parts && region <= f.part_trees.length()) {
    const int nvars = p->variables.used;
    f.var_values.resize(nvars);
    for (int v = 1; v <= nvars && v <= f.part_trees[region].length(); ++v) {
      tree* t = f.part_trees[region][v];
      if (!t) continue;
      if (p->variables[v]->kind != 0) {
        f.var_values[v].resize(1);
        f.var_values[v][1] = ev.value(t);
      } else {
        ev.eval_basis_array(f.var_values[v], t);
      }
    }
  }
  return ev.value(region_tree(p, f, region));
}

void fit_ops::time_integrals(pderec* p, const nvector& list, double t_old, double t_new, dvector2& solution) {
  TRACE("fitting::time_integrals");
  if (!p->formulas) return;
  fitting& table = p->formulas->fit_table;
  fitcache& cache = p->fit_cache;
  for (int k = 1; k <= list.length(); ++k) {
    const int i = list[k];
    if (i < 1 || i > table.used) continue;
    fitrec& f = *table.items[i];
    if (f.kind != timeint && f.kind != timemin && f.kind != timemax) continue;
    make_stale(table, cache, f.fit_deps, 0);
    validate_fits(p, f.fit_deps, solution, t_new);
    evaluator& ev = fit_evaluator(p);
    ev.values = &solution;
    ev.time = t_new;
    // An extreme over the run sees every step, not only the outputs that read it.
    if (f.kind != timeint) {
      find_minmax(p, f, ev);
      cache.valid[i] = 1;
      continue;
    }
    const double v = ev.value(f.argument);
    // The first step has no earlier integrand: it is taken as constant over the step.
    dpoint3& last = cache.points[i];
    const double before = last.z == 1 ? last.x : v;
    cache.values[i] += 0.5 * (v + before) * (t_new - t_old);
    last = dpoint3{v, t_new, 1};
    cache.valid[i] = 1;
  }
}
