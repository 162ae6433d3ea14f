// The analysed problem that the problem record owns: parameters, equations, initial
// values, boundary conditions, constraints, global equations, loops and its modifier.
#pragma once
#include <cstdio>

#include "engine/expr/bcvector.h"
#include "engine/expr/constraints.h"
#include "engine/expr/equations.h"
#include "engine/expr/fitting.h"
#include "engine/expr/forloops.h"
#include "engine/expr/paramtable.h"
#include "engine/record/treevector.h"

class modifier;
class paramrec;
class pderec;
class tree;

class formulas {
 public:
  // Every member empty, the problem stored and the owned modifier made (construct).
  explicit formulas(pderec* problem);
  ~formulas() { destruct(); }
  formulas(const formulas&) = delete;
  formulas& operator=(const formulas&) = delete;

  void construct(pderec* problem);
  // Deletes the modifier, then empties the members in reverse order with their trees.
  void destruct();

  // ---- the analysis: residual and Jacobian trees of everything the script read ----
  int analyze_eq(pderec* problem);
  void build_equations();
  // Consumes the spatial tree.
  void field_equation(equationrec& e, tree* spatial, int i, int c, treevector& pass_on);
  // Some equation group holds both equations.
  bool common_eqset(int i, int j) const;
  // Marks equation i's variable nonlinear when the tree refers to a variable of its group.
  void set_nonlin(int i, tree* t, const char* label);
  void dbeqn(int i, int c, int j, const tree* t, const char* label);
  void summarize_equations();

  // ---- time terms, moving meshes and upwinding (each consumes the trees it is given) ----
  void build_timedep(equationrec& e, tree* t, int i, int c, treevector& pass_on);
  void lagrangianize(equationrec& e, const tree* t, int i, int c);
  tree* find_time_derivatives(tree* t);
  // (mesh velocity) . grad(operand) for the time derivative node (a new tree).
  tree* convert_dt(const tree* node);
  void build_upwind(equationrec& e, tree* p0, tree* p1, tree* p2, int i, int c);
  // The derivatives of an integral by the node positions of a moving mesh into the nine
  // slots of `out` (slot 3 (d - 1) + q: the integrand of the q-derivative of the basis of
  // a node moving along d). The integral is over the cells, or with `face` over boundary
  // faces; it is left as it is.
  void mesh_gradient(treevector& out, const tree* integral, int c, bool face);
  // The mesh gradient of equation i's Galerkin integral (or time integral) in region c.
  void build_mesh_gradient(equationrec& e, const tree* galerkin, int i, int c, bool time);

  // ---- boundary conditions, global equations, constraints and initial values ----
  void build_bcs();
  void summarize_bcs();
  void build_scalars();
  void scalar_timedep(constraintrec& r, tree* t, int k);
  void build_constraints();
  void build_init();
  void dbbc(int b, int r, int v, const tree* t, const char* label);
  void dbscal(int k, int c, int v, const tree* t, const char* label);
  void dbcon(int k, int r, int v, const tree* t, const char* label);
  void db_init(int k, int r, const tree* t, const char* label);
  void print_bcdb(FILE* file);

  // ---- parameters, fits and plots ----
  void lock_params();
  void lock_array_param(paramrec& p);
  void lock_matrix_param(paramrec& p);
  // A new tree: the definition expanded for the record modifier's compartment.
  tree* expand_param(const tree* t);
  void build_fits();
  void cse_fits();
  void summarize_fits();
  void dbfit(int f, int c, const tree* t, const char* label);
  void build_plots();
  void summarize_plots();
  void dbpl(int p, int c, const tree* t, const char* label);

  pderec* problem = nullptr;
  paramtable param_table;
  eqnvector initial_equations;
  eqnvector equations;
  treevector initial_values;
  // The initial eigenvalue the reader keeps; owned here.
  tree* initial_lambda = nullptr;
  treevector2 initial_trees;
  bcvector bc_table;
  constraintvector constraint_table;
  constraintvector global_table;
  fitting fit_table;
  forloops loop_stack;
  treevector spacing_trees;
  modifier* tree_modifier = nullptr;
};

namespace rdexpr {

// True, with its value, when the tree simplifies to a constant.
// The tree is simplified in place first.
bool if_constant(formulas& f, tree*& t, double& value);

}  // namespace rdexpr
