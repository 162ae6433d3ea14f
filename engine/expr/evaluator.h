// Numeric evaluation context of expression trees: the bound problem, the current
// element and point, the quadrature rules and points, the time, and the scratch
// stacks and stores that keep evaluation free of allocation once they have grown.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "baselib/containers/bitvector.h"
#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/dvector2.h"
#include "baselib/containers/dvectorv.h"
#include "baselib/containers/lvectorv.h"
#include "baselib/containers/nvector.h"
#include "baselib/numerics/dcomplex.h"
#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dmatrixpool.h"
#include "baselib/numerics/dpoint.h"
#include "baselib/numerics/dtensor.h"
#include "engine/expr/locvector.h"
#include "engine/expr/quadrature.h"

class element;
class formulas;
class locator;
class meshview;
class paramtable;
class pderec;
class tree;

class evaluator {
 public:
  // Messages of the traps that several entries share.
  static constexpr const char* kScalarRequired = "A Scalar Value is required.";
  static constexpr const char* kVectorRequired = "A Vector Value is required.";
  static constexpr const char* kNoLocation =
      "A Scalar Evaluation has encountered\na Field value with no Location Specified";
  static constexpr const char* kBadArgument = "Illegal Function Argument";
  static constexpr const char* kNormalOffBoundary = "NORMAL must be Evaluated on a Boundary.";
  static constexpr const char* kTangentOffBoundary = "TANGENTIAL must be Evaluated on a Boundary.";

  evaluator();
  ~evaluator();
  evaluator(const evaluator&) = delete;
  evaluator& operator=(const evaluator&) = delete;

  // ---- the record and its context ----
  void bind(pderec* problem);
  // Volume and surface rules for the space dimension and basis order.
  void set_quadrature(int dimension, int order);
  void set_locator(locator* loc);
  void locate(element& e, locator& loc, meshview* mesh);
  // The element and locator of the engine record that holds this evaluator: bind puts
  // it back on them, so that a point asked of it afterwards always has a place.
  void set_home(element* e, locator* loc);
  void to_home();
  // ERRLIM, XERRLIM and TERRLIM from their definitions; one below the least error
  // limit is a script error at its definition.
  void eval_time_params();
  static constexpr double kLeastErrorLimit = 1e-12;
  // The global value of a parameter (staged ones at the current stage); 0 below 1.
  double param_value(int index);
  [[noreturn]] void trap(tree* at, const char* message);
  [[noreturn]] void illegal_op(tree* at);

  // ---- scalar values ----
  double eval(tree* t);
  double eval_leaf(tree* t);
  double eval_unary(tree* t, double x);
  double power(double base, double exponent, tree* at);
  double table_value(tree* t);
  double table_coord(int code);
  // The values of t at points 1..n of locs, each node visited once for all of them,
  // left in lane_values[0..n-1] as the walk point by point would give them; false
  // (the status bits as they were) where that walk is needed: nodes with effects
  // beyond their value, or a rule that would stop with a message.
  bool point_lanes(tree* t, locvector& locs, int n);

  // ---- complex and vector values ----
  // The class of the result (Complex), 0 for a null tree (z unchanged).
  int eval_complex(dcomplex& z, tree* t);
  int eval_complex_root(dcomplex& z, tree* t);
  // 1 for a vector, 0 for a scalar (v = (value, 0, 0)) or a null tree (v unchanged).
  int eval_vector(dpoint3& v, tree* t);
  double vector_scalar(tree* t);

  // ---- array and matrix values ----
  // The value class made: Scalar (a one-element result) or Array; a null tree leaves out as it is.
  int eval_array(dvector& out, tree* t);
  int eval_array_at(dvector& out, tree* t, const dpoint3& p);
  int array_unary(dvector& out, tree* t);
  // The left operand's class, or BADVALUE when neither side is an array.
  int array_binary(dvector& out, tree* t);
  // Scalar (a 1 x 1 result) or Matrix; a null tree leaves out as it is.
  int eval_matrix(dmatrix& out, tree* t);
  int eval_matrix_at(dmatrix& out, tree* t, const dpoint3& p);
  int matrix_unary(dmatrix& out, tree* t);
  int matrix_binary(dmatrix& out, tree* t);

