// Steps the analysis builders share: listing levels, the regions that take part,
// common-subexpression marking, variable leaves and the progress box.
#pragma once
#include <algorithm>
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "engine/expr/modifier.h"
#include "engine/expr/region_facts.h"
#include "engine/expr/tree_print.h"
#include "engine/expr/tree_utils.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treedif.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"
#include "engine/expr/treesimp_support.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"
#include "engine/record/runpage.h"
#include "engine/record/tree.h"
#include "engine/record/treevector.h"

namespace analysis {

// The listing levels of DEBUG(FORMULAS=n) and DEBUG(FITTING=n): 1 lists the trees as they
// are built, 2 also the raw and marked ones.
inline int formulas_level() { return program_switches.FORMULAS[0]; }
inline int fitting_level() { return program_switches.FITTING[0]; }

inline void banner(FILE* out, const char* title) {
  std::fprintf(out, "\n========================================================\n     %s\n"
                    "========================================================\n", title);
}

inline tree* zero() { return simp::number(0, nullptr); }

// A region of the ordinary kind; without a domain every region is one.
inline bool includes(const pderec* p, int c) { return regions_of_domain().ordinary(p, c); }
// A region whose field equations are built: ordinary and not a void brick.
inline bool takes_part(const pderec* p, int c) { return includes(p, c) && !regions_of_domain().void_brick(p, c); }
inline bool is_void(const pderec* p, int c) { return regions_of_domain().void_brick(p, c); }
// A variable is active in a region unless the region's flags say otherwise.
inline bool active(const pderec* p, int v, int c) {
  const bvector2& f = p->var_flags;
  return !(v >= 1 && v <= f.length() && c >= 1 && c <= f[v].length() && f[v][c] == 0);
}

// References never reach into an integral from outside it, so a tree marked from its
// root alone keeps every repeat inside its integrals: each integrand is marked as a
// root of its own, where the evaluator meets its references at the same point.
inline void mark_integrands(tree* t) {
  if (!t) return;
  if (t->op == integral || t->op == bintegral) {
    trees::cse_mark(t->child1, t->child1);
    return;
  }
  trees::each_child(t, [](tree* c) { mark_integrands(c); });
}

// Repeated subtrees become references numbered in the problem's table (when CSE is on).
inline void cse(pderec* p, tree* t) {
  if (!p->CSE || !t) return;
  trees::cse_mark(t, t);
  mark_integrands(t);
  trees::cse_number(t, p->analysis_refs);
}

// The bytes a tree's nodes take.
inline long memory(int nodes) { return static_cast<long>(nodes) * static_cast<long>(sizeof(tree)); }

// Stores t at i, freeing a tree it replaces, the list grown to i when shorter.
inline void store(treevector& v, int i, tree* t) {
  if (v.length() < i) v.resize(i, 0);
  v.set(i, t);
}
inline void size_list(treevector& v, int n) {
  if (v.length() < n) v.resize(n, 0);
}
inline void size_table(treevector2& v, int n) {
  if (v.length() < n) v.resize(n, 0);
}
inline void size_counts(lvector& v, int n) {
  if (v.length() != n) {
    v.resize(n);
    v.fill(-1);
  }
}

// A leaf of variable v named from the problem's variable names.
inline tree* variable_leaf(pderec* p, treeops op, int v) {
  tree* t = new tree(op, static_cast<short>(v));
  if (v >= 1 && v <= p->var_names.length()) t->name = &p->var_names[v];
  return t;
}

// The equations of global variables and constraints differentiate through integrals
// of the solution; the flag is set for the builder's time only, errors included.
class scalar_equations_scope {
 public:
  explicit scalar_equations_scope(pderec* p) : p_(p) { p_->scalar_eq = 1; }
  ~scalar_equations_scope() { p_->scalar_eq = 0; }
  scalar_equations_scope(const scalar_equations_scope&) = delete;
  scalar_equations_scope& operator=(const scalar_equations_scope&) = delete;

 private:
  pderec* p_;
};

// A tree rewritten step by step: its slot holds the whole tree after every step, so a
// script error that stops a step (a division by zero) leaves it to be freed here.
class tree_in_work {
 public:
  explicit tree_in_work(tree* t) : t_(t) {}
  ~tree_in_work() { trees::destruct(t_); }
  tree_in_work(const tree_in_work&) = delete;
  tree_in_work& operator=(const tree_in_work&) = delete;
  tree*& slot() { return t_; }
  tree* release() {
    tree* t = t_;
    t_ = nullptr;
    return t;
  }

 private:
  tree* t_;
};

// The steps shared by the trees evaluated at points (initial values, plots, reports):
// vector and derivative operators expanded, basis leaves turned into their values at a
// point, time-marked variables read as time derivatives.
inline void point_form(modifier& m, tree*& t) {
  t = treemods::expand_vecops(m, t);
  treeclas::classify_rhs(m, t);
  t = treedif::differ_tree(m, t);
  trees::set_basis(t);
  trees::vardot_keep_dtbasis(t);
  treesimp::simplify_in_place(m, t);
}

// A copy of the source with its definitions expanded, simplified and in point form.
inline tree* point_copy(modifier& m, const tree* source) {
  tree_in_work w(trees::copy(source));
  w.slot() = treemods::copy_params(m, w.slot());
  treesimp::simplify_in_place(m, w.slot());
  point_form(m, w.slot());
  return w.release();
}

inline void progress_start(pderec* p, const char* caption, int total) {
  if (p->progress) p->progress->start(caption, total, 0);
}
inline void progress_step(pderec* p) {
  if (p->progress) p->progress->increment(1);
}

}  // namespace analysis
