// Linearisation: every cell of a high-order mesh becomes straight cells of its own
// nodes (a tri9 cell gains its centre), linked to each other and to their neighbours.
#include <cmath>

#include "baselib/containers/dvector.h"
#include "baselib/numerics/sphere.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/coremesh.h"
#include "engine/record/program_switches.h"

namespace {

// tri9 sub-cells by parent node (10 the new centre): three corners, then the six
// cells around the centre.
constexpr uint8_t kTri9Cells[10][3] = {{},        {1, 6, 8},  {2, 4, 9},  {3, 5, 7},  {4, 7, 10},
                                       {5, 8, 10}, {6, 9, 10}, {7, 5, 10}, {8, 6, 10}, {9, 4, 10}};

// The corner cells of a tet10, each the parent shrunk toward one vertex in its orientation.
constexpr uint8_t kTet10Corners[4][4] = {{1, 7, 6, 8}, {7, 2, 5, 9}, {6, 5, 3, 10}, {8, 9, 10, 4}};

// Inner cells of a tet10 cut along each diagonal of its octahedron (5-8, 6-9, 7-10).
constexpr uint8_t kTet10Inner[3][4][4] = {
    {{5, 6, 7, 8}, {7, 5, 8, 9}, {9, 10, 5, 8}, {5, 6, 8, 10}},
    {{6, 7, 5, 9}, {5, 6, 9, 10}, {10, 8, 6, 9}, {6, 7, 9, 8}},
    {{7, 5, 6, 10}, {6, 7, 10, 8}, {8, 9, 7, 10}, {7, 5, 10, 9}},
};

// The midside triangle on each face of a tet10 cell.
constexpr uint8_t kMidsideFaces[5][3] = {{}, {5, 9, 10}, {6, 10, 8}, {7, 8, 9}, {5, 6, 7}};

// For each tet20 sub-cell and vertex position: the parent face (local numbering) that
// holds the face opposite it, 0 inside.
constexpr uint8_t kTet20FaceCodes[24][4] = {
    {},           {0, 2, 3, 4}, {0, 0, 0, 4}, {0, 0, 2, 0}, {0, 0, 0, 3}, {0, 0, 0, 0}, {0, 0, 3, 0},
    {0, 2, 0, 0}, {0, 0, 2, 3}, {1, 0, 0, 0}, {1, 2, 3, 0}, {0, 0, 0, 4}, {0, 2, 0, 4}, {0, 0, 2, 0},
    {1, 0, 0, 0}, {1, 2, 0, 0}, {1, 2, 0, 4}, {0, 0, 3, 4}, {0, 0, 0, 4}, {0, 0, 0, 3}, {1, 0, 0, 0},
    {1, 0, 3, 0}, {1, 0, 0, 4}, {1, 0, 3, 4},
};

// tri9 sub-cells: inner neighbours by slot (sub-cell numbers, 0 outer).
constexpr uint8_t kTri9Inner[10][4] = {{},        {0, 8, 0, 0}, {0, 9, 0, 0}, {0, 7, 0, 0}, {0, 7, 9, 0},
                                       {0, 8, 7, 0}, {0, 9, 8, 0}, {0, 5, 4, 3}, {0, 6, 5, 1}, {0, 4, 6, 2}};

// tri9: the parent side whose boundary id each sub-cell slot takes (0 none).
constexpr uint8_t kTri9Bdid[10][4] = {{},        {0, 0, 2, 3}, {0, 0, 3, 1}, {0, 0, 1, 2}, {0, 0, 0, 1},
                                      {0, 0, 0, 2}, {0, 0, 0, 3}, {}, {}, {}};

// The readings are cumulative since `start`, so the phases come out as differences: with compress
// 40, split 100 and a total of 130 the printed figures are 40, 60 and 30. Nothing is printed
// unless GRID[0] is set.
void report_time(uint32_t start, uint32_t compress, uint32_t split) {
  if (!program_switches.GRID[0]) return;
  uint32_t total = clock_ms(start);
  std::fprintf(thread_out(), "LINEARIZE TIME: COMPRESS %d, SPLIT %d, FIXUP %d\n", static_cast<int>(compress),
               static_cast<int>(split - compress), static_cast<int>(total - split));
}

}  // namespace

