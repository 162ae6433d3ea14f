// The trees of the fit operators (FIT, integrals, extremes, boundary positions) and
// of the plots, reports and the SUMMARY, with their summaries and listings.
#include <algorithm>
#include <cstdio>

#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/fit_services.h"
#include "engine/expr/formulas.h"
#include "engine/expr/formulas_support.h"
#include "engine/expr/modifier.h"
#include "engine/expr/paramtable.h"
#include "engine/expr/pass_support.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treedif.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"
#include "engine/record/meshview.h"
#include "engine/record/plotrec.h"

using namespace analysis;

namespace {

// Before a mesh exists the basis comes from the problem's own setting; once there is one, the mesh
// decides.
int mesh_basis(const pderec* p) { return p->mesh ? p->mesh->basis_id() : p->basis_id; }

template <class V>
void size_filled(V& v, int n) {
  // A vector that already has the right length is left alone, contents included, so calling this
  // again with the same n does not reset it.
  if (v.length() == n) return;
  v.resize(n);
  // Adding 0 inside decltype yields a plain value type instead of a reference, so -1 is converted
  // to a number of the element's kind. The operand is never evaluated, so v[1] is harmless here
  // even when n is 0.
  v.fill(static_cast<decltype(v[1] + 0)>(-1));
}

// The expression of a report or point built with compartment 0.
tree* build_report(modifier& m, const tree* source) {
  // The source tree stays untouched: the work is done on a copy, which w holds until release()
  // passes it to the caller.
  tree_in_work w(point_copy(m, source));
  treeclas::classify_value(m, w.slot());
  return w.release();
}

}  // namespace

// Listing only, the tree is not changed. build_fits calls it with the finished tree of each region
// once the level reaches 1.
void formulas::dbfit(int f, int c, const tree* t, const char* label) {
  FILE* out = thread_out();
  std::fprintf(out, "\nFIT #%d  REGION %d\n", f, c);
  trees::print_tree(t, out, label);
}

void formulas::dbpl(int p, int c, const tree* t, const char* label) {
  FILE* out = thread_out();
  std::fprintf(out, "\nPLOT FUN %d  REGION %d\n", p, c);
  trees::print_tree(t, out, label);
}

