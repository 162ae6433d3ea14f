// JUMP and CONTACT interfaces: every interface node doubled, each copy owned by the cells
// of one side, the links across made negative; and the conditions of such nodes.
#include <cstdlib>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/bcvector.h"
#include "engine/expr/formulas.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh2.h"
#include "engine/mesh/compmesh3.h"

namespace {

// Doubles the nodes on jump interfaces so that the cells of each side own their own copy, and
// settles which boundary condition index such nodes take. split_jumps returns at once when no live
// jump entity exists; otherwise it collects the cells around a node in B and those that must move
// in A, gives the A cells a new node and negates the links between the two parts. At a 2-D joint,
// A comes from sorting the regions into two opposite groups, C and D, kept in member lists that
// the next such joint overwrites. The bcindex methods only read the mesh, the domain and the
// formulas.
int count_jump_entities(const compmesh& m) {
  const domain& d = *m.domain;
  int n = 0;
  if (m.dim == 1) {
    for (int j = 1; j <= d.joints.used; ++j) n += d.joints(j).live && (d.joints(j).kind & 7) != 0 ? 1 : 0;
  } else if (m.dim == 2) {
    for (int e = 1; e <= d.edges.used; ++e) n += d.edges(e).live() && (d.edges(e).flags & edge_jump) ? 1 : 0;
  } else {
    for (int f = 1; f <= d.faces.used; ++f) n += d.faces(f).live && d.faces(f).jump ? 1 : 0;
  }
  return n;
}

}  // namespace

// Returns true only when neither region is placed yet, which tells group_regions to try the pair
// again. A jump pair puts its regions in opposite lists, another pair in the same one: with C={1},
// jump pair (1,2) gives D={2}, and plain pair (2,3) then gives D={2,3}.
bool compmesh::group(lvector& C, lvector& D, int r1, int r2, bool jump) {
  // A plain pair with the outside (region 0 or less) says nothing about sides, so it counts as
  // done rather than waiting.
  if (!jump && (r1 <= 0 || r2 <= 0)) return false;
  if (C.length() == 0 && D.length() == 0) {
    seed_group(C, D, r1, r2, jump);
    return false;
  }
  // The first hit decides, and the other region is added even if it already stands in the opposite
  // list. A contradiction thus shows up as a region in both lists, which group_cells2 looks for.
  if (C.find(r1)) (jump ? D : C).push_unique(r2);
  else if (D.find(r1)) (jump ? C : D).push_unique(r2);
  else if (C.find(r2)) (jump ? D : C).push_unique(r1);
  else if (D.find(r2)) (jump ? C : D).push_unique(r1);
  else return true;
  return false;
}

void compmesh::seed_group(lvector& C, lvector& D, int r1, int r2, bool jump) {
  C.push_unique(r1);
  (jump ? D : C).push_unique(r2);
}

// Entities holds triples: region, region, jump flag. For (1,2,0),(2,3,1) the first pair seeds
// C={1,2} and the second puts 3 in D.
void compmesh::group_regions(const lvector& entities) {
  lvector& C = group_c;
  lvector& D = group_d;
  C.resize(0);
  D.resize(0);
  // Each pass places what its known neighbours allow; a pass that places nothing
  // while pairs still wait seeds one waiting pair, so every round places a region.
  for (;;) {
    const int before = C.length() + D.length();
    int waiting_jump = 0, waiting_other = 0;
    for (int i = 1; i + 2 <= entities.length(); i += 3) {
      const bool jump = entities[i + 2] != 0;
      if (group(C, D, entities[i], entities[i + 1], jump)) {
        // Positions start at 1, so 0 can mean that no pair waits. Only the first waiting pair of
        // each sort is remembered.
        if (jump && !waiting_jump) waiting_jump = i;
        if (!jump && !waiting_other) waiting_other = i;
      }
    }
    if (!waiting_jump && !waiting_other) return;
    if (C.length() + D.length() > before) continue;
    // A waiting jump pair is preferred as seed because it fills both lists, while a plain one
    // would put both regions in C.
    const int i = waiting_jump ? waiting_jump : waiting_other;
    seed_group(C, D, entities[i], entities[i + 1], waiting_jump != 0);
  }
}

