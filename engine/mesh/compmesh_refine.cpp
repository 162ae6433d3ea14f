// What the computational mesh carries across a split or merge of the base mesh: the
// error measure, the split and merge marks, split histories, values and sizes of new
// nodes, their boundary kinds, and periodic images of the nodes a split makes.
#include <cmath>
#include <cstdlib>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/surface_push.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh3.h"
#include "engine/record/pderec.h"

namespace {

bool interpolates(const compmesh& m) {
  for (int i = 1; i <= m.ULIST.length(); ++i)
    if (m.ULIST[i]) return true;
  return false;
}

}  // namespace

void compmesh::push_split(int cell, int k, int p) {
  if (!split_history) return;
  SPLITNODE[cell].push((k * 16 + p) & 0xff);
}

int compmesh::top_split(int cell) const {
  if (cell < 1 || cell > SPLITNODE.length() || SPLITNODE[cell].length() == 0) return -1;
  const lvector& h = SPLITNODE[cell];
  return h[h.length()];
}

void compmesh::pop_split(int cell) {
  lvector& h = SPLITNODE[cell];
  if (h.length() > 0) h.resize(h.length() - 1);
}

// A split multiplies the old cell's error by the split fraction and gives the new cell
// the same value, so the two halves carry half of what the cell carried.
static void split_bookkeeping(compmesh& m, int s, int t) {
  m.MEASURE[s] *= m.split_fraction;
  m.MEASURE[t] = m.MEASURE[s];
  m.CELLFLAGS[s] |= kSplitCell;
  m.CELLFLAGS[t] |= kSplitCell;
  m.XBASIS[t] = m.XBASIS[s];
}

static void merge_bookkeeping(compmesh& m, int k, int r) {
  if (k < 1) return;
  if (r >= 1) m.MEASURE[k] += m.MEASURE[r];
  m.pop_split(k);
  m.CELLFLAGS[k] |= kMergedCell;
}

void compmesh::split1_hook(int a, int b, locator& loc) {
  TRACE("compmesh::split1_hook");
  const bool values = interpolates(*this);
  switch (basis) {
    case lin2: {
      const int node = NODIX(a, 2), s = NODIX(a, 1), t = NODIX(b, 2);
      if (values) new_node_values(node, loc);
      if (const int edge = common_edge(s, t)) KINDEX[node] = edge;
      if (scale_on) SCALE[node] = 0.5 * (SCALE[s] + SCALE[t]);
      break;
    }
    case lin3:
      if (values) {
        new_node_values(NODIX(a, 3), loc);
        new_node_values(NODIX(b, 3), loc);
      }
      break;
    case lin4:
      if (values) {
        new_node_values(NODIX(a, 2), loc);
        new_node_values(NODIX(a, 3), loc);
        new_node_values(NODIX(b, 4), loc);
      }
      break;
    default:
      break;
  }
  split_bookkeeping(*this, a, b);
  push_split(a, 1, 2);
  push_split(b, 2, 1);
}

void compmesh::merge1_hook(int survivor, int removed) {
  TRACE("compmesh::merge1_hook");
  merge_bookkeeping(*this, survivor, removed);
}