// Turns each fit's argument into one finished tree per region and gathers what the fit depends on.
// It must run before cse_fits and summarize_fits, which work on the trees and counts stored here.
void formulas::build_fits() {
  TRACE("formulas::build_fits");
  pderec* p = problem;
  // Either of the two settings is enough to switch the listing on.
  const int level = std::max(formulas_level(), fitting_level());
  const int basis = mesh_basis(p);
  p->make_fitrees(basis);
  if (level >= 1) banner(thread_out(), "FIT DEFINITIONS");
  const int n = fit_table.used;
  p->fit_basis.resize(n);
  p->fit_basis.fill(0);
  fitcache& cache = p->fit_cache;
  // No result is valid before it is computed, and no fit holds a function argument
  // until its trees show one.
  cache.valid.resize(n);
  cache.valid.fill(0);
  cache.has_arguments.resize(n);
  cache.has_arguments.fill(0);
  // When the number of fits is unchanged, the old numbers stay in these arrays and only the
  // cleared valid flags mark them as stale. A changed count refills them with -1.
  size_filled(cache.values, n);
  size_filled(cache.extra, n);
  if (cache.points.length() != n) {
    cache.points.resize(n);
    for (int f = 1; f <= n; ++f) cache.points[f] = dpoint3{-1, -1, -1};
  }
  if (cache.nodal.length() != n) cache.nodal.resize(n);

  for (int f = 1; f <= n; ++f) {
    fitrec& F = *fit_table[f];
    F.problem = p;
    // Both lists are appended to below, so they are emptied first or a rebuild would keep
    // dependencies of the previous trees.
    F.fit_deps.resize(0);
    F.var_deps.resize(0);
    // This is a floor: the max taken per region below can raise the class but not lower it, so
    // with MOVING set a fit stays at least Varex.
    F.rhsclass = p->MOVING ? Varex : Constex;
    const bool three_d = p->dimension == 3;
    switch (F.kind) {
      case fitfun:
        // The other kinds keep the 0 filled in above.
        p->fit_basis[f] = static_cast<uint8_t>(basis);
        break;
      case timemin:
        // The running minimum starts above ordinary values: a first sample of 5 is already below
        // 1e300.
        F.timeclass = Timex;
        cache.values[f] = 1e300;
        break;
      case timemax:
        // The running maximum starts below every value: a quantity that stays
        // negative must report its own maximum.
        F.timeclass = Timex;
        cache.values[f] = -1e300;
        break;
      case timeint:
        // The integral grows from nothing at the start of the run.
        cache.values[f] = 0;
        break;
      case volint:
        installed_fits().map_fit_regions(F, F.kind);
        break;
      case surfint:
      case bzposop:
        installed_fits().map_fit_faces(F, F.kind);
        break;
      case bdryint:
        installed_fits().map_fit_boundaries(F, F.kind);
        break;
      case bxposop:
      case byposop:
        // A position in x or y is sought on faces in 3D and on boundaries in 2D; in any other
        // dimension nothing is mapped.
        if (three_d)
          installed_fits().map_fit_faces(F, F.kind);
        else if (p->dimension == 2)
          installed_fits().map_fit_boundaries(F, F.kind);
        break;
      default:
        break;
    }
    size_list(F.region_trees, p->n_regions);
    for (int c = 1; c <= p->n_regions; ++c) {
      if (!includes(p, c) || !F.applies(c) || !F.argument) continue;
      modifier m(p, c, p->stage);
      // Each region works on its own copy, since copy_params may put different parameter
      // definitions into the same argument from one region to the next.
      tree* T = treemods::copy_params(m, trees::copy(F.argument));
      if (p->MOVING) treemods::motion_convert(m, T, p->movers, p->var_names);
      T = treesimp::simplify(m, T);
      T = treesimp::simplify(m, treemods::expand_vecops(m, T));
      // The returned class is ignored here because the tree is still going to change; the one
      // recorded in F is taken from the finished tree further down.
      treeclas::classify_rhs(m, T);
      T = treesimp::simplify(m, treedif::differ_tree(m, T));
      // A derivative by a field variable leaves a basis leaf: at a point it is 1, as in
      // the plots; left standing it was evaluated as the basis vector's norm.
      trees::set_basis(T);
      trees::vardot_keep_dtbasis(T);
      T = treesimp::simplify(m, T);
      treeclas::classify_value(m, T);
      // A boundary position's argument is the point it is sought at.
      const bool position = F.kind == bxposop || F.kind == byposop || F.kind == bzposop;
      // A vector argument passes only if is_z_only accepts it, and then its third child replaces
      // it: with children (a, b, g), T becomes g.
      if (T->valueclass != Scalar && !position) {
        if (!passes::is_z_only(T, p->dimension)) {
          // The message prints the tree, which goes with the error.
          try {
            Thrower::tree_error(T, "Argument must be scalar");
          } catch (...) {
            trees::destruct(T);
            throw;
          }
        }
        T = trees::select_child(T, 3);
      }
      // The fit has one class for all its regions, so the highest one found in any region wins. A
      // timemin or timemax fit already starts at Timex.
      F.rhsclass = std::max<uint8_t>(F.rhsclass, static_cast<uint8_t>(treeclas::classify_rhs(m, T)));
      F.timeclass = std::max<uint8_t>(F.timeclass, static_cast<uint8_t>(treeclas::classify_time(m, T)));
      treemods::find_fits(m, F.fit_deps, T);
      for (int op : {varble, vardot})
        if (const tree* v = treemods::find_op(m, T, op)) F.var_deps.push_unique(static_cast<uint16_t>(v->ivalue));
      if (treemods::find_op(m, T, fargop)) cache.has_arguments[f] = 1;
      // Counted before cse_fits runs. There is one count per fit, so the last region handled sets
      // it.
      F.base_complexity = trees::count_nodes(T);
      // From here on the fit's region table holds the tree.
      F.region_trees.set(c, T);
      if (level >= 1) dbfit(f, c, T, "FINAL FIT");
    }
    // The closure adds the fits reached indirectly, so a fit found in its own list is part of a
    // cycle. If fit 1 uses 2 and fit 2 uses 1, the list of 2 starts as {1}, gains 2 through fit 1,
    // and the error is raised at f = 2.
    fitting::fit_closure(p, F.fit_deps);
    if (F.fit_deps.find(static_cast<uint16_t>(f)))
      Thrower::parse_error(F.argument ? F.argument->loc : textlocator{},
                           "Circular Reference\nA Definition Refers to Itself");
  }
  // The halt condition belongs to no region, hence compartment 0. Only the fits it names are
  // collected here.
  if (p->halt_condition) {
    modifier m(p, 0, p->stage);
    treemods::find_fits(m, p->phase_lists[pderec::kHaltFits], p->halt_condition);
  }
}