// Dispatches on the mesh's basis. The straight bases return at once, and since the forms below end
// by setting one of them, a second call does nothing. A basis without a form here is an internal
// error.
void coremesh::linearize() {
  switch (basis) {
    case lin2:
    case tri3:
    case tet4:
      return;
    case lin3:
      return linearize_lin3();
    case lin4:
      return linearize_lin4();
    case tri6:
      return linearize_tri6();
    case tri9:
      return linearize_tri9();
    case tet10:
      return linearize_tet10();
    case tet20:
      return linearize_tet20();
    default:
      Thrower::internal_error("BAD ORDER");
  }
}

// Packs cells and nodes, then sizes k lists so that lists[j][i] can hold the j-th sub-cell of
// parent i.
int coremesh::linearize_start(lvector2& lists, int k, bool with_maps) {
  if (with_maps) {
    lvector map;
    compress_cells(map);
    compress_nodes(map);
  } else {
    compress_cells();
    compress_nodes();
  }
  // Read after compression, so the callers' loops to n cover the parents alone even while new
  // cells raise NCELLS.
  int n = NCELLS;
  lists.resize(k);
  for (int j = 1; j <= k; ++j) lists[j].resize(n);
  return n;
}

// ---- lines ----

void coremesh::linearize_lin3() {
  TRACE("coremesh1::linearize_lin3");
  lvector2 lists;
  // Nodes 1 and 2 are the ends and 3 the middle. The parent keeps the half at node 1 and one new
  // cell takes the other: (n1, n2, n3) becomes a = (n1, n3) and b = (n3, n2).
  int n = linearize_start(lists, 1, false);
  for (int a = 1; a <= n; ++a) {
    if (!cell_in_use(a)) continue;
    int n2 = NODIX(a, 2), n3 = NODIX(a, 3);
    int b = new_cell(CELLREG[a]);
    lists[1][a] = b;
    CELLMAT[b] = CELLMAT[a];
    // The end node leaves a for b, so its entry is exchanged in place. The middle node already
    // lists a and gains b.
    fix_nodecell(n2, a, b);
    new_nodecell(n3, b);
    NODIX(b, 1) = n3;
    NODIX(b, 2) = n2;
    NODIX(a, 2) = n3;
    // Slot 1 of a line is the end opposite node 1, here node 2. The old neighbour must be read
    // before the link to b overwrites it.
    int o = NABOR(a, 1);
    NABOR(a, 1) = b;
    NABOR(b, 2) = a;
    link_line_end(b, o);
    // The boundary id belongs to the end at node 2, which b now holds. The same slot of a has
    // become an inner joint and carries none.
    BDID(b, 1) = BDID(a, 1);
    BDID(a, 1) = 0;
  }
  // The hook receives the parent to sub-cell lists before the straight basis is set.
  linearize_hook(lists);
  set_basis(lin2);
}

// Nodes 3 and 4 lie inside the line in order from node 1, so the parent is cut into a = (n1, n3),
// c = (n3, n4) and d = (n4, n2), with a reusing the parent's row.
void coremesh::linearize_lin4() {
  TRACE("coremesh1::linearize_lin4");
  lvector2 lists;
  int n = linearize_start(lists, 2, false);
  for (int a = 1; a <= n; ++a) {
    if (!cell_in_use(a)) continue;
    int n2 = NODIX(a, 2), n3 = NODIX(a, 3), n4 = NODIX(a, 4);
    int c = new_cell(CELLREG[a]);
    int d = new_cell(CELLREG[a]);
    lists[1][a] = c;
    lists[2][a] = d;
    CELLMAT[c] = CELLMAT[d] = CELLMAT[a];
    // Before the cut all four nodes list a. Node 3 keeps it and gains c, node 4 exchanges it for c
    // and gains d, and node 2 exchanges it for d.
    new_nodecell(n3, c);
    fix_nodecell(n4, a, c);
    new_nodecell(n4, d);
    fix_nodecell(n2, a, d);
    NODIX(a, 2) = n3;
    NODIX(c, 1) = n3;
    NODIX(c, 2) = n4;
    NODIX(d, 1) = n4;
    NODIX(d, 2) = n2;
    // The chain is a, c, d from node 1 to node 2, so the parent's old neighbour at node 2 is saved
    // first and then joined to d.
    int o = NABOR(a, 1);
    NABOR(a, 1) = c;
    NABOR(c, 2) = a;
    NABOR(c, 1) = d;
    NABOR(d, 2) = c;
    link_line_end(d, o);
    BDID(d, 1) = BDID(a, 1);
    BDID(a, 1) = 0;
  }
  linearize_hook(lists);
  set_basis(lin2);
}

