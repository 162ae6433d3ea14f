// Locator placement: the Jacobian of the geometric map and its inverse, cell measures,
// normals and tangents, and values of nodal data at the point.
#include "engine/expr/locator.h"

#include <cmath>
#include <cstring>

#include "baselib/numerics/triangle.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/basisfun.h"
#include "engine/expr/quadrature.h"

locator::locator() = default;

locator::locator(element& e) { set_element(e); }

locator::~locator() = default;

// Sizes the basis tables for the cell and drops the flags of the last placement. It places no
// point: point, jac and grad keep their old contents until one of the localize or locate calls
// follows.
void locator::set_element(element& e) {
  elem = &e;
  // A table resized here no longer holds what its key says.
  if (values.length() != e.nodes || lgrads.rows != e.dim || lgrads.cols != e.nodes) values_key = basis_key{};
  // The key is tested before these resizes, because afterwards the sizes agree and a stale key
  // would pass for a match.
  if (values.length() != e.nodes) values.resize(e.nodes);
  if (lgrads.rows != e.dim || lgrads.cols != e.nodes) lgrads.Resize(e.dim, e.nodes, 0);
  side = edge = spare = node = 0;
  normal_valid = tangent_valid = values_valid = kernels_valid = 0;
}

// Clears the flags only. The basis keys stay, so eval_basis at the same local point of the next
// cell can find its tables still good.
void locator::clear_caches() { normal_valid = tangent_valid = values_valid = kernels_valid = 0; }

// Sums node coordinates times local gradients for the first dim coordinates, the last one being 1
// minus the others. Columns from dim on are not written, so callers pass J zeroed.
void locator::map_jacobian(const lcoords& at, double (&J)[3][3]) {
  element& e = *elem;
  if (!xgrads_key.holds(at, e.xbasis)) basisfun::gradients(at, xgrads, e.xbasis);
  int d = e.dim;
  for (int k = 0; k < d; ++k) {
    const double* g = xgrads.row(k + 1);
    double x = 0, y = 0, z = 0;
    for (int i = 1; i <= e.xnodes; ++i) {
      const dpoint3& p = e.coords[i];
      x += p.x * g[i - 1];
      y += p.y * g[i - 1];
      z += p.z * g[i - 1];
    }
    J[0][k] = x;
    J[1][k] = y;
    J[2][k] = z;
  }
}

void locator::jacobian() {
  int d = elem->dim;
  if (d < 1 || d > 3) Thrower::internal_error("ILLEGAL JACOBIAN");
  double J[3][3] = {};
  map_jacobian(local, J);
  for (auto& row : jac)
    for (double& v : row) v = 0;
  for (auto& g : grad) g = dpoint3{};
  // With ends at x = 0 and x = 2, J11 is 0 - 2 = -2: measure is 2, grad[0] is -0.5 and grad[1] is
  // 0.5.
  if (d == 1) {
    double J11 = J[0][0];
    jac[0][0] = J11;
    jac[0][1] = -J11;
    det = measure = std::fabs(J11);
    // The signed inverse: cells run in either direction along their interval.
    double e = J11 != 0 ? 1 / J11 : -1;
    grad[0] = {e, 0, 0};
    grad[1] = {-e, 0, 0};
    return;
  }
  // The gradients are the rows of the inverse of J, and the third is minus the sum of the first
  // two. For vertices (0,0), (1,0), (0,1) dd is 1, measure 0.5, and the gradients are (-1,-1),
  // (1,0), (0,1).
  if (d == 2) {
    double J11 = J[0][0], J12 = J[0][1], J21 = J[1][0], J22 = J[1][1];
    jac[0][0] = J11;
    jac[0][1] = J12;
    jac[0][2] = -J11 - J12;
    jac[1][0] = J21;
    jac[1][1] = J22;
    jac[1][2] = -J21 - J22;
    double dd = J11 * J22 - J12 * J21;
    det = dd;
    measure = dd / 2;
    double e = dd != 0 ? 1 / dd : 1;
    grad[0] = {e * J22, -e * J12, 0};
    grad[1] = {-e * J21, e * J11, 0};
    grad[2] = {e * (J21 - J22), e * (J12 - J11), 0};
    return;
  }
  for (int r = 0; r < 3; ++r) {
    jac[r][0] = J[r][0];
    jac[r][1] = J[r][1];
    jac[r][2] = J[r][2];
    jac[r][3] = -J[r][0] - J[r][1] - J[r][2];
  }
  double J11 = J[0][0], J12 = J[0][1], J13 = J[0][2];
  double J21 = J[1][0], J22 = J[1][1], J23 = J[1][2];
  double J31 = J[2][0], J32 = J[2][1], J33 = J[2][2];
  // These cofactors carry the opposite sign of the usual ones, so dd is minus the determinant of
  // J. That makes the cell (0,0,0), (1,0,0), (0,1,0), (0,0,1) positive: dd = 1, measure = 1/6. The
  // gradient formulas below use the same sign, so change them together.
  double C1 = J23 * J32 - J22 * J33, C2 = J21 * J33 - J23 * J31, C3 = J22 * J31 - J21 * J32;
  double dd = J11 * C1 + J12 * C2 + J13 * C3;
  det = dd;
  measure = dd / 6;
  // With its sign: an inverted cell keeps correct gradients and shows a negative measure.
  double t = dd != 0 ? 1 / dd : 1;
  grad[0] = {t * C1, t * (J12 * J33 - J13 * J32), t * (J13 * J22 - J12 * J23)};
  grad[1] = {t * C2, t * (J13 * J31 - J11 * J33), t * (J11 * J23 - J13 * J21)};
  grad[2] = {t * C3, t * (J11 * J32 - J12 * J31), t * (J12 * J21 - J11 * J22)};
  grad[3] = -(grad[0] + grad[1] + grad[2]);
}

