// Geometry of one cell: the element fill, centroids by basis, the point-in-cell
// measures of lines, triangles and tetrahedra, barycentric maps and the cell makers.
#include <algorithm>
#include <cmath>

#include "baselib/numerics/dplane.h"
#include "baselib/numerics/segment2.h"
#include "baselib/numerics/triangle.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/coremesh.h"

namespace {

// The measure returned for a cell with no area or volume. Measures are negative inside and
// positive outside, so this reads as far outside.
constexpr double kDegenerate = 1e300;

// Doubled signed area of (a, b, x) in x and y.
double area2(const dpoint3& a, const dpoint3& b, const dpoint3& x) {
  return (b.x - a.x) * (x.y - a.y) - (b.y - a.y) * (x.x - a.x);
}

// q1..q3 of a triangle: minus its barycentric coordinates; false when degenerate.
bool tri_minus_coords(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& x, double (&q)[3]) {
  // D is minus the doubled signed area, which gives the q their sign and makes them independent of
  // the triangle's orientation. For (0,0), (1,0), (0,1) and x = (0.25,0.25), D is -1 and q is
  // -0.5, -0.25, -0.25.
  double D = (p1.y - p3.y) * (p2.x - p1.x) - (p1.x - p3.x) * (p2.y - p1.y);
  if (D == 0) return false;
  q[0] = area2(p2, p3, x) / D;
  q[1] = area2(p3, p1, x) / D;
  q[2] = area2(p1, p2, x) / D;
  return true;
}

// Barycentric coordinates of a tetrahedron through its face planes; false when flat.
bool tet_coords(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& p4, const dpoint3& x,
                double (&l)[4]) {
  // Plane k leaves out vertex k + 1, and the vertex orders keep the four normals consistent, so
  // that all coordinates are positive inside.
  const dplane planes[4] = {dplane(p2, p4, p3), dplane(p3, p4, p1), dplane(p1, p4, p2), dplane(p1, p2, p3)};
  double v6 = planes[3].distance(p4) * planes[3].A;
  // A flat cell gives the degenerate measure, as a degenerate triangle does.
  if (v6 == 0 || !std::isfinite(v6)) return false;
  // The same product that gave v6, taken at x instead of p4; at x = p4 the last coordinate is
  // therefore 1.
  for (int k = 0; k < 4; ++k) l[k] = planes[k].distance(x) * planes[k].A / v6;
  return true;
}

}  // namespace

// Fills an element from the mesh rows, taking coordinates from the given positions, which are
// indexed by node number like POS. The element can be reused from cell to cell.
void coremesh::fill_element(element& e, int cell, int b, const dpoint3vector& positions) const {
  e.cell = cell;
  e.region = CELLREG[cell];
  e.xbasis = static_cast<uint8_t>(b);
  e.xnodes = basisinfo.nodes[b];
  e.curved = basisinfo.order[b] > 1;
  const int32_t* nabors = NABOR.row(cell);
  for (int k = 1; k <= dim + 1; ++k) e.nabor[k] = nabors[k - 1];
  const int32_t* nodes = NODIX.row(cell);
  for (int i = 1; i <= nodes_per_cell; ++i) {
    int n = nodes[i - 1];
    e.nodix[i] = n;
    // Row entries below 1 name no node and get zero coordinates instead of an index outside the
    // array.
    e.coords[i] = n >= 1 ? positions[n] : dpoint3{};
  }
  // Resized only when the shape differs, so going through cells of one basis does not allocate for
  // each.
  if (e.xvalues.length() != e.xnodes) e.xvalues.resize(e.xnodes);
  if (e.xgrads.rows != dim || e.xgrads.cols != e.xnodes) e.xgrads.Resize(dim, e.xnodes, 0);
}

// Combines the nodes of the cell with fixed weights that sum to 1 for each basis. The triangle and
// tetrahedron weights are the shape functions at the middle of the cell. All nodes of the basis
// must be valid, as POS is indexed unchecked.
dpoint3 coremesh::cell_centroid(int cell, int b) {
  const int32_t* nodes = NODIX.row(cell);
  auto P = [&](int i) -> const dpoint3& { return POS[nodes[i - 1]]; };
  auto sum = [&](int from, int to) {
    dpoint3 s;
    for (int i = from; i <= to; ++i) s = s + P(i);
    return s;
  };
  switch (b) {
    case lin2:
      return dpoint3{(P(1).x + P(2).x) * 0.5, 0, 0};
    case lin3:
      // The line weights average x along the cell, as Simpson's rules do, instead of taking its
      // value at the middle.
      return dpoint3{(P(1).x + P(2).x + 4 * P(3).x) / 6, 0, 0};
    case lin4:
      return dpoint3{(P(1).x + P(2).x + 3 * (P(3).x + P(4).x)) / 8, 0, 0};
    case tri3:
      return sum(1, 3) / 3;
    case tri6:
      // On straight sides with centred midpoints, the midpoints sum to the same S as the corners,
      // and 4/9 S - 1/9 S gives S/3, the plain mean.
      return -1.0 / 9 * sum(1, 3) + 4.0 / 9 * sum(4, 6);
    case tri9:
      return -1.0 / 6 * sum(1, 3) + 0.25 * sum(4, 9);
    case tet4:
      return sum(1, 4) / 4;
    case tet10:
      return -0.125 * sum(1, 4) + 0.25 * sum(5, 10);
    case tet20:
      return 5.0 / 128 * sum(1, 4) - 9.0 / 128 * sum(5, 16) + 27.0 / 64 * sum(17, 20);
    default:
      std::fprintf(thread_out(), "MESH BASIS=%s  CELL BASIS=%s\n", basisinfo.name[basis],
                   is_basis_id(b) ? basisinfo.name[b] : "?");
      Thrower::internal_error("Illegal Basis");
  }
}