// Works in place on the trees left by build_fits, with the same region tests, and counts again
// afterwards so that the summary can show both sizes.
void formulas::cse_fits() {
  TRACE("formulas::cse_fits");
  pderec* p = problem;
  for (int f = 1; f <= fit_table.used; ++f) {
    fitrec& F = *fit_table[f];
    for (int c = 1; c <= p->n_regions && c <= F.region_trees.length(); ++c) {
      if (!includes(p, c) || !F.applies(c) || !F.region_trees[c]) continue;
      cse(p, F.region_trees[c]);
      F.cse_complexity = trees::count_nodes(F.region_trees[c]);
    }
  }
}

void formulas::summarize_fits() {
  TRACE("formulas::summarize_fits");
  const pderec* p = problem;
  if (fit_table.used == 0) return;
  FILE* out = thread_out();
  std::fputs("\n--------------------------------\nSUMMARIZE FITS AND INTEGRALS\n---------------------------------\n",
             out);
  std::fputs("                                  REGION/       BASE        CSE\n", out);
  std::fputs("    FIT         KIND            COMPARTMENT  COMPLEXITY  COMPLEXITY    MEMORY\n", out);
  std::fprintf(out, "%s\n", std::string(78, '-').c_str());
  for (int f = 1; f <= fit_table.used; ++f) {
    const fitrec& F = *fit_table[f];
    for (int c = 1; c <= p->n_regions; ++c) {
      if (!includes(p, c) || !F.applies(c)) continue;
      // The complexities are kept per fit, so the rows of one fit differ only in the region
      // number. The memory figure is derived from the count after cse.
      std::fprintf(out, "%6d %20s %10d %14d %10d %12ld\n", f, treeops_display_name(F.kind), c, F.base_complexity,
                   F.cse_complexity, memory(F.cse_complexity));
    }
  }
}