void locator::localize(const lcoords& l) {
  local = l;
  if (!xvalues_key.holds(local, elem->xbasis)) basisfun::values(local, xvalues, elem->xbasis);
  elem->place(point, xvalues);
  jacobian();
  clear_caches();
}

// Does not call jacobian(), so `first` must already be placed in this same cell; only the point
// and the geometric basis values are made here.
void locator::localize_affine(const lcoords& l, const locator& first) {
  local = l;
  if (!xvalues_key.holds(local, elem->xbasis)) basisfun::values(local, xvalues, elem->xbasis);
  elem->place(point, xvalues);
  std::memcpy(jac, first.jac, sizeof jac);
  for (int k = 0; k < 4; ++k) grad[k] = first.grad[k];
  det = first.det;
  measure = first.measure;
  clear_caches();
}

void locator::localize_at(const lcoords& l, const dpoint3& p) {
  local = l;
  point = p;
  jacobian();
  clear_caches();
}

// The curved bases are integrated by moving this very locator through the quadrature points.
// Afterwards it stands at the last of them with its caches cleared, so place it again before
// further use.
double locator::cell_measure(int dimension) {
  element& e = *elem;
  switch (e.xbasis) {
    case lin2:
    case lin3:
    case lin4:
      return distance(e.coords[1], e.coords[2]);
    case tri3: {
      const dpoint3 &p1 = e.coords[1], &p2 = e.coords[2], &p3 = e.coords[3];
      // Signed in the plane: (0,0), (1,0), (0,1) gives 0.5, and swapping two vertices gives -0.5.
      if (dimension == 2) return ((p2.x - p1.x) * (p3.y - p1.y) - (p2.y - p1.y) * (p3.x - p1.x)) / 2;
      return triangle_area(p1, p2, p3);
    }
    case tri6:
    case tri9:
    case tet10:
    case tet20: {
      const quadrature& q = basis_quadrature[e.xbasis];
      double sum = 0;
      for (int i = 1; i <= q.count; ++i) {
        localize(q.points[i]);
        sum += measure * q.weights[i];
      }
      return sum;
    }
    case tet4:
      return tet_signed_volume(e.coords[1], e.coords[2], e.coords[3], e.coords[4]);
    default:
      Thrower::internal_error(format_text("CELL_AREA BAD xbasis=%d", e.xbasis).c_str());
  }
}

// Reads grad, so the locator must be placed and `side` set first.
int locator::face_normal() {
  normal_valid = 1;
  if (side >= 1 && side <= 4) {
    normal = -grad[side - 1];  // the gradient of Lk points into the cell, towards vertex k
    normal.normalize();
  } else {
    normal = dpoint3{};
    // Without a side the normal is the zero vector, and the flag returned is that of on_boundary.
    normal_valid = on_boundary;
  }
  return normal_valid;
}

int locator::edge_tangent() {
  tangent_valid = 1;
  tangent = dpoint3{};
  if (elem->dim <= 2) {
    if (side >= 1 && side <= 3) {
      const dpoint3& g = grad[side - 1];
      // The inward gradient turned clockwise, which is the outward normal turned counterclockwise.
      // On side 3 of the triangle (0,0), (1,0), (0,1) the gradient (0,1) gives the tangent (1,0).
      tangent = {g.y, -g.x, 0};
      tangent.normalize();
    } else {
      tangent_valid = 0;
    }
    return tangent_valid;
  }
  // The edge's direction as the difference of the gradients of its two coordinates.
  static constexpr int kEdgePairs[7][2] = {{0, 0}, {0, 1}, {2, 1}, {0, 2}, {0, 3}, {3, 1}, {2, 3}};
  if (edge >= 1 && edge <= 6) {
    tangent = grad[kEdgePairs[edge][0]] - grad[kEdgePairs[edge][1]];
    tangent.normalize();
  } else {
    tangent_valid = 0;
  }
  return tangent_valid;
}

// Call this after the placement, since each localize clears normal_valid again.
void locator::set_normal(double x, double y, double z) {
  normal = {x, y, z};
  normal.normalize();
  normal_valid = 1;
}

void locator::set_normal(const dpoint3& p) {
  normal.normalize(p);
  normal_valid = 1;
}

void locator::set_tangent(const dpoint3& p) {
  tangent.normalize(p);
  tangent_valid = 1;
}

// The basis is evaluated on first use at a point. Element nodes count from 1, and nodix turns each
// into the global index of u.
double locator::value(const dvector& u) {
  if (!values_valid) eval_basis();
  const int* nodix = elem->nodix.buf;
  double sum = 0;
  for (int i = 1; i <= elem->nodes; ++i) sum += values[i] * u[nodix[i]];
  return sum;
}

// Here v is indexed by element node directly, without nodix.
double locator::value_local(const dvector& v) {
  if (!values_valid) eval_basis();
  double sum = 0;
  for (int i = 1; i <= elem->nodes; ++i) sum += values[i] * v[i];
  return sum;
}

dpoint locator::value2(const dpointvector& u) {
  if (!values_valid) eval_basis();
  const int* nodix = elem->nodix.buf;
  double x = 0, y = 0;
  for (int i = 1; i <= elem->nodes; ++i) {
    x += values[i] * u[nodix[i]].x;
    y += values[i] * u[nodix[i]].y;
  }
  return {x, y};
}