// Cells whose region is in neither list take the side of a neighbour that shares the node. Cells
// that no known side reaches keep 0 and stay with the old node, since only side 2 goes to A.
void compmesh::follow_ungrouped(int node, const lvector& B, const lvector& C, const lvector& D, lvector& A) {
  // side[i]: 1 in C, 2 in D, 0 not yet known.
  lvector& side = group_side;
  side.resize(B.length());
  for (int i = 1; i <= B.length(); ++i) {
    const int r = CELLREG[B[i]];
    side[i] = C.find(r) ? 1 : (D.find(r) ? 2 : 0);
  }
  // Repeats until a full pass changes nothing, because a cell may come earlier in B than the
  // neighbour it learns its side from.
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 1; i <= B.length(); ++i) {
      if (side[i]) continue;
      const int c = B[i];
      // Sides through the node are those opposite the cell's other vertices.
      for (int k = 1; k <= dim + 1 && !side[i]; ++k) {
        if (NODIX(c, k) == node) continue;
        const int f = NABOR(c, k);
        // Outer sides and links already made negative give 0 here, so a side does not spread
        // across an interface that is already cut.
        const int at = f > 0 ? B.find(f) : 0;
        if (at && side[at]) {
          side[i] = side[at];
          changed = true;
        }
      }
    }
  }
  for (int i = 1; i <= B.length(); ++i)
    if (side[i] == 2) A.push_unique(B[i]);
}

void compmesh::split_jumps() {
  TRACE("compmesh::split_jumps");
  if (!domain || count_jump_entities(*this) == 0) return;
  lvector A, B;
  // The bound is taken before copies are made, so nodes numbered above it are not split again.
  const int original = NODES;
  for (int n = 1; n <= original; ++n) {
    if (!node_in_use(n) || NODEKIND[n] == interior_node) continue;
    A.resize(0);
    B.resize(0);
    if (dim == 1) {
      const int j = KINDEX[n];
      if (NODEKIND[n] != joint_node || j < 1 || j > domain->joints.used || (domain->joints(j).kind & 7) == 0)
        continue;
      const lvector& cells = NODECELLS[n];
      // In 1-D a node has at most a left and a right cell to part; the second one moves to the
      // copy.
      for (int i = 1; i <= cells.length() && i <= 2; ++i) B.push(cells[i]);
      if (cells.length() >= 2) A.push(cells[2]);
    } else if (dim == 2) {
      compmesh2::group_cells2(*this, n, A, B);
    } else {
      compmesh3::group_cells3(*this, n, A, B);
    }
    // An empty A means nothing to part, and an A as long as B would leave the old node without
    // cells.
    if (A.length() == 0 || A.length() >= B.length()) continue;
    const dpoint3 at = POS[n];  // copied: the new node may move POS
    const int copy = new_node(at, KINDEX[n]);
    NODEKIND[copy] = NODEKIND[n];
    if (scale_on) SCALE[copy] = SCALE[n];
    if (image_on) {
      IMAGE[n] = copy;
      IMAGE[copy] = n;
    }
    NODEFLAGS[n] |= kJumpNode;
    NODEFLAGS[copy] |= kJumpNode;
    // A is a list of its own, so taking cells out of NODECELLS[n] does not disturb this loop.
    for (int i = 1; i <= A.length(); ++i) {
      const int c = A[i];
      remove_nodecell(n, c);
      new_nodecell(copy, c);
      replace_node(c, n, copy);
      for (int k = 1; k <= dim + 1; ++k) {
        const int f = NABOR(c, k);
        // Only links from a moved cell to one that stays are cut. If cell 7 moves and its
        // neighbour 9 stays, 7 stores -9 and 9 stores -7.
        if (f <= 0 || !B.find(f) || A.find(f)) continue;
        NABOR(c, k) = -f;
        const int back = nabor_index(f, c);
        if (back > 0) NABOR(f, back) = -c;
      }
    }
    if (n % 4096 == 0) test_interrupt();
  }
}

namespace compmesh2 {

void group_cells2(compmesh& m, int n, lvector& A, lvector& B) {
  const domain& d = *m.domain;
  const int index = m.KINDEX[n];
  if (m.NODEKIND[n] == edge_node) {
    if (index < 1 || index > d.edges.used) return;
    const edgerec& E = d.edges(index);
    if (!(E.flags & edge_jump) || E.left_region <= 0 || E.right_region <= 0) return;
    m.get_nodecells(B, n);
    // On a plain edge node the cells of the right region move and the others keep the node.
    for (int i = 1; i <= B.length(); ++i)
      if (m.CELLREG[B[i]] == E.right_region) A.push(B[i]);
    return;
  }
  if (m.NODEKIND[n] != joint_node || index < 1 || index > d.joints.used) return;
  const jointrec& J = d.joints(index);
  const lvector& joint_edges = J.edges;
  auto is_jump = [&](const edgerec& E) {
    return (E.flags & edge_jump) && E.left_region > 0 && E.right_region > 0;
  };
  int jumps = 0;
  for (int i = 1; i <= joint_edges.length(); ++i) {
    const edgerec& E = d.edges(std::abs(joint_edges[i]));
    if (E.live() && is_jump(E)) ++jumps;
  }
  if (jumps == 0) return;
  lvector& entities = m.group_entities;
  entities.resize(0);
  // Plain edges are entered too, with flag 0, because they tie their two regions to the same side.
  for (int i = 1; i <= joint_edges.length(); ++i) {
    const edgerec& E = d.edges(std::abs(joint_edges[i]));
    if (E.live()) entities.push3(E.left_region, E.right_region, is_jump(E) ? 1 : 0);
  }
  m.group_regions(entities);
  const lvector& C = m.group_c;
  const lvector& D = m.group_d;
  if (D.length() == 0) return;
  if (jumps > 2) {
    char text[64];
    std::snprintf(text, sizeof text, "%d-way CONTACT boundaries are not supported.", jumps);
    Thrower::parse_error(J.source, text);
  }
  // A region in both lists means the interface does not part the cells around the joint. With one
  // jump edge and one plain edge both between regions 1 and 2, the jump gives C={1}, D={2}, and
  // the plain edge then adds 2 to C.
  for (int i = 1; i <= C.length(); ++i)
    if (D.find(C[i])) {
      Thrower::parse_error(J.source, jumps == 1 ? "Discontinuous CONTACT boundaries are not supported"
                                                : "Unresolvable CONTACT boundary");
    }
  m.get_nodecells(B, n);
  m.follow_ungrouped(n, B, C, D, A);
}

}  // namespace compmesh2

