// Field equations: one record per field variable with its residual and Jacobian trees
// per region (and per variable), all owned by the record.
#pragma once
#include <cstdint>

#include "baselib/containers/lvector.h"
#include "baselib/containers/lvector2.h"
#include "baselib/containers/nvector.h"
#include "baselib/runtime/bstring.h"
#include "engine/record/record_table.h"
#include "engine/record/treevector.h"

class tree;

class equationrec : counted<equationrec> {
 public:
  equationrec() = default;
  ~equationrec();

  bstring text1;
  bstring text2;
  int32_t word = 0;
  // The equation as written, and its companion for upwinding.
  tree* equation = nullptr;
  tree* companion = nullptr;
  // Per region.
  treevector region_eqs;
  treevector sources;
  treevector volume_galerkin;
  treevector surface_galerkin;
  treevector time_galerkin;
  treevector region_list1;
  treevector lagrangian;
  treevector region_list2;
  treevector upwind_residual;
  treevector upwind_diffusion;
  treevector upwind_velocity;
  treevector upwind_list4;
  // Per region and variable.
  treevector2 volume_jacobian;
  treevector2 surface_jacobian;
  treevector2 region_table1;
  treevector2 time_jacobian;
  treevector2 region_table2;
  treevector2 lagrangian_jacobian;
  treevector2 lagrangian_time_jacobian;
  treevector2 upwind_jacobian;
  // Per region, for a moving mesh: slot 3 (d - 1) + q holds the integrand whose product
  // with the q-derivative of a node's basis is the operator's change as that node moves
  // along coordinate d.
  treevector2 mesh_gradient;
  // The same for the time integral, the change of the time operator as the nodes move.
  treevector2 time_mesh_gradient;
  // Sorted indices of the parameters the equation depends on.
  nvector params;
  // Per region: node counts of the source, volume and surface integrands before
  // marking; per region and variable: those of the two Jacobians.
  lvector source_counts;
  lvector volume_counts;
  lvector surface_counts;
  lvector2 volume_jacobian_counts;
  lvector2 surface_jacobian_counts;
};

class eqnvector : public record_table<equationrec, 8> {
 public:
  void destruct() { release(); }
};

namespace eqns {

int new_equation(eqnvector& table);
// Frees the equation tree (and its companion) and stores the tree without companion.
void set_equation(eqnvector& table, int index, tree* t);
void set_equation_pair(eqnvector& table, int index, tree* t, tree* companion);
// The equation tree for region 0, else its tree for the region.
tree* get_equation(const eqnvector& table, int index, int region);
// Stores a tree at an index of a list, growing it in steps of 8 and freeing a tree it replaces.
void set_initial(treevector& list, int index, tree* t);

}  // namespace eqns
