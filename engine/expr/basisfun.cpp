// Start-up filling of the reference node coordinates, and the small coordinate helpers.
#include "engine/expr/basisfun.h"

#include <cstring>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"

namespace {

// Fills the shared tables of node and centroid positions in local coordinates, and offers helpers
// to blend and print such points. At start-up node_coords allocates a zeroed array for each nodal
// basis, has it written by 1-based node number, and then stores it in refcoords.
void set(lcoords* r, int k, double a, double b, double c = 0, double d = 0) { r[k] = lcoords{{a, b, c, d}}; }

// Node coordinates of each id; a = 1/3, b = 2/3, h = 1/2.
void fill_nodes(int basis, lcoords* r) {
  const double a = 0.3333333333333333, b = 2 * a, h = 0.5;
  switch (basis) {
    case lin2:
    case lin3:
    case lin4:
      set(r, 1, 1, 0);
      set(r, 2, 0, 1);
      if (basis == lin3) set(r, 3, h, h);
      // Node 3 lies at (2/3, 1/3), nearer node 1, and node 4 at (1/3, 2/3).
      if (basis == lin4) {
        set(r, 3, b, 1 - b);
        set(r, 4, a, 1 - a);
      }
      break;
    case tri6:
      set(r, 4, 0, h, h);
      set(r, 5, h, 0, h);
      set(r, 6, h, h, 0);
      // Only the extra nodes are set here; the vertices come from the next case, so the order of
      // these cases matters.
      [[fallthrough]];
    case tri3:
      set(r, 1, 1, 0, 0);
      set(r, 2, 0, 1, 0);
      set(r, 3, 0, 0, 1);
      break;
    case tri10:
      set(r, 10, a, a, 1 - a - a);
      [[fallthrough]];
    case tri9:
      set(r, 1, 1, 0, 0);
      set(r, 2, 0, 1, 0);
      set(r, 3, 0, 0, 1);
      set(r, 4, 0, b, 1 - b);
      set(r, 5, a, 0, 1 - a);
      set(r, 6, b, a, 0);
      set(r, 7, 0, a, 1 - a);
      set(r, 8, b, 0, 1 - b);
      set(r, 9, a, b, 0);
      break;
    case tet10:
      set(r, 5, 0, h, h, 0);
      set(r, 6, h, 0, h, 0);
      set(r, 7, h, h, 0, 0);
      set(r, 8, h, 0, 0, h);
      set(r, 9, 0, h, 0, h);
      set(r, 10, 0, 0, h, h);
      [[fallthrough]];
    case tet4:
      // Writes only the 1 and relies on the array arriving zeroed: node 3 becomes (0, 0, 1, 0).
      for (int k = 1; k <= 4; ++k) r[k].L[k - 1] = 1;
      break;
    case tet20:
      for (int k = 1; k <= 4; ++k) r[k].L[k - 1] = 1;
      set(r, 5, 0, b, a, 0);
      set(r, 6, a, 0, b, 0);
      set(r, 7, b, a, 0, 0);
      set(r, 8, a, 0, 0, b);
      set(r, 9, 0, a, 0, b);
      set(r, 10, 0, 0, a, b);
      set(r, 11, 0, a, b, 0);
      set(r, 12, b, 0, a, 0);
      set(r, 13, a, b, 0, 0);
      set(r, 14, b, 0, 0, a);
      set(r, 15, 0, b, 0, a);
      set(r, 16, 0, 0, b, a);
      set(r, 17, 0, a, a, a);
      set(r, 18, a, 0, a, a);
      set(r, 19, a, a, 0, a);
      set(r, 20, a, a, a, 0);
      break;
  }
}

}  // namespace

void basisfun::node_coords() {
  TRACE("basisfun::node_coords");
  // The loop below stores this entry first, so it marks the work as begun; the first call must
  // finish before the tables are read elsewhere.
  if (refcoords[lin2]) return;  // the tables are filled once and shared read-only
  const double third = 0.3333333333333333;
  centroid_coords[1] = lcoords{{0.5, 0.5, 0, 0}};
  centroid_coords[2] = lcoords{{third, third, 1 - third - third, 0}};
  centroid_coords[3] = lcoords{{0.25, 0.25, 0.25, 0.25}};
  for (int basis = lin2; basis <= tet20; ++basis) {
    int n = basisinfo.nodes[basis];
    // One entry more than the nodes, since they count from 1; entry 0 stays zero. The trailing ()
    // does the zeroing.
    lcoords* r = new lcoords[n + 1]();
    account_bytes(static_cast<int64_t>(n + 1) * static_cast<int64_t>(sizeof(lcoords)));
    fill_nodes(basis, r);
    refcoords[basis] = r;
  }
}

// t = 0 gives a and t = 1 gives b; a quarter of the way from (1, 0) to (0, 1) is (0.75, 0.25).
// Each coordinate is read before it is written, so out may be a or b itself.
void basisfun::lerp_coords(lcoords& out, const lcoords& a, const lcoords& b, double t) {
  for (int k = 0; k < 4; ++k) out.L[k] = t * b.L[k] + (1 - t) * a.L[k];
}

void basisfun::print_coords(const lcoords& pt, FILE* file, int n, const char* prefix, const char* trailer) {
  bstring text;
  if (prefix) std::fputs(prefix, file);
  // The one text buffer is refilled for each number, so each is printed before the next is
  // converted.
  std::fprintf(file, "(%s", text.from_double(pt.L[0]).c_str());
  std::fprintf(file, ",%s", text.from_double(pt.L[1]).c_str());
  // A point of dimension n has n + 1 coordinates: a triangle prints three, a tetrahedron four.
  if (n > 1) std::fprintf(file, ",%s", text.from_double(pt.L[2]).c_str());
  if (n > 2) std::fprintf(file, ",%s", text.from_double(pt.L[3]).c_str());
  std::fputc(')', file);
  if (trailer) std::fputs(trailer, file);
}

void basisfun::illegal_basis(int basis) { Thrower::internal_error(format_text("ILLEGAL BASIS=%d", basis).c_str()); }