// ---- point-in-cell measures ----

double coremesh::inlin2(int cell, const dpoint3& p, double* out) {
  TRACE("coremesh2::inlin2");
  const dpoint3& a = POS[NODIX(cell, 1)];
  const dpoint3& b = POS[NODIX(cell, 2)];
  dpoint st;
  segment_coords(st, dpoint{p.x, p.y}, dpoint{a.x, a.y}, dpoint{b.x, b.y});
  double t = st.x;
  out[0] = t;
  out[1] = 1 - t;
  // The nearer end decides: t = 0.25 gives -0.25, inside; t = 1.5 gives 0.5, outside.
  return -std::min(t, 1 - t);
}

// Returns the largest q, which is negative inside, zero on a side and positive outside. A
// degenerate triangle leaves out unwritten.
double coremesh::intri3(int cell, const dpoint3& p, double* out) const {
  double q[3];
  if (!tri_minus_coords(POS[NODIX(cell, 1)], POS[NODIX(cell, 2)], POS[NODIX(cell, 3)], p, q)) return kDegenerate;
  // The weights are rotated: out holds those of vertices 3, 1 and 2 in turn, unlike intet4, which
  // keeps vertex order.
  out[0] = -q[2];
  out[1] = -q[0];
  out[2] = -q[1];
  return std::max({q[0], q[1], q[2]});
}

double intri_points(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& x) {
  double q[3];
  if (!tri_minus_coords(p1, p2, p3, x, q)) return kDegenerate;
  return std::max({q[0], q[1], q[2]});
}

// The element must be filled before locate, which works on it. The call overwrites the locator's
// element and leaves the local coordinates in loc.local for the caller.
double coremesh::intri_curved(int cell, locator& loc) {
  cell_element(*loc.elem, cell);
  loc.locate(loc.point);
  return -std::min({loc.local.L[0], loc.local.L[1], loc.local.L[2]});
}

// The smallest coordinate, negated, so that the sign reads as for triangles. The centroid, with
// four coordinates of 0.25, gives -0.25. A flat cell leaves out unwritten.
double coremesh::intet4(int cell, const dpoint3& p, double* out) const {
  double l[4];
  if (!tet_coords(POS[NODIX(cell, 1)], POS[NODIX(cell, 2)], POS[NODIX(cell, 3)], POS[NODIX(cell, 4)], p, l))
    return kDegenerate;
  for (int k = 0; k < 4; ++k) out[k] = l[k];
  return -std::min({l[0], l[1], l[2], l[3]});
}

double intet_points(const dpoint3& p1, const dpoint3& p2, const dpoint3& p3, const dpoint3& p4, const dpoint3& x) {
  double l[4];
  if (!tet_coords(p1, p2, p3, p4, x, l)) return kDegenerate;
  return -std::min({l[0], l[1], l[2], l[3]});
}

double coremesh::intet_curved(int cell, locator& loc) {
  cell_element(*loc.elem, cell);
  loc.locate(loc.point);
  return -std::min({loc.local.L[0], loc.local.L[1], loc.local.L[2], loc.local.L[3]});
}

// Works from face planes made beforehand, whose distances must be positive towards the inside. The
// products are not divided by the volume, so the sign agrees with intet4 but the size depends on
// the cell.
double coremesh::intet_planes(const patchd* faces, const dpoint3& p) {
  double lowest = faces[0].distance(p) * faces[0].A;
  for (int k = 1; k < 4; ++k) lowest = std::min(lowest, faces[k].distance(p) * faces[k].A);
  return -lowest;
}

int intri_patch(const dpoint3& p0, const dpoint3& p1, const dpoint3& p2, const dpoint3& x, const patchd& patch,
                double t) {
  // Widens the triangle by an amount relative to the patch's A; t = 0.1 gives 0.01 A. Points on an
  // edge pass even with t = 0.
  double tol = t * t * patch.A;
  // With p0, p1, p2 counterclockwise about N, each product is negative inside. An offset of x
  // along N adds nothing, so the distance from the plane is not tested.
  if (dot(cross(x - p0, p1 - p0), patch.N) > tol) return 0;
  if (dot(cross(x - p1, p2 - p1), patch.N) > tol) return 0;
  if (dot(cross(x - p2, p0 - p2), patch.N) > tol) return 0;
  return 1;
}

