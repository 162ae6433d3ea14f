// Point location: the point-in-cell test by geometric basis, the neighbour walk toward
// the cell that holds a point (with its ring search), and a locator placed at a node.
#include <algorithm>
#include <cstdlib>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/thrower.h"
#include "engine/mesh/coremesh.h"

namespace {

[[noreturn]] void bad_cell(const char* text, int xbasis) {
  Thrower::internal_error(format_text(text, xbasis, is_basis_id(xbasis) ? basisinfo.name[xbasis] : "?").c_str());
}

}  // namespace

// The primitives keep their own coordinate order (line (t, 1-t), triangle
// (L3, L1, L2)); the locator holds Lk at position k whatever the dimension.
double coremesh::incell(int cell, locator& loc) {
  double out[4];
  lcoords& l = loc.local;
  int xb = XBASIS[cell];
  switch (xb) {
    case lin2:
    case lin3:
    case lin4: {
      double r = inlin2(cell, loc.point, out);
      l = lcoords{{out[1], out[0], 0, 0}};
      return r;
    }
    case tri3: {
      double r = intri3(cell, loc.point, out);
      if (r < 1e300) l = lcoords{{out[1], out[2], out[0], 0}};
      return r;
    }
    case tri6:
    case tri9:
      return intri_curved(cell, loc);
    case tet4: {
      double r = intet4(cell, loc.point, out);
      if (r < 1e300) l = lcoords{{out[0], out[1], out[2], out[3]}};
      return r;
    }
    case tet10:
    case tet20:
      return intet_curved(cell, loc);
    default:
      bad_cell("Bad Cell Type %d(%s)", xb);
  }
}

double coremesh::incell_linear(int cell, const dpoint3& p) {
  double out[4];
  int xb = XBASIS[cell];
  switch (xb) {
    case lin2:
    case lin3:
    case lin4:
      return inlin2(cell, p, out);
    case tri3:
      return intri3(cell, p, out);
    case tet4:
      return intet4(cell, p, out);
    default:
      bad_cell("Bad Cell Geometry %d(%s)", xb);
  }
}

int coremesh::seek_cell(const dpoint3& p, int c, locator& loc, double tol) {
  lvector& order = scratch[kScratchLists - 1];
  const int n = dim + 1;
  order.resize(n);
  visited.resize(0);
  for (;;) {
    visited.push(c);
    cell_element(*loc.elem, c);
    loc.locate(p);
    const double* L = loc.local.L;
    // Sides by increasing coordinate (a handful: insertion sort).
    for (int k = 1; k <= n; ++k) {
      int j = k;
      while (j > 1 && L[order[j - 1] - 1] > L[k - 1]) {
        order[j] = order[j - 1];
        --j;
      }
      order[j] = k;
    }
    if (L[order[1] - 1] > -tol) return c;
    int next = 0;
    for (int i = 1; i <= dim && !next; ++i) {
      int k = order[i];
      if (!(L[k - 1] < -tol)) continue;
      int nb = NABOR(c, k);
      if (nb < 0 && !side_has_bc(c, k)) nb = -nb;
      if (nb > 0) next = nb;
    }
    if (!next) return -c;
    if (visited.find(next) > 0) return ring_search(p, c, loc, tol);
    c = next;
  }
}

// The positive neighbours of a cell (periodic links followed unless the side has a
// condition), appended without repeats.
void coremesh::append_nabors(lvector& ring, int cell) {
  for (int k = 1; k <= dim + 1; ++k) {
    int nb = NABOR(cell, k);
    if (nb < 0 && !side_has_bc(cell, k)) nb = -nb;
    if (nb > 0) ring.push_unique(nb);
  }
}

int coremesh::ring_search(const dpoint3& p, int c, locator& loc, double tol) {
  // Two lists swap roles each round, so their storage is kept from search to search.
  lvector* ring = &ring_;
  lvector* next = &next_ring_;
  ring->resize(0);
  append_nabors(*ring, c);
  for (int round = 1; round <= 3; ++round) {
    for (int i = 1; i <= ring->length(); ++i) {
      int cell = (*ring)[i];
      cell_element(*loc.elem, cell);
      loc.locate(p);
      const double* L = loc.local.L;
      bool inside = true;
      for (int k = 0; k <= dim; ++k) inside = inside && L[k] > -tol;
      if (inside) return cell;
    }
    next->resize(0);
    for (int i = 1; i <= ring->length(); ++i) append_nabors(*next, (*ring)[i]);
    std::swap(ring, next);
  }
  return -c;
}

int coremesh::locate_node(locator& loc, int node, int cell) {
  if (cell == 0) {
    const lvector& cells = NODECELLS[node];
    int best = 0;
    for (int i = 1; i <= cells.length(); ++i) {
      int c = cells[i];
      if (CELLREG[c] > 0 && (best == 0 || CELLREG[c] > CELLREG[best])) best = c;
    }
    if (best == 0) return 0;
    cell = best;
  }
  cell_element(*loc.elem, cell);
  int i = nodix_index(cell, node);
  lcoords l;
  if (i > 0 && refcoords[basis]) l = refcoords[basis][i];
  loc.localize_at(l, POS[node]);
  loc.node = static_cast<uint8_t>(i);
  return cell;
}
