// Links across a periodic wall or a CONTACT interface after a 3-D split and its image
// split: the halves of each linked face face each other again and their new nodes pair.
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"

namespace {

// What a face node lies on, by the vertices of its cell: a vertex (a), the midside of a-b
// (unordered), the cubic edge node next to a on a-b, or the cubic face node (face).
struct node_place {
  int kind = 0;  // 1 vertex, 2 midside, 3 cubic edge node, 4 cubic face node
  int a = 0, b = 0;
  bool operator==(const node_place& o) const {
    if (kind != o.kind) return false;
    if (kind == 2) return (a == o.a && b == o.b) || (a == o.b && b == o.a);
    return a == o.a && b == o.b;
  }
};

// The place of local node `pos` of the cell, its vertices read through `map`.
template <class Map>
node_place place_of(const compmesh& m, int cell, int pos, int order, Map map) {
  if (pos <= 4) return {1, map(m.NODIX(cell, pos)), 0};
  if (pos > 4 + 6 * (order - 1)) return {4, 0, 0};
  const int k = (pos - 5) % 6 + 1;
  const int first = m.NODIX(cell, tet_edge_nodes[1][k][1]), second = m.NODIX(cell, tet_edge_nodes[1][k][2]);
  if (order == 2) return {2, map(first), map(second)};
  return pos <= 10 ? node_place{3, map(first), map(second)} : node_place{3, map(second), map(first)};
}

// Local positions of the nodes on face f: the face table's, and the cubic face node.
int face_positions(int order, int f, int* out) {
  static constexpr int kTableNodes[4] = {0, 3, 6, 9};
  int n = 0;
  for (int j = 1; j <= kTableNodes[order]; ++j) out[n++] = tet_face_nodes[order][f][j];
  if (order == 3) out[n++] = 16 + f;
  return n;
}

// Pairs the nodes of face fa of cell a with those of face fb of cell b, whose vertices are
// the images of a's (or the same nodes), and links the two cells across them.
void pair_faces(compmesh& m, int a, int fa, int b, int fb) {
  const int order = basisinfo.order[m.basis];
  auto image_in_b = [&](int x) {
    const int image = m.IMAGE[x];
    for (int f = 1; f <= 3; ++f) {
      const int y = m.NODIX(b, tet_face_nodes[1][fb][f]);
      if (y == image && image > 0) return y;
    }
    for (int f = 1; f <= 3; ++f)
      if (m.NODIX(b, tet_face_nodes[1][fb][f]) == x) return x;
    Thrower::internal_error("BAD NPR2");
  };
  auto same = [](int x) { return x; };
  int pa[10], pb[10];
  const int count = face_positions(order, fa, pa);
  face_positions(order, fb, pb);
  bool jump = false;
  for (int f = 1; f <= 3; ++f) jump = jump || (m.NODEFLAGS[m.NODIX(a, tet_face_nodes[1][fa][f])] & kJumpNode) != 0;
  for (int i = 0; i < count; ++i) {
    const node_place want = place_of(m, a, pa[i], order, image_in_b);
    int y = 0;
    for (int j = 0; j < count && y == 0; ++j)
      if (place_of(m, b, pb[j], order, same) == want) y = m.NODIX(b, pb[j]);
    const int x = m.NODIX(a, pa[i]);
    if (y == 0) Thrower::internal_error("BAD NPL2");
    if (x == y || (m.IMAGE[x] == y && m.IMAGE[y] == x)) continue;
    // New nodes pair; old ones keep the images they have (a corner may have another).
    if (m.IMAGE[x] != 0 || m.IMAGE[y] != 0) {
      if (pa[i] <= 4) continue;
      Thrower::internal_error("BAD NPL2");
    }
    m.IMAGE[x] = y;
    m.IMAGE[y] = x;
    if (jump) {
      m.NODEFLAGS[x] |= kJumpNode;
      m.NODEFLAGS[y] |= kJumpNode;
    }
  }
  m.NABOR(a, fa) = -b;
  m.NABOR(b, fb) = -a;
}

}  // namespace

void compmesh::link_periodic_split() {
  TRACE("compmesh::link_periodic_split");
  btrace& t = trace;
  if (t.previous_count == 0) {
    // The edge is its own image: the shell's two linked faces face each other, and so do
    // the new cells' halves of them.
    if (t.count != 2) corerefine::btrace_fail(t);
    const int a = t.a_cells[0], b = t.a_cells[1];
    if (NABOR(a, t.a_sides[0]) != -b || NABOR(b, t.a_sides[1]) != -a) corerefine::btrace_fail(t);
    pair_faces(*this, a, t.a_sides[0], b, t.a_sides[1]);
    pair_faces(*this, t.b_cells[0], t.b_sides[0], t.b_cells[1], t.b_sides[1]);
    return;
  }
  // Previous entries: the cut edge's linked faces; current ones: its image's. Each leg
  // (kept end, far end) of one cut is the other's node or its image.
  auto related = [&](int x, int y) { return x == y || IMAGE[x] == y || IMAGE[y] == x; };
  if (t.count != t.previous_count || !related(t.legs[0], t.previous_legs[0]) ||
      !related(t.legs[1], t.previous_legs[1]))
    corerefine::btrace_fail(t);
  // The middle nodes first (vertex 2 of every new cell): the faces are matched through them.
  const int M = NODIX(t.previous_b_cells[0], 2), image = NODIX(t.b_cells[0], 2);
  if (IMAGE[M] == 0 && IMAGE[image] == 0) {
    IMAGE[M] = image;
    IMAGE[image] = M;
    // On a CONTACT wall the kept end is a double node, and so is the new pair.
    if (NODEFLAGS[t.previous_legs[0]] & kJumpNode) {
      NODEFLAGS[M] |= kJumpNode;
      NODEFLAGS[image] |= kJumpNode;
    }
  } else if (IMAGE[M] != image || IMAGE[image] != M) {
    corerefine::btrace_fail(t);
  }
  for (int i = 0; i < t.previous_count; ++i) {
    int j = 0;
    // The kept halves still name each other across the face they shared before the cuts.
    while (j < t.count && NABOR(t.previous_a_cells[i], t.previous_a_sides[i]) != -t.a_cells[j]) ++j;
    if (j == t.count) corerefine::btrace_fail(t);
    pair_faces(*this, t.previous_a_cells[i], t.previous_a_sides[i], t.a_cells[j], t.a_sides[j]);
    pair_faces(*this, t.previous_b_cells[i], t.previous_b_sides[i], t.b_cells[j], t.b_sides[j]);
  }
}
