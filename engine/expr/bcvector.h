// Boundary conditions: each distinct condition once, and the tags that say which
// condition applies to each variable on a piece of boundary.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/lvector.h"
#include "baselib/containers/nvector.h"
#include "baselib/runtime/bstring.h"
#include "engine/record/record_table.h"
#include "engine/record/treevector.h"

class bstringvector;
class tree;

// Condition kinds; 11, the velocity point, has no name in the kind table.
enum bckind : int32_t {
  nobc, naturalbc, valuebc, imposebc, normalbc, tanglbc, valuept, loadpt, jumpbc, freezebc, velocitybc, velocitypt
};

// One condition; it owns its trees.
class bcrec : counted<bcrec> {
 public:
  bcrec() = default;
  ~bcrec();

  // The position of a region in regions; an unlisted region is an internal error.
  int region_slot(int region) const;

  bstring text1;
  bstring text2;
  tree* formula = nullptr;
  // Region numbers the condition's boundary adjoins; a region's position is its slot.
  lvector regions;
  int32_t kind = nobc;
  // The condition's value depends on variables.
  uint8_t coupled = 0;
  int32_t variable = 0;
  // Precedence within a group of kinds; higher wins.
  int32_t priority = 0;
  // Per slot: the prepared formula and the final boundary term.
  treevector value_trees;
  treevector bc_trees;
  // Per slot and variable: the Jacobians and the velocity Jacobians.
  treevector2 jacobians;
  treevector2 velocity_jacobians;
  // Per slot, for a natural condition on a moving mesh: the flux's change as the nodes
  // move, slot 3 (d - 1) + q as in equationrec::mesh_gradient.
  treevector2 mesh_gradients;
  nvector params;
};

class bcvector : public record_table<bcrec, 8> {
 public:
  static constexpr int kTagGrowth = 8;

  bcvector() = default;
  ~bcvector() { release(); }
  // Destroys every record and the tag list; the table is left empty.
  void release();

  // Tag k: one condition index per variable (0 none).
  nvector2 tags;
};

namespace bcs {

int new_bc(bcvector& table);
void set_bc(bcvector& table, int index, tree* t, int kind, int variable, int priority);
// An equal condition's index (the tree stays with the caller), else a new record that takes the tree.
int unique_bc(bcvector& table, tree* t, int kind, int variable, int priority);
// The number of an equal stored tag, else of a stored copy; 0 (nothing stored) for a tag without conditions.
int add_tag(bcvector& table, const nvector& tag);
// Merges source into target by the precedence of kinds; returns how often two
// value conditions met and the target kept its own.
int merge_tags(const bcvector& table, nvector& target, const nvector& source);
int combine_tags(bcvector& table, int a, int b);
void print_tags(const bcvector& table, FILE* file, const bstringvector& var_names);

}  // namespace bcs