void compmesh::split2_hook(int a, const uint8_t* R, int d, const uint8_t* Rd, int n, int m, locator& loc,
                           locator& loc2) {
  TRACE("compmesh::split2_hook");
  const bool values = interpolates(*this);
  // a = (x, g, M) and n = (x, M, h) after the split of side g-h at M.
  const int M = NODIX(a, R[3]);
  const int g = NODIX(a, R[2]), h = NODIX(n, R[3]);
  const int side_id = BDID(a, R[1]);
  const int edge = d < 1 && side_id > 0 ? common_edge(g, h) : 0;
  // New nodes of a side on a curved boundary go onto the boundary, as the first grid's
  // did: placed by the old cell's map they would keep its geometry on every later grid.
  const bool curved = edge > 0 && CURVEGRID && domain && edge <= domain->edges.used &&
                      (domain->edges(edge).flags & edge_curved);
  auto onto_boundary = [&](int node) {
    if (curved) edges::push_to_bdry(domain->edges(edge), POS[node]);
  };
  if (basis == tri3) {
    if (edge > 0) {
      NODEKIND[M] = edge_node;
      KINDEX[M] = edge;
      onto_boundary(M);
    }
    if (scale_on) SCALE[M] = 0.5 * (SCALE[g] + SCALE[h]);
    if (surface_trees && surface_gradients && problem && problem->evals[0]) {
      const int r = CELLREG[a];
      if (r >= 1 && r <= surface_trees->length() && (*surface_trees)[r])
        push_to_surface(POS[M], (*surface_trees)[r], (*surface_gradients)[r], std::sqrt(distance2(POS[g], POS[h])),
                        *problem->evals[0]);
    }
    if (values) new_node_values(M, loc);
  } else if (basis == tri6) {
    onto_boundary(NODIX(a, R[4]));
    onto_boundary(NODIX(n, R[4]));
    if (values) {
      new_node_values(NODIX(a, R[4]), loc);
      new_node_values(NODIX(a, R[5]), loc);
      new_node_values(NODIX(n, R[4]), loc);
      if (d > 0) new_node_values(NODIX(d, Rd[6]), loc2);
    }
  } else if (basis == tri9) {
    onto_boundary(M);
    onto_boundary(NODIX(a, R[4]));
    onto_boundary(NODIX(n, R[7]));
    if (values) {
      new_node_values(M, loc);
      new_node_values(NODIX(a, R[4]), loc);
      new_node_values(NODIX(a, R[5]), loc);
      new_node_values(NODIX(a, R[8]), loc);
      new_node_values(NODIX(n, R[7]), loc);
      if (d > 0) {
        new_node_values(NODIX(d, Rd[6]), loc2);
        new_node_values(NODIX(d, Rd[9]), loc2);
      }
    }
  }
  // A side on a periodic boundary: the image side's split is matched to this one.
  if (d < 1 && image_on && side_id > 0 && (IMAGE[g] > 0 || IMAGE[h] > 0))
    corerefine::btrace_start(trace, a, R[1], n, R[1]);
  split_bookkeeping(*this, a, n);
  if (d > 0) {
    split_bookkeeping(*this, d, m);
    // Each record names the new node M in its cell (side rows start at R[2]).
    push_split(a, 1, R[3]);
    push_split(d, 2, Rd[2]);
    push_split(m, 3, Rd[3]);
    push_split(n, 4, R[2]);
  } else {
    push_split(n, 1, R[2]);
    push_split(a, 2, R[3]);
  }
}

namespace {

// The nodes of side k of a cell from its first vertex to its last.
int side_nodes(const compmesh& m, int cell, int side, int* out) {
  const int order = basisinfo.order[m.basis];
  const uint8_t* row = tri_side_nodes[order][side];
  for (int j = 1; j <= order + 1; ++j) out[j] = m.NODIX(cell, row[j]);
  return order + 1;
}

}  // namespace

void compmesh::image_split_hook() {
  TRACE("compmesh::image_split_hook");
  // The earlier entry is the split side, the current one its image.
  if (trace.previous_count < 1 || trace.count < 1) corerefine::btrace_fail(trace);
  const int a = trace.previous_a_cells[0], n = trace.previous_b_cells[0];
  const int as = trace.previous_a_sides[0], ns = trace.previous_b_sides[0];
  const int i = trace.a_cells[0], j = trace.b_cells[0];
  const int is = trace.a_sides[0], js = trace.b_sides[0];
  int sa[5], sn[5], si[5], sj[5];
  const int len = side_nodes(*this, a, as, sa);
  side_nodes(*this, n, ns, sn);
  side_nodes(*this, i, is, si);
  side_nodes(*this, j, js, sj);
  auto images = [&](int p, int q) { return IMAGE[p] == q || IMAGE[q] == p; };
  // The half of the image side that holds the image of a's outer vertex faces a.
  const int outer_a = sa[1] == sn[1] || sa[1] == sn[len] ? sa[len] : sa[1];
  int pa, pn, pas, pns;
  const int* spa;
  const int* spn;
  if (images(outer_a, si[1]) || images(outer_a, si[len])) {
    pa = i, pas = is, spa = si, pn = j, pns = js, spn = sj;
  } else if (images(outer_a, sj[1]) || images(outer_a, sj[len])) {
    pa = j, pas = js, spa = sj, pn = i, pns = is, spn = si;
  } else {
    corerefine::btrace_fail(trace);
  }
  NABOR(a, as) = -pa;
  NABOR(pa, pas) = -a;
  NABOR(n, ns) = -pn;
  NABOR(pn, pns) = -n;
  // Pair the nodes of each linked side, oriented by an old end that has its image.
  auto pair_side = [&](const int* s, const int* t) {
    const int e = IMAGE[s[1]] != 0 ? 1 : len;
    const bool same = images(s[e], t[e]);
    if (!same && !images(s[e], t[len + 1 - e])) corerefine::btrace_fail(trace);
    for (int k = 1; k <= len; ++k) {
      const int p = s[k], q = same ? t[k] : t[len + 1 - k];
      // The old ends keep the images they have.
      if ((k == 1 || k == len) && IMAGE[p] != 0 && IMAGE[q] != 0) continue;
      IMAGE[p] = q;
      IMAGE[q] = p;
    }
  };
  pair_side(sa, spa);
  pair_side(sn, spn);
}