namespace {

// Node n is one of the nodes of face s of the tetrahedron (a midside or face node too).
bool face_holds(const compmesh& m, int c, int s, int n) {
  const int order = basisinfo.order[m.basis];
  // The face table lists a cubic face's vertices and edge nodes; its own node is 16 + s.
  const int listed = order == 3 ? 9 : basisinfo.side_nodes[m.basis];
  for (int j = 1; j <= listed; ++j)
    if (m.NODIX(c, tet_face_nodes[order][s][j]) == n) return true;
  return order == 3 && m.NODIX(c, 16 + s) == n;
}

// An index outside the table reads as nobc, so callers can pass on a lookup result without
// checking it.
int bc_kind(const formulas& f, int index) {
  const bcvector& table = f.bc_table;
  return index >= 1 && index <= table.used ? table.items[index]->kind : nobc;
}

}  // namespace

int compmesh::joint_node_bcindex(int n, int joint, int variable, const formulas& f) {
  const int own = domain->joint_bcindex(joint, variable, f);
  if (dim < 2 || bc_kind(f, own) != jumpbc) return own;
  // A jump joint on an outer VALUE boundary takes the value.
  const lvector& cells = NODECELLS[n];
  for (int i = 1; i <= cells.length(); ++i) {
    const int c = cells[i];
    if (dim == 2) {
      for (int s = 1; s <= 3; ++s) {
        const int id = BDID(c, s);
        if (id <= 0) continue;
        // The side runs between these two vertices; one that does not touch n is passed over.
        if (NODIX(c, tri_rotation[s][2]) != n && NODIX(c, tri_rotation[s][3]) != n) continue;
        const int k = domain->edge_bcindex(id, variable, f);
        if (bc_kind(f, k) == valuebc) return k;
      }
      continue;
    }
    for (int s = 1; s <= 4; ++s) {
      const int id = BDID(c, s);
      // Face s of a tetrahedron lies opposite vertex s, so the face misses n when that vertex is
      // n.
      if (id <= 0 || NODIX(c, s) == n) continue;
      const int k = domain->face_bcindex(id, variable, f);
      if (bc_kind(f, k) == valuebc) return k;
    }
    // Edges are searched after the cell's faces, since a value may be set on an edge whose faces
    // carry none.
    for (int e = 1; e <= 6; ++e) {
      const int a = NODIX(c, tet_edge_nodes[1][e][1]), b = NODIX(c, tet_edge_nodes[1][e][2]);
      if (a != n && b != n) continue;
      const int edge = common_edge(a, b);
      if (edge <= 0) continue;
      const int k = domain->edge_bcindex(edge, variable, f);
      if (bc_kind(f, k) == valuebc) return k;
    }
  }
  return own;
}

// Works like the joint case, but the node may be a midside or cubic edge node, so face_holds
// compares all nodes of a face instead of only the opposite vertex.
int compmesh::edge_node_bcindex(int n, int edge, int variable, const formulas& f) {
  const int own = domain->edge_bcindex(edge, variable, f);
  if (bc_kind(f, own) != jumpbc) return own;
  const lvector& cells = NODECELLS[n];
  for (int i = 1; i <= cells.length(); ++i) {
    const int c = cells[i];
    for (int s = 1; s <= 4; ++s) {
      const int id = BDID(c, s);
      if (id <= 0 || !face_holds(*this, c, s, n)) continue;
      // Any face at the node with a value wins, not only the first one met: that is
      // often the interface itself.
      const int k = domain->face_bcindex(id, variable, f);
      if (bc_kind(f, k) == valuebc) return k;
    }
  }
  return own;
}