// ---- triangles ----

// Each old side shared by cells i and e (each pair once) is covered on both sides by the
// corner sub-cells at its two ends (and with `middles` the sub-cell 3 + side between
// them): they are linked half side to half side.
void coremesh::link_split_sides(lvector2& lists, int n, bool middles) {
  for (int i = 1; i <= n; ++i) {
    if (!cell_in_use(i)) continue;
    for (int j = 1; j <= 3; ++j) {
      int e = NABOR(i, j);
      // A pair is handled from its higher-numbered cell. Links of zero or below name no ordinary
      // neighbour and are passed over.
      if (e <= 0 || e >= i) continue;
      int k = nabor_index(e, i);
      if (k == 0) continue;
      // Two neighbours run along their common side in opposite directions, so the first end of i's
      // side is the second end of e's. For j = 1 the sub-cells of i are 2 and 3, and with
      // `middles` also 4.
      int iA = lists[tri_rotation[j][2]][i], iB = lists[tri_rotation[j][3]][i];
      int eA = lists[tri_rotation[k][3]][e], eB = lists[tri_rotation[k][2]][e];
      // A corner sub-cell has the parent's corner as its vertex 1, so its slot 3 covers the half
      // side leaving the corner and slot 2 the half side arriving. Hence slot 3 on one side always
      // meets slot 2 on the other.
      NABOR(iA, 3) = eA;
      NABOR(eA, 2) = iA;
      NABOR(iB, 2) = eB;
      NABOR(eB, 3) = iB;
      if (middles) {
        int iM = lists[3 + j][i], eM = lists[3 + k][e];
        NABOR(iM, 3) = eM;
        NABOR(eM, 3) = iM;
      }
    }
  }
}

// Cuts each parent into four: three new corner cells, and the parent's own row reused for the
// middle triangle of nodes 4, 5 and 6.
void coremesh::linearize_tri6() {
  TRACE("coremesh2::linearize_tri6");
  uint32_t start = clock_ms(0);
  lvector2 lists;
  int n = linearize_start(lists, 3, true);
  uint32_t compress = clock_ms(start);
  const uint8_t* sub = subcell_nodes[tri6];
  for (int i = 1; i <= n; ++i) {
    if (!cell_in_use(i)) continue;
    // Copied first, because the parent's row is overwritten below by its midside nodes.
    int nodes[7];
    for (int j = 1; j <= 6; ++j) nodes[j] = NODIX(i, j);
    int corner[4] = {};
    for (int k = 1; k <= 3; ++k) {
      corner[k] = new_cell(CELLREG[i]);
      lists[k][i] = corner[k];
      CELLMAT[corner[k]] = CELLMAT[i];
      // The vertex now belongs to the corner cell alone, so its entry for i is exchanged. The
      // midside nodes keep i, which becomes the middle triangle, and gain the two corners beside
      // them.
      fix_nodecell(nodes[k], i, corner[k]);
    }
    new_nodecells(nodes[4], corner[2], corner[3]);
    new_nodecells(nodes[5], corner[3], corner[1]);
    new_nodecells(nodes[6], corner[1], corner[2]);
    for (int k = 1; k <= 3; ++k) {
      int c = corner[k];
      for (int v = 1; v <= 3; ++v) NODIX(c, v) = nodes[sub[3 * (k - 1) + v]];
      NABOR(c, 1) = i;
      // Taken before the parent's ids are cleared below: the middle triangle lies wholly inside
      // and has no boundary side.
      BDID(c, 2) = BDID(i, tri_rotation[k][2]);
      BDID(c, 3) = BDID(i, tri_rotation[k][3]);
    }
    for (int v = 1; v <= 3; ++v) {
      NODIX(i, v) = nodes[3 + v];
      BDID(i, v) = 0;
    }
  }
  uint32_t split = clock_ms(start);
  // Must come before the loop that follows, since it reads the parents' old links, which that loop
  // replaces by links to the corners.
  link_split_sides(lists, n, false);
  for (int i = 1; i <= n; ++i) {
    if (!cell_in_use(i)) continue;
    // Vertex k of the middle triangle is node 3 + k, so its side k is the one that cuts off corner
    // k.
    for (int k = 1; k <= 3; ++k) NABOR(i, k) = lists[k][i];
    XBASIS[i] = tri3;
  }
  linearize_hook(lists);
  set_basis(tri3);
  report_time(start, compress, split);
}

