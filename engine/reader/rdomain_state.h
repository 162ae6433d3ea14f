// Small operations the boundary actions share: the domain being read, the problem's
// dimension and variable count, and the per-surface condition vectors.
#pragma once
#include "baselib/containers/nvector.h"
#include "engine/domain/domainspec.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace rdomain {

using ::held_tree;

inline domain& dom(parse_pde& p) { return *p.current_domain; }
inline domainspec& spec(parse_pde& p) { return *p.problem->domainspec; }
// The dimension of the coordinate system (the problem's once it is set).
inline int problem_dimension(const parse_pde& p) {
  return p.problem->dimension > 0 ? p.problem->dimension : p.problem->metric.dimension;
}
inline int variable_count(const parse_pde& p) { return p.problem->variables.used; }
// A leaf of coordinate k (1 x, 2 y, 3 z) named as the problem names it.
inline tree* coordinate_leaf(parse_pde& p, int k) {
  bstringvector& names = p.problem->coord_names;
  return k <= names.length() ? new tree(static_cast<treeops>(xcoord + k - 1), names[k]) : new tree(k);
}
// Every surface's vector made as long as the variables and emptied.
inline void size_tags(nvector2& tags, int surfaces, int nvars) {
  tags.resize(surfaces, -1);
  for (int s = 1; s <= surfaces; ++s) {
    tags[s].resize(nvars, -1);
    tags[s].fill(0);
  }
}
// The tag of an entity's conditions (tag, 0 for none) with the incoming ones merged in;
// two definitions for one variable stop the parse at the location.
int merged_tag(parse_pde& p, int tag, const nvector& incoming, const textlocator& where);

}  // namespace rdomain
