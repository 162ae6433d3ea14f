// The fit table: records, tree lookup and the closures of dependency lists.
#include "engine/fem/fitting.h"

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/formulas.h"
#include "engine/expr/tree.h"
#include "engine/record/pderec.h"

fitrec::~fitrec() {
  trees::destruct(argument);
  trees::destruct(second);
}

int fitting::new_fit() {
  const int i = append([] { return new fitrec(); });
  items[i]->index = i;
  return i;
}

tree* fitting::find_fit_tree(const fitting& table, int index, int region, int part) {
  if (index < 1 || index > table.used) return nullptr;
  const fitrec* f = table.items[index];
  if (region >= 1 && region <= f->region_trees.length()) {
    if (part > 0 && region <= f->part_trees.length() && part <= f->part_trees[region].length() &&
        f->part_trees[region][part])
      return f->part_trees[region][part];
    if (f->region_trees[region]) return f->region_trees[region];
  }
  return f->argument;
}

void fitting::fit_closure(pderec* problem, nvector& list) {
  if (!problem || !problem->formulas) return;
  const fitting& table = problem->formulas->fit_table;
  for (int k = 1; k <= list.length(); ++k) {
    const int f = list[k];
    if (f < 1 || f > table.used) continue;
    const nvector& deps = table.items[f]->fit_deps;
    for (int d = 1; d <= deps.length(); ++d)
      if (!list.find(deps[d])) list.push(deps[d]);
  }
}

void fitting::notints(pderec* problem, const nvector& list) {
  if (!problem || !problem->formulas) return;
  const fitting& table = problem->formulas->fit_table;
  for (int k = 1; k <= list.length(); ++k) {
    const int f = list[k];
    if (f < 1 || f > table.used || table.items[f]->kind != timeint) continue;
    const tree* a = table.items[f]->argument;
    Thrower::parse_error(a ? a->loc : textlocator{},
                         "Implicit dependences of variables\nin TIME_INTEGRALs are illegal.\nUse a GLOBAL VARIABLE.");
  }
}

// The selectors name regions, faces and boundaries whose cells and sides only the
// computational mesh knows; without it there is nothing to mark.
void fitting::map_fit_regions(fitrec&, int) {}
void fitting::map_fit_faces(fitrec&, int) {}
void fitting::map_fit_boundaries(fitrec&, int) {}
void fitting::map_constraint_fits(constraintrec&) {}
void fitting::tag_movable_points(pderec*) {}
void fitting::tag_movable_atpoints(pderec*, const treevector&, const nvector&) {}

// The Galerkin templates of fitting: mass (integral of the basis), stiffness (the
// basis gradients against the test gradients) and the boundary flux of the gradient.
void pderec::make_fitrees(int basis) {
  TRACE("pderec::make_fitrees");
  for (tree*& t : fit_trees) trees::destruct(t);
  auto basis_leaf = [basis](int k) {
    tree* b = new tree(febasis, static_cast<short>(basis));
    b->dsel1 = static_cast<uint8_t>(k);
    return b;
  };
  auto weighted = [](treeops op, tree* a, int k) {
    tree* w = compose(op, a);
    w->dsel1 = static_cast<uint8_t>(k);
    return w;
  };
  fit_trees[0] = weighted(integral, basis_leaf(0), 0);
  for (int k = 1; k <= dimension && k <= 3; ++k) {
    tree* s = weighted(integral, basis_leaf(k), k);
    tree* f = weighted(bintegral, basis_leaf(k), k);
    fit_trees[1] = fit_trees[1] ? compose(addop, fit_trees[1], s) : s;
    fit_trees[2] = fit_trees[2] ? compose(addop, fit_trees[2], f) : f;
  }
}