// Builds nine new cells per parent around an added centre node. No parent row is reused, so the
// parents are deleted at the end.
void coremesh::linearize_tri9() {
  TRACE("coremesh2::linearize_tri9");
  lvector2 lists;
  int n = linearize_start(lists, 9, true);
  for (int i = 1; i <= n; ++i) {
    if (!cell_in_use(i)) continue;
    int nodes[11];
    for (int j = 1; j <= 9; ++j) nodes[j] = NODIX(i, j);
    // The weights add up to one: 3 * (-1/6) + 6 * 1/4 = 1. On a straight side with evenly spaced
    // nodes the two side nodes sum to its two ends, so the centre becomes (1/2 - 1/6) = 1/3 of the
    // vertex sum, the centroid.
    dpoint3 vertices = POS[nodes[1]] + POS[nodes[2]] + POS[nodes[3]];
    dpoint3 sides;
    for (int j = 4; j <= 9; ++j) sides = sides + POS[nodes[j]];
    nodes[10] = new_node(-1.0 / 6 * vertices + 0.25 * sides, CELLREG[i]);
    int cells[10] = {};
    for (int k = 1; k <= 9; ++k) {
      int c = cells[k] = new_cell(CELLREG[i]);
      lists[k][i] = c;
      CELLMAT[c] = CELLMAT[i];
      for (int v = 1; v <= 3; ++v) NODIX(c, v) = nodes[kTri9Cells[k][v - 1]];
    }
    // Sub-cell k has parent node k as its first vertex, so one exchange per node clears the parent
    // from the lists. The calls below add the other sub-cells that meet at the side nodes and the
    // centre.
    for (int k = 1; k <= 9; ++k) fix_nodecell(nodes[k], i, cells[k]);
    new_nodecells(nodes[4], cells[2], cells[9]);
    new_nodecells(nodes[5], cells[3], cells[7]);
    new_nodecells(nodes[6], cells[1], cells[8]);
    new_nodecells(nodes[7], cells[3], cells[4]);
    new_nodecells(nodes[8], cells[1], cells[5]);
    new_nodecells(nodes[9], cells[2], cells[6]);
    new_nodecells(nodes[10], cells[4], cells[5], cells[6], cells[7], cells[8], cells[9]);
    // A second pass, because inner links need the numbers of all nine sub-cells. Slots on an outer
    // side get their boundary id here and their neighbour from link_split_sides.
    for (int k = 1; k <= 9; ++k) {
      for (int s = 1; s <= 3; ++s) {
        int inner = kTri9Inner[k][s];
        if (inner) NABOR(cells[k], s) = cells[inner];
        int side = kTri9Bdid[k][s];
        if (side) BDID(cells[k], s) = BDID(i, side);
      }
    }
  }
  link_split_sides(lists, n, true);
  for (int i = 1; i <= n; ++i)
    if (cell_in_use(i)) XBASIS[i] = tri3;
  linearize_hook(lists);
  set_basis(tri3);
  // Waits until the hook has run, because compression renumbers the sub-cells and `lists` would
  // then name the wrong rows. The node lists no longer mention the parents by this point.
  for (int i = 1; i <= n; ++i) delete_cell(i);
  lvector map;
  compress_cells(map);
}

// ---- tetrahedra ----