// Builds a tree for every argument and region of each plot, then its reports, and last the
// summary's reports. Along the way work16 collects the fits that each plot needs.
void formulas::build_plots() {
  TRACE("formulas::build_plots");
  pderec* p = problem;
  const int level = formulas_level();
  if (level >= 1) banner(thread_out(), "PLOTS");
  progress_start(p, "Analyze Plots", p->plots.used);
  const int nreg = p->n_regions;
  for (int k = 1; k <= p->plots.used; ++k) {
    if (p->progress) p->progress->update(k);
    plotrec& plot = *p->plots[k];
    const int nargs = plot.args.length();
    size_table(plot.regiontrees, nargs);
    // This table only grows, so it may have more rows than the plot has arguments; regiontrees
    // carries the exact count.
    if (plot.work3.length() < nargs) plot.work3.resize(nargs);
    plot.work16.resize(0);
    bool uses_error = false;
    for (int a = 1; a <= nargs; ++a) {
      size_list(plot.regiontrees[a], nreg);
      size_counts(plot.work3[a], nreg);
      params::trace_params(param_table, plot.args[a], param_table.used_set);
      for (int c = 1; c <= nreg; ++c) {
        // A region that is not included still gets a tree, the plain copy of the argument without
        // any of the steps below.
        tree_in_work w(trees::copy(plot.args[a]));
        // T refers to the holder's own slot, so whenever a step replaces the tree, the holder
        // follows and release() returns the current one.
        tree*& T = w.slot();
        if (includes(p, c)) {
          modifier m(p, c, p->stage);
          T = treemods::copy_params(m, T);
          if (p->MOVING) treemods::motion_convert(m, T, p->movers, p->var_names);
          treesimp::simplify_in_place(m, T);
          T = treemods::complex_branch(m, T);
          if (T && T->op == complexval) {
            // A complex value is shown as its real and imaginary parts.
            T->set_op(vector);
            T->arity = 2;
          }
          point_form(m, T);
          if (level >= 1) dbpl(k, c, T, "PLOT");
          treeclas::classify_value(m, T);
          // The count is taken ahead of cse, which makes it the base figure in summarize_plots.
          plot.work3[a][c] = trees::count_nodes(T);
          treemods::find_fits(m, plot.work16, T);
          if (treemods::find_op(m, T, error)) uses_error = true;
          cse(p, T);
          if (level >= 2) dbpl(k, c, T, "CSE PLOT");
        }
        plot.regiontrees[a].set(c, w.release());
      }
    }
    // Points and reports are not tied to a region, so they are handled with compartment 0.
    modifier m0(p, 0, p->stage);
    if (plot.atpoints.length() > 0) {
      for (int i = 1; i <= plot.atpoints.length(); ++i) treemods::find_fits(m0, plot.work16, plot.atpoints[i]);
      installed_fits().tag_movable_atpoints(p, plot.atpoints, plot.atnames);
    }
    size_list(plot.reportwork, plot.reports.length());
    for (int i = 1; i <= plot.reports.length(); ++i) {
      // An absent report is skipped but keeps its index, so reportwork stays parallel to reports.
      if (!plot.reports[i]) continue;
      params::trace_params(param_table, plot.reports[i], param_table.used_set);
      tree* R = build_report(m0, plot.reports[i]);
      treemods::find_fits(m0, plot.work16, R);
      cse(p, R);
      plot.reportwork.set(i, R);
    }
    // The closure waits until arguments, points and reports have all added their fits, so that it
    // covers indirect ones from each source.
    fitting::fit_closure(p, plot.work16);
    // The flag is gathered over all arguments and regions, so a plot is pushed once however often
    // it uses error.
    if (uses_error) p->plot_lists[pderec::kErrorPlots].push(static_cast<uint16_t>(k));
  }
  // The summary is optional and has reports but no region trees here; its fits go into its own
  // work16.
  if (plotrec* s = p->summary) {
    modifier m0(p, 0, p->stage);
    s->work16.resize(0);
    size_list(s->reportwork, s->reports.length());
    for (int i = 1; i <= s->reports.length(); ++i) {
      if (!s->reports[i]) continue;
      tree* R = build_report(m0, s->reports[i]);
      treemods::find_fits(m0, s->work16, R);
      s->reportwork.set(i, R);
    }
    fitting::fit_closure(p, s->work16);
  }
}

void formulas::summarize_plots() {
  TRACE("formulas::summarize_plots");
  const pderec* p = problem;
  FILE* out = thread_out();
  std::fputs("\nSUMMARIZE PLOT EQUATIONS\n\n", out);
  std::fputs("                                     BASE        CSE\n", out);
  std::fputs("   PLOT    ARGUMENT COMPARTMENT  COMPLEXITY  COMPLEXITY    MEMORY\n", out);
  std::fprintf(out, "%s\n", std::string(66, '-').c_str());
  for (int k = 1; k <= p->plots.used; ++k) {
    const plotrec& plot = *p->plots[k];
    for (int a = 1; a <= plot.regiontrees.length(); ++a)
      for (int c = 1; c <= p->n_regions; ++c) {
        if (!includes(p, c)) continue;
        // A base of -1 means that no count is stored for this argument and region. The second
        // figure is counted from the tree as it stands now, after cse.
        const int base = a <= plot.work3.length() && c <= plot.work3[a].length() ? int(plot.work3[a][c]) : -1;
        const int n = c <= plot.regiontrees[a].length() ? trees::count_nodes(plot.regiontrees[a][c]) : 0;
        std::fprintf(out, "%6d %10d %10d %10d %10d %12ld\n", k, a, c, base, n, memory(n));
      }
  }
}