// ---- barycentric maps ----

double coremesh::tri_interp(const dpoint3& p1, double a, const dpoint3& p2, double b, const dpoint3& p3, double c,
                            const dpoint3& x) {
  double D2 = area2(p1, p2, p3);
  // Without area there are no weights, so the plain mean stands in. Otherwise the values are
  // carried on linearly for x outside the triangle.
  if (D2 == 0) return (a + b + c) / 3;
  return area2(p2, p3, x) / D2 * a + area2(p3, p1, x) / D2 * b + area2(p1, p2, x) / D2 * c;
}

// Takes the weights of x in the cell's POS triangle and applies them to the same nodes in q, so a
// point keeps its relative place when the nodes move. Only x and y decide the weights.
void coremesh::map_tri_point(int cell, const dpoint3& x, const dpoint3vector& q, dpoint3& out) const {
  int a = NODIX(cell, 1), b = NODIX(cell, 2), c = NODIX(cell, 3);
  const dpoint3 &P1 = POS[a], &P2 = POS[b], &P3 = POS[c];
  double D2 = area2(P1, P2, P3);
  if (D2 == 0) {
    out = (q[a] + q[b] + q[c]) / 3;
    return;
  }
  out = area2(P2, P3, x) / D2 * q[a] + area2(P3, P1, x) / D2 * q[b] + area2(P1, P2, x) / D2 * q[c];
}

void coremesh::map_tet_point(int cell, const dpoint3& x, const dpoint3vector& q, dpoint3& out) const {
  int n[4] = {NODIX(cell, 1), NODIX(cell, 2), NODIX(cell, 3), NODIX(cell, 4)};
  const dpoint3 &P1 = POS[n[0]], &P2 = POS[n[1]], &P3 = POS[n[2]], &P4 = POS[n[3]];
  double V = ::tet_volume(P1, P2, P3, P4);
  if (V == 0) {  // flat: the mean, as a degenerate triangle gives
    out = (q[n[0]] + q[n[1]] + q[n[2]] + q[n[3]]) / 4;
    return;
  }
  // Each weight puts x in place of one vertex, in the face orders tet_coords uses; at x = P4 the
  // last is V / V = 1.
  double l[4] = {::tet_volume(P2, P4, P3, x) / V, ::tet_volume(P3, P4, P1, x) / V, ::tet_volume(P1, P4, P2, x) / V,
                 ::tet_volume(P1, P2, P3, x) / V};
  out = l[0] * q[n[0]] + l[1] * q[n[1]] + l[2] * q[n[2]] + l[3] * q[n[3]];
}

// The direction follows the right-hand rule on the vertex order, so swapping two vertices flips
// it.
void coremesh::tri_normal(int cell, dpoint3& out) const {
  const dpoint3& p1 = POS[NODIX(cell, 1)];
  out = cross(POS[NODIX(cell, 2)] - p1, POS[NODIX(cell, 3)] - p1);
  out.normalize();
}

void coremesh::face_centroid(int cell, int face, dpoint3& out) const {
  const uint8_t* f = tet_face_nodes[1][face];
  // The mean of the three corners; side nodes of a curved face do not enter.
  out = (POS[NODIX(cell, f[1])] + POS[NODIX(cell, f[2])] + POS[NODIX(cell, f[3])]) / 3;
}

double coremesh::tet_volume(int a, int b, int c, int d) const { return ::tet_volume(POS[a], POS[b], POS[c], POS[d]); }

// Uses the four corners, so curvature is ignored.
double coremesh::cell_volume(int cell) const {
  return tet_volume(NODIX(cell, 1), NODIX(cell, 2), NODIX(cell, 3), NODIX(cell, 4));
}

// ---- cell makers ----

int coremesh::new_tri(int a, int b, int c, int region) {
  // The row and the three node lists are filled together, because check_mesh requires each to name
  // the other. Neighbours are not set here.
  int cell = new_cell(region);
  NODIX(cell, 1) = a;
  NODIX(cell, 2) = b;
  NODIX(cell, 3) = c;
  new_nodecell(a, cell);
  new_nodecell(b, cell);
  new_nodecell(c, cell);
  made_measure += triangle_area(POS[a], POS[b], POS[c]);
  return cell;
}

int coremesh::new_tet(int a, int b, int c, int d, int region) {
  int cell = new_cell(region);
  NODIX(cell, 1) = a;
  NODIX(cell, 2) = b;
  NODIX(cell, 3) = c;
  NODIX(cell, 4) = d;
  for (int n : {a, b, c, d}) new_nodecell(n, cell);
  // Adds to the running total of made cells, which new_tri feeds with areas.
  made_measure += tet_volume(a, b, c, d);
  return cell;
}
