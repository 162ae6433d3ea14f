// One point inside an element: its global and local position, the Jacobian of the
// geometric map and the local-coordinate gradients, and cached basis values and kernels.
#pragma once
#include <cstdint>
#include <cstring>

#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dpoint.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/element.h"

// Which basis a table of reference values was made for and at which local point: the
// values of a basis there are the same in every cell, so a locator placed at the same
// quadrature point of the next cell keeps them instead of making them again.
struct basis_key {
  lcoords at;
  int basis = -1;
  // Whether the table is for `b` at `l` (bit for bit); if not, it is marked so.
  // Asked at every placement, so made where it is called.
  bool holds(const lcoords& l, int b) {
    if (basis == b && std::memcmp(at.L, l.L, sizeof at.L) == 0) return true;
    at = l;
    basis = b;
    return false;
  }
};

class locator {
 public:
  locator();
  explicit locator(element& e);
  ~locator();
  locator(const locator&) = delete;
  locator& operator=(const locator&) = delete;

  // ---- placement ----
  void set_element(element& e);
  // jac, det, measure and grad from the geometric basis at `local`.
  void jacobian();
  void localize(const lcoords& l);
  // As localize in a straight cell, whose map is affine: the Jacobian and gradients are
  // those of `first`, placed in the same cell, and are copied instead of made again.
  void localize_affine(const lcoords& l, const locator& first);
  // Whether a geometric basis maps affinely (its Jacobian the same at every point).
  static bool affine(int xbasis) { return xbasis == lin2 || xbasis == tri3 || xbasis == tet4; }
  // As localize, with the global point already known.
  void localize_at(const lcoords& l, const dpoint3& p);
  // Local coordinates of a global point (outside the cell they leave [0,1]); returns
  // the Newton iterations taken, 0 for the straight cells inverted in closed form.
  int locate(const dpoint3& p);
  int locate(const dpoint& p);

  // ---- geometry ----
  // Length, area or volume of the element by its geometric basis.
  double cell_measure(int dimension);
  // Outward unit normal of `side`; returns normal_valid.
  int face_normal();
  // Unit tangent of `side` (1-D, 2-D) or of `edge` (3-D); returns tangent_valid.
  int edge_tangent();
  void set_normal(double x, double y, double z);
  void set_normal(const dpoint3& p);
  void set_tangent(const dpoint3& p);

  // ---- values of nodal data (u indexed by global node, values by element node) ----
  double value(const dvector& u);
  double value_local(const dvector& values);
  dpoint value2(const dpointvector& u);

  // ---- basis values, derivatives and kernels ----
  void eval_basis();
  void eval_gradients();
  // Values, gradients and kernels of another basis (the error-estimate bases).
  void eval_basis_as(int b);
  void kernel_x(dvector& list, int count, const dmatrix& lgrad);
  void kernel_y(dvector& list, int count, const dmatrix& lgrad);
  void kernel_z(dvector& list, int count, const dmatrix& lgrad);
  void kernel_xx(dvector& list, int count, int b);
  void kernel_xy(dvector& list, int count, int b);
  void kernel_xz(dvector& list, int count, int b);
  void kernel_yy(dvector& list, int count, int b);
  void kernel_yz(dvector& list, int count, int b);
  void kernel_zz(dvector& list, int count, int b);
  // Direction 0 none, 1 x, 2 y, 3 z; kind 0 value or first derivative, kind 1..3 a
  // second derivative whose first direction is x, y or z.
  double derivative(int direction, int kind, int third, const dvector& u);
  void derivative_kernel(dvector& list, int direction, int kind);
  double deriv_x(const dvector& u);
  double deriv_y(const dvector& u);
  double deriv_z(const dvector& u);
  double deriv_xx(const dvector& u);
  double deriv_xy(const dvector& u);
  double deriv_xz(const dvector& u);
  double deriv_yy(const dvector& u);
  double deriv_yz(const dvector& u);
  double deriv_zz(const dvector& u);
  [[noreturn]] static void bad_selector(int direction, int kind, int basis);

  element* elem = nullptr;  // not owned
  uint8_t side = 0;         // 1..dim+1, the side opposite vertex k being k; 0 none
  uint8_t edge = 0;         // 3-D: 1..6; 0 none
  uint8_t spare = 0;
  uint8_t node = 0;      // element node the point was placed at
  uint8_t altnodes = 0;  // node count of the last eval_basis_as basis
  uint8_t normal_valid = 0;
  uint8_t tangent_valid = 0;
  uint8_t on_boundary = 0;
  uint8_t values_valid = 0;
  uint8_t kernels_valid = 0;
  dpoint3 point;
  dpoint3 normal;
  dpoint3 tangent;
  lcoords local;
  double det = 0;
  double measure = 0;  // |J| in 1-D, det/2 in 2-D, det/6 in 3-D
  double weight = 0;
  double area_vector[3] = {0, 0, 0};
  double jac[3][4] = {};  // d(x, y, z) / d(L1..L4)
  dpoint3 grad[4];        // gradient of L1..L4 (GradP, GradQ, GradR, GradS)

  dvector values;
  dvector kx, ky, kz;
  dmatrix lgrads;
  dvector S11, S12, S13, S22, S23, S33;
  dvector values2;  // test-function values the evaluator may modify
  dvector altvalues;
  dvector altkx, altky, altkz;
  dmatrix altgrads;
  dvector xvalues;  // geometric basis at the point
  dmatrix xgrads;   // and its local gradients

 private:
  basis_key values_key, alt_key, xvalues_key, xgrads_key;
  void clear_caches();
  // Local gradients of the geometric basis at `at` (element storage) and from them
  // J(r,k) = d(coordinate r)/dLk for k = 1..dim.
  void map_jacobian(const lcoords& at, double (&J)[3][3]);
  // The Newton inversion of curved maps in dimension d.
  int newton_locate(int d);
  // Newton steps along a curved line from the straight guess in `local`.
  int newton_locate_line();
  // Kernel entries of a first derivative (component c of the local-coordinate gradients).
  void first_kernel(dvector& list, int count, const dmatrix& lgrad, int c);
  // The kernels of every direction of the cell, as first_kernel makes each.
  void direction_kernels(dvector& x, dvector& y, dvector& z, int count, const dmatrix& lgrad);
  // Second local derivatives of b at `local` into S11..S33 by the element's dimension.
  void second_locals(int b);
  // Factors of S11, S12, S13, S22, S23, S33 in the (p, q) second derivative; false
  // when the element lacks one of the directions.
  bool second_factors(int p, int q, double (&c)[6]) const;
  void second_kernel(dvector& list, int count, int b, int p, int q);
  double second_value(const dvector& u, int p, int q);
  double first_value(const dvector& u, int c);
};
