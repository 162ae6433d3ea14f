// Element set-up, point interpolation, straight-image size and the dump.
#include "engine/expr/element.h"

#include "baselib/numerics/triangle.h"
#include "engine/expr/basisfun.h"

// Fixes a cell's bases and sizes its lists, then maps local points to global ones and measures the
// cell's straight image. Both constructors go through set_basis, which sets the node counts that
// the other methods loop over. The node positions are filled in from outside afterwards, and
// place, volume and print read them from coords.
element::element() { set_basis(no_basis); }

element::element(int b) { set_basis(b); }

element::~element() = default;

void element::set_basis(int b) {
  if (!is_basis_id(b)) basisfun::illegal_basis(b);
  basis = xbasis = static_cast<uint8_t>(b);
  nodes = xnodes = basisinfo.nodes[b];
  dim = basisinfo.dim[b];
  curved = basisinfo.order[b] > 1;
  linbasis = basisinfo.linear_basis[b];
  centroid = centroid_coords[dim];
  basisfun::values(centroid, linvalues, linbasis);
  basisfun::gradients(centroid, lingrads, linbasis);
  if (nodix.length() != nodes) nodix.resize(nodes);
  if (nabor.length() != dim + 1) nabor.resize(dim + 1);
  if (coords.length() != nodes) coords.resize(nodes);
  cell = region = 0;
  sarea = qvolume = 0;
}

void element::interpolate_point(dpoint3& out, const lcoords& local) {
  basisfun::values(local, xvalues, xbasis);
  place(out, xvalues);
}

// Only the first xnodes positions enter the sum, so with a geometric basis lower than the field
// basis the remaining nodes do not affect the map.
void element::place(dpoint3& out, const dvector& at) const {
  double x = 0, y = 0, z = 0;
  for (int i = 1; i <= xnodes; ++i) {
    const dpoint3& p = coords[i];
    x += at[i] * p.x;
    y += at[i] * p.y;
    z += at[i] * p.z;
  }
  out = {x, y, z};
}

double element::volume() {
  switch (dim) {
    case 1:
      sarea = distance(coords[1], coords[2]);
      break;
    case 2:
      sarea = triangle_area(coords[1], coords[2], coords[3]);
      break;
    case 3:
      sarea = tet_signed_volume(coords[1], coords[2], coords[3], coords[4]);
      break;
    default:
      // sarea keeps its earlier value here, unlike in the three cases above.
      return 0;
  }
  return sarea;
}

void element::print(FILE* file, const char* title) const {
  std::fprintf(file, "%s ELEMENT %s CURVED=%d\n", title, basisinfo.name[basis], curved);
  for (int j = 1; j <= nodes; ++j)
    std::fprintf(file, "[%d] %d (%g,%g,%g)\n", j, nodix[j], coords[j].x, coords[j].y, coords[j].z);
  std::fprintf(file, "SAREA=%g \n", sarea);
}