  // ---- element integration ----
  void volume_points(element& e, int basis);
  void surface_points(element& e);
  // Pairs each point of face `f` with the same point of face `f2` of `e2`, the cell
  // across a JUMP or CONTACT interface, placed among `other`'s face points, so that
  // JUMP reads both sides; the pairing lasts until the next volume or face points.
  void pair_face(int f, evaluator& other, element& e2, int f2);
  // Pairs the current point, a node placed on its own, with `far`, the same point in
  // the cell across a jump interface; null leaves it unpaired.
  void pair_point(locator* far) {
    point_near = far ? cur_loc : nullptr;
    point_far = far;
  }
  double volume_integral(tree* t);
  double surface_integral(tree* t, int face);
  void volume_moments(tree* t, double& sum, double& sum2);
  void vector_basis_integral(dvector2& out, tree* t);
  void basis_integral(dvector& out, tree* t);
  void surface_basis_integral(dvector& out, tree* t, int face);
  void element_vector(dmatrix& out, tree* t);
  void element_matrix(dmatrix& out, tree* t);
  void element_gradient_matrices(dmatrix& mx, bool fx, dmatrix& my, bool fy, dmatrix& mz, bool fz, tree* t);
  void surface_element_matrix(dmatrix& out, tree* t, int face);
  // Adds the face integral of t times the test basis times the q-derivative of the trial
  // basis into out (the nodes by the nodes, sized by the caller).
  void add_surface_gradient_matrix(dmatrix& out, tree* t, int face, int q);
  void upwind_basis(tree* diffusion, tree* velocity, double factor);
  double upwind_factor(double a, const dpoint3& v, double h);
  double surface_value(tree* t);

  // ---- point values ----
  double value(tree* t);
  double value_at2(tree* t, const dpoint& p);
  double value_at3(tree* t, const dpoint3& p);
  double value_at_node(tree* t, const dpoint3& p, int compartment);
  int vector_value(dpoint3& v, tree* t);
  int vector_value_at(dpoint3& v, tree* t, const dpoint3& p);
  void eval_point(dpoint3& p, tree* t, int n);

  // ---- basis arrays ----
  void eval_basis_array(dvector& out, tree* t);
  void basis_array_value(dvector& out, tree* t, const bitvector* context);
  void basis_values(dvector& out, tree* t);
  // VAL in a basis array: its value, or its derivatives in the cell of its point.
  void val_basis_array(dvector& out, tree* t);
  void basis_vector(dvector& out, int d, bool second);
  // The test functions basis_vector copies, read in place at the current point.
  const dvector& test_functions(int d, bool second);
  void basis_vector_value(dvector& out, tree* t);
  void basis_matrix(dmatrix& out, tree* t);
  // basis_matrix but for a negation at the root, left to the caller: true when the
  // point's matrix is -out.
  bool point_matrix(dmatrix& out, tree* t);
  void surface_basis_array(dvector& out, tree* t);
  // M[i][j] = a_j b_i; M is len(b) x len(a).
  void outer_product(dmatrix& m, const dvector& a, const dvector& b);
  void outer_product_add(dmatrix& m, const dvector& a, const dvector& b, double x);

  // ---- members, in declared order ----
  int32_t depth = 0;
  // Bit 0: a division was guarded; bit 1: a square root of a negative number.
  uint8_t status = 0;
  // Every IF, MIN and MAX shifts it left; bit 0 then tells the branch taken.
  uint32_t branch_bits = 0;
  dvector2 arg_frames;
  nvector call_ids;
  pderec* problem = nullptr;
  ::formulas* formulas = nullptr;
  paramtable* params = nullptr;
  quadrature vol_rule;
  quadrature surf_rule;
  locvector vol_locs;
  locvector face_locs[5];
  locator* cur_loc = nullptr;
  uint8_t nbasis = 0;
  uint8_t nvol = 0;
  uint8_t ipoint = 0;
  uint8_t nsurf = 0;
  uint8_t upwinded = 0;
  // Set while the trial functions of a Jacobian are those of the cell across a jump
  // interface, read at each point's partner.
  uint8_t far_trial = 0;
  element* cur_elem = nullptr;
  element* home_elem = nullptr;
  locator* home_loc = nullptr;
  double time = 0;
  // The value of the marker that differentiation leaves on the terms of a JUMP: 1,
  // or 0 to leave those terms out.
  double jump_delta = 1;
  // The evaluator holding the points of face `across_face` of the cell across a jump
  // interface, paired point by point with face `paired_face` here; none otherwise.
  evaluator* across = nullptr;
  uint8_t paired_face = 0;
  uint8_t across_face = 0;
  // VAL derivatives in a basis array: 0 those of the VAL point's own cell, where
  // they are found; -1 none; a fit record's number only its VAL's, in any cell, with
  // the trial functions left out (the terms of that VAL's derivative alone).
  int val_apart = 0;
  // A node's point and its partner across a jump interface (`pair_point`).
  locator* point_near = nullptr;
  locator* point_far = nullptr;
  dvector2* values = nullptr;
  dvector2* rates = nullptr;
  // The compartment set of the integral operators of a basis array.
  const bitvector* integ_ctx = nullptr;
  dvectorv scratch_vecs;
  dmatrixv scratch_mxs;
  // The trial and test vectors of a point matrix's integrals, in the tree's order.
  struct basis_term {
    const dvector* trial;
    const dvector* test;
  };
  std::vector<basis_term> basis_terms;
  dvector cse_values;
  dvector sum_values;
  dpoint3vector cse_points;
  dvector2 cse_arrays;
  dtensor spline_work;
  dvectorpool vec_pool;
  lvectorpool ivec_pool;
  dmatrixpool mx_pool;
  tree* root = nullptr;
  tree* node = nullptr;
  // The point values of point_lanes, a run of lane_count per node being formed.
  std::vector<double> lane_values;
  locvector* lane_points = nullptr;
  int lane_count = 0;