void compmesh::merge2_hook(int survivor1, int survivor2, int removed2, int removed1) {
  TRACE("compmesh::merge2_hook");
  merge_bookkeeping(*this, survivor1, removed1);
  if (survivor2 > 0) merge_bookkeeping(*this, survivor2, removed2);
}

void compmesh::edge_node_hook(int i, int j, int node, locator& loc) {
  TRACE("compmesh::edge_node_hook");
  if (scale_on) SCALE[node] = 0.5 * (SCALE[i] + SCALE[j]);
  if (NODEKIND[i] != interior_node || NODEKIND[j] != interior_node) {
    if (const int edge = common_edge(i, j)) {
      NODEKIND[node] = edge_node;
      KINDEX[node] = edge;
    } else if (const int face = common_face(i, j)) {
      NODEKIND[node] = face_node;
      KINDEX[node] = face;
    }
    // Placed by the old cell's map, a node on a curved edge or face lies inside it, and
    // every later grid would keep the first grid's boundary: it goes onto the boundary
    // (not from a side that leaves it, up the step beside a layer merged away).
    if (compmesh3::lies_on_boundary(*this, NODEKIND[node], KINDEX[node], i, j))
      compmesh3::onto_curved_boundary(*this, node, std::sqrt(distance2(POS[i], POS[j])));
  }
  if (interpolates(*this)) new_node_values(node, loc);
}

void compmesh::split3_hook(int e, const uint8_t* R, int n, int nabor1, int nabor2) {
  TRACE("compmesh::split3_hook");
  split_bookkeeping(*this, e, n);
  if (periodic_trace && image_on) {
    // The faces of e opposite U and V lie on the new cell's faces 4 and 3.
    if (nabor1 < 0) corerefine::btrace_add(trace, e, R[3], n, 4);
    if (nabor2 < 0) corerefine::btrace_add(trace, e, R[4], n, 3);
    corerefine::btrace_legs(trace, NODIX(e, R[1]), NODIX(n, 1));
  }
  push_split(e, R[1], R[2]);
  push_split(n, 1, 2);
}

void compmesh::side_curvature(double* measures, int cell) {
  const int b = XBASIS[cell];
  if (b != tri6 && b != tri9) return;
  for (int k = 1; k <= 3; ++k) {
    const uint8_t* row = tri_side_nodes[basisinfo.order[b]][k];
    const dpoint3& p = POS[NODIX(cell, row[1])];
    if (b == tri6) {
      const dpoint3& q = POS[NODIX(cell, row[3])];
      measures[k - 1] += 2 * distance2(POS[NODIX(cell, row[2])], 0.5 * (p + q));
    } else {
      const dpoint3& q = POS[NODIX(cell, row[4])];
      const dpoint3 third = p + (1.0 / 3.0) * (q - p), two_thirds = p + (2.0 / 3.0) * (q - p);
      measures[k - 1] +=
          2 * (distance2(POS[NODIX(cell, row[2])], third) + distance2(POS[NODIX(cell, row[3])], two_thirds));
    }
  }
}

int compmesh::new_split_node(int cell, locator& loc, double a, double b, double c, const uint8_t* permutation,
                             int face) {
  const int node = coremesh::new_split_node(cell, loc, a, b, c, permutation, face);
  if (face > 0) {
    const int id = BDID(cell, face);
    KINDEX[node] = id;
    if (id > 0) {
      NODEKIND[node] = face_node;
      const double size = std::cbrt(std::fabs(cell_volume(cell)));
      if (CURVEGRID && scale_on) SCALE[node] = size;
      const uint8_t* corner = tet_face_nodes[1][face];
      if (dim != 3 || face > 4 ||
          compmesh3::lies_on_boundary(*this, face_node, id, NODIX(cell, corner[1]), NODIX(cell, corner[2]),
                                      NODIX(cell, corner[3])))
        compmesh3::onto_curved_boundary(*this, node, size);
    }
  }
  if (interpolates(*this)) new_node_values(node, loc);
  return node;
}