void coremesh::linearize_tets(lvector2& lists, int n, bool twenty) {
  // Emptied so that `make` refills them with sub-cells alone. A parent's row holds the corners of
  // its sub-faces too, so a parent left in the lists would count as an extra holder when the faces
  // are linked.
  for (int v = 1; v <= NODES; ++v) NODECELLS[v].resize(0);
  int nodes[21];
  const uint8_t* sub = subcell_nodes[tet20];
  dvector angles(4, 4);
  lvector order;
  for (int j = 1; j <= n; ++j) {
    if (!cell_in_use(j)) continue;
    for (int v = 1; v <= nodes_per_cell; ++v) nodes[v] = NODIX(j, v);
    int region = CELLREG[j];
    auto make = [&](int list, const int (&vertices)[4]) {
      int c = new_cell(region);
      lists[list][j] = c;
      CELLMAT[c] = CELLMAT[j];
      for (int v = 1; v <= 4; ++v) {
        NODIX(c, v) = vertices[v - 1];
        new_nodecell(vertices[v - 1], c);
      }
      return c;
    };
    if (!twenty) {
      for (int k = 1; k <= 4; ++k) {
        const uint8_t* row = kTet10Corners[k - 1];
        int c = make(k, {nodes[row[0]], nodes[row[1]], nodes[row[2]], nodes[row[3]]});
        // Corner cell k keeps the parent's vertex k at position k. Its face m lies in the parent's
        // face m, except the one opposite vertex k, which is the cut through the inside.
        for (int m = 1; m <= 4; ++m) BDID(c, m) = m == k ? 0 : BDID(j, m);
      }
      // The inner octahedron is split along its shortest diagonal. Lengths 2, 1, 3 give cut 1, and
      // three equal lengths give cut 2, because the first tests are strict.
      double d1 = distance(POS[nodes[5]], POS[nodes[8]]);
      double d2 = distance(POS[nodes[6]], POS[nodes[9]]);
      double d3 = distance(POS[nodes[7]], POS[nodes[10]]);
      int cut = d1 < d2 && d1 < d3 ? 0 : (d2 < d3 ? 1 : 2);
      for (int k = 0; k < 4; ++k) {
        const uint8_t* row = kTet10Inner[cut][k];
        int c = make(5 + k, {nodes[row[0]], nodes[row[1]], nodes[row[2]], nodes[row[3]]});
        for (int f = 1; f <= 4; ++f) {
          const uint8_t* t = kMidsideFaces[f];
          // Returns 0 when the triple is not a face of this sub-cell in that orientation, so an id
          // reaches just the inner cell that carries the midside triangle.
          int face = face_of_triple(c, nodes[t[0]], nodes[t[1]], nodes[t[2]]);
          if (face > 0) BDID(c, face) = BDID(j, f);
        }
      }
    } else {
      const dpoint3 &P1 = POS[nodes[1]], &P2 = POS[nodes[2]], &P3 = POS[nodes[3]], &P4 = POS[nodes[4]];
      angles[1] = vertex_solid_angle(P1, P2, P4, P3);
      angles[2] = vertex_solid_angle(P2, P3, P4, P1);
      angles[3] = vertex_solid_angle(P3, P1, P4, P2);
      angles[4] = vertex_solid_angle(P4, P1, P2, P3);
      angles.sort_index(order);
      // The vertices ranked last and next to last by solid angle choose how the fixed 23-cell
      // pattern is turned within the parent.
      const uint8_t* map = tet_rotation[3][order[4]][order[3]];
      for (int k = 1; k <= 23; ++k) {
        const uint8_t* row = sub + 4 * (k - 1);
        int c = make(k, {nodes[map[row[1]]], nodes[map[row[2]]], nodes[map[row[3]]], nodes[map[row[4]]]});
        for (int v = 1; v <= 4; ++v) {
          int code = kTet20FaceCodes[k][v - 1];
          // The face code goes through the same `map` as the nodes, so the id comes from the
          // parent face that the turned sub-cell really lies on.
          if (code > 0) BDID(c, v) = BDID(j, map[code]);
        }
      }
    }
  }
}

// The frame of both tetrahedron forms: sub-cells, their links through the rebuilt
// node lists, the hook, the straight basis, and the old cells deleted and compressed.
void coremesh::linearize_tet_frame(int k, bool twenty) {
  uint32_t start = clock_ms(0);
  lvector2 lists;
  int n = linearize_start(lists, k, true);
  uint32_t compress = clock_ms(start);
  int first = NCELLS + 1;
  linearize_tets(lists, n, twenty);
  uint32_t split = clock_ms(start);
  lvector holders;
  // Starts once every sub-cell is in the node lists: a face whose other holder was still to come
  // would be taken for an outer one.
  for (int c = first; c <= NCELLS; ++c) naborize_cell3(c, holders);
  linearize_hook(lists);
  set_basis(tet4);
  // With n = 2 parents cut into 23, the sub-cells 3 to 48 move down to 1 to 46, so the hook has to
  // use `lists` before this.
  for (int i = 1; i <= n; ++i) delete_cell(i);
  lvector map;
  compress_cells(map);
  report_time(start, compress, split);
}

// Eight sub-cells per parent: four corners and four inside the octahedron.
void coremesh::linearize_tet10() {
  TRACE("coremesh3::linearize_tet10");
  linearize_tet_frame(8, false);
}

void coremesh::linearize_tet20() {
  TRACE("coremesh3::linearize_tet20");
  linearize_tet_frame(23, true);
}