 private:
  // The definition tree of a parameter (staged ones at the current stage).
  tree* param_tree(int index);
  // An error limit's value; zero_defaults lets a value not above 0 stand for ERRLIM.
  double error_limit(int index, const char* name, bool zero_defaults);
  // Scalar rules by operator class.
  double eval_binary(tree* t, double l, double r);
  double eval_weird(tree* t);
  double eval_complex_real(tree* t);
  double call_function(tree* t);
  double function_argument(tree* t);
  double sum_over(tree* t);
  double field_value(tree* t, const dvector2* vectors, int history);
  // The sum over points 1..n of locs of the weight times the value of t there.
  double weighted_sum(tree* t, locvector& locs, int n);
  // point_lanes by operator class: the node's values in lane_values from `at` on;
  // 0 where the walk is needed, 1 for values that differ by point, 2 for one value
  // at every point.
  int lanes_node(tree* t, size_t at);
  int lanes_leaf(tree* t, size_t at);
  int lanes_unary(tree* t, size_t at);
  int lanes_binary(tree* t, size_t at);
  // l = l op r over n lanes; false where a point would stop with a message.
  bool binary_lanes(int op, double* l, const double* r, int n);
  // JUMP: the value here less the value at the partner across the interface.
  double jump_value(tree* t);
  // The current point seen from the cell across a jump interface, null when unpaired.
  locator* partner();
  // Computes the result of a fit-table operator when it is not valid.
  void validate_fit(tree* t);
  // The result of a fit-table operator (FIT, SAVE, LUMP, integrals, extremes, VAL),
  // computed first when it is not valid.
  double fit_value(tree* t);
  // XBOUNDARY, YBOUNDARY, ZBOUNDARY: the boundary's coordinate at the point the
  // operator gives, or at the current point for the form with a name only.
  double boundary_position(tree* t);
  // A VAL's derivatives by the variable its node names, as the record's last
  // validation left them; "VAL undefined" when it left none.
  const dvector& val_derivatives(tree* t);
  [[noreturn]] void invalid_fit(tree* t);
  double array_element(tree* t, double index);
  double matrix_element(tree* t, double row, double col);
  double random_deviate();
  double febasis_norm(tree* t);
  // The compartment of the current element, 0 without one.
  int compartment() const;
  int space_dimension() const;
  bool has_cell() const;

  // Complex and vector pieces.
  int complex_operand(dcomplex& z, tree* t);
  void vector_operand(dpoint3& v, tree* t, tree* at);
  void unit_normal(dpoint3& n, tree* at, const char* message);
  double vector_scalar_2d(tree* t);
  double vector_scalar_3d(tree* t);
  double vector_scalar_1d(tree* t);
  double component_value(tree* t, int k);

  // Scratch stacks: take the next free vector or matrix, give back by restoring a length.
  dvector& take_vector();
  dmatrix& take_matrix();

  // Basis-array pieces.
  void basis_binary(dvector& out, int op, tree* t, double s);
  void basis_integral_op(dvector& out, tree* t);
  // A boundary integral of a constraint's row: over the sides of the cell that its fit
  // record selects.
  void basis_boundary_integral(dvector& out, tree* t);
  void basis_vector_op(dvector& out, tree* t);
  void basis_vector_op_2d(dvector& out, tree* t);
  void basis_vector_op_3d(dvector& out, tree* t);
  void basis_vector_op_1d(dvector& out, tree* t);
  // Point matrices: the integrals' vectors made in the tree's order, then combined.
  void gather_terms(tree* t);
  const dvector& trial_functions(tree* t);
  void sum_terms(dmatrix& M, tree* t, int first);
  // M = the matrix of t from its gathered terms, the negation at the root left out
  // when it returns true.
  bool combine_terms(dmatrix& M, tree* t);
  // out += weight x the matrix of t from its gathered terms, entry by entry without a
  // matrix of the point's own, when t chains integrals of one shape (two columns or
  // more) that fits out on one running value; false (nothing done) otherwise.
  bool add_direct_sum(dmatrix& out, tree* t, bool any_shape);
  void basis_divide_error(double y, double x);
  void vector_mismatch(tree* t, const dvector& v1, const dvector& v2);
  void vector_mismatch_test(tree* t, const dvector& v1, int test);
  void face_weights(locator& loc, int face, double w);
  double face_weight(const locator& loc, int selector) const;
  void point_normal(tree* at);
  void zero_matrix(dmatrix& m, int rows, int cols);
  // out += weight x the point's matrix of t, made in B; false (B left as that matrix)
  // when its columns are not out's and any_shape is not set.
  bool add_point_matrix(dmatrix& out, dmatrix& B, tree* t, bool any_shape);
};

// Values that leave the current point: EVAL at another point of the mesh.
namespace treeval {
double evalat(evaluator& ev, tree* t);
}
