// Periodic matching of 3-D meshes: edge nodes by nearest mapped point, face nodes spread
// from matched neighbours, facing cells linked; and the check of every image and link.
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"

namespace {

// Pairs nodes across periodic boundaries and links the cells that face each other there.
// match_periodics works from joints to edge nodes to face nodes, because face nodes are found
// beside the images of neighbours paired earlier. Each pair made is noted in P, and once all are
// known link_periodic_faces uses the IMAGE entries to set negative NABOR links in both cells.
// check_periodics later tests that images and links are mutual and that linked faces agree; the
// two reporting methods clear reports_on, so the first fault found ends the check.
void pair_nodes(compmesh& m, int a, int b) {
  m.IMAGE[a] = b;
  m.IMAGE[b] = a;
}

// True when the node lies on face g: a node of g, or on an edge or joint that lists g.
bool on_face(const compmesh& m, int q, int g) {
  const domain& d = *m.domain;
  const int k = m.KINDEX[q];
  switch (m.NODEKIND[q]) {
    case face_node:
      return k == g;
    case edge_node:
      // The face lists are signed, so both signs of g are looked up.
      return k >= 1 && k <= d.edges.used && (d.edges(k).faces.find(g) || d.edges(k).faces.find(-g));
    case joint_node:
      return k >= 1 && k <= d.joints.used && (d.joints(k).faces.find(g) || d.joints(k).faces.find(-g));
    default:
      return false;
  }
}

// The node of the list nearest to t that has no image yet and passes the test; 0 none.
template <class Test>
int nearest_free(const compmesh& m, const lvector& list, const dpoint3& t, Test accept) {
  int best = 0;
  double nearest = 0;
  for (int j = 1; j <= list.length(); ++j) {
    const int q = list[j];
    // Nodes that already have an image are passed over, so no target is taken twice. On equal
    // distances the earlier node in the list wins.
    if (m.IMAGE[q] > 0 || !accept(q)) continue;
    const double r = m.POS[q].distance2(t);
    if (best == 0 || r < nearest) {
      best = q;
      nearest = r;
    }
  }
  return best;
}

}  // namespace

void compmesh::match_periodics() {
  TRACE("compmesh::match_periodics");
  if (!image_on) return;  // nothing to record the pairs in
  ::domain& d = *domain;
  lvector2 faces;
  build_blist(blist, faces);
  // E holds edge nodes to match, L face nodes and P the pairs made. They stay in use across the
  // calls below, so nothing called there may use these scratch slots.
  lvector& E = scratch[6];
  lvector& L = scratch[7];
  lvector& P = scratch[8];
  E.resize(0);
  L.resize(0);
  P.resize(0);
  for (int n = 1; n <= NODES; ++n) {
    if (!node_in_use(n)) continue;
    const int k = KINDEX[n];
    // Only nodes on entities that name an image are collected; pair_nodes records both directions,
    // so the other side needs no entry.
    if (NODEKIND[n] == edge_node && k >= 1 && k <= d.edges.used && d.edges(k).pimage > 0) E.push(n);
    if (NODEKIND[n] == face_node && k >= 1 && k <= d.faces.used && d.faces(k).pimage > 0) L.push(n);
    if (NODEKIND[n] == joint_node && k >= 1 && k <= d.joints.used && d.joints(k).pimage > 0) {
      const int i = d.joints(k).pimage;
      // Joints need no search by distance, since jnodes gives the node of the image joint
      // directly.
      const int image = i <= jnodes.length() ? jnodes[i] : 0;
      if (image > 0) {
        pair_nodes(*this, n, image);
        P.push(n);
      }
    }
  }
  auto warp = [&](int record, int n) {
    dpoint3 t;
    d.periodics(record).warp_to.apply(t, POS[n]);
    return t;
  };
  for (bool matched = true; matched;) {
    matched = false;
    for (int i = 1; i <= E.length(); ++i) {
      const int p = E[i];
      // The node may already have been paired as the target of another one.
      if (IMAGE[p] > 0) continue;
      const edgerec& e = d.edges(KINDEX[p]);
      const dpoint3 t = warp(e.periodic, p);
      // The image edge's list also holds its joint nodes; those paired above have an image and
      // cannot be chosen.
      const int best = nearest_free(*this, blist[e.pimage], t, [](int) { return true; });
      if (best > 0) {
        pair_nodes(*this, p, best);
        P.push(p);
        matched = true;
      }
    }
  }
  // Face matching starts from the images of edge nodes, so an edge node left over stops the run
  // here.
  for (int i = 1; i <= E.length(); ++i)
    if (IMAGE[E[i]] <= 0) Thrower::internal_error("Unmatched Periodic Boundary Node");
  lvector& around = scratch[9];
  lvector& next = scratch[10];
  // Matching spreads inward from the paired boundary. A face node beside a paired edge node can be
  // matched in the first pass, and nodes further in follow as their neighbours gain images.
  for (bool matched = true; matched;) {
    matched = false;
    int kept = 0;
    for (int i = 1; i <= L.length(); ++i) {
      const int p = L[i];
      const facerec& f = d.faces(KINDEX[p]);
      const int g = f.pimage;
      int best = 0;
      node_nabors(around, p);
      for (int j = 1; j <= around.length() && best == 0; ++j) {
        const int q = IMAGE[around[j]];
        // A neighbour may have its image on some other face, which would lead the search away from
        // g.
        if (q <= 0 || !on_face(*this, q, g)) continue;
        // Next to the image of a matched neighbour.
        node_nabors(next, q);
        best = nearest_free(*this, next, warp(f.periodic, p),
                            [&](int c) { return NODEKIND[c] == face_node && KINDEX[c] == g; });
      }
      if (best > 0) {
        pair_nodes(*this, p, best);
        P.push(p);
        matched = true;
      } else {
        // Unmatched nodes are packed to the front of L. As kept never passes i, no unread entry is
        // overwritten: from 4,5,6 with 5 matched, L becomes 4,6.
        L[++kept] = p;
      }
    }
    L.resize(kept);
  }
  // A full pass matched nothing more, so the nodes left cannot be reached from any paired
  // neighbour.
  if (L.length() > 0) {
    FILE* out = thread_out();
    std::fprintf(out, "Unmatched Periodic Face Node %d\n", L[1]);
    L.print(out, "FLIST", 6, 10);
    print(out, "Unmatched Periodic Face Node", 0);
    Thrower::internal_error("Unmatched Periodic Face Node");
  }
  // Links wait until all pairs exist, because a side is linked only when each of its nodes has its
  // image on the other side.
  for (int i = 1; i <= P.length(); ++i) link_periodic_faces(P[i], IMAGE[P[i]]);
}

void compmesh::link_periodic_faces(int a, int b) {
  // Pairs that include a joint node set no links; these come from the pairs of edge and face
  // nodes.
  if (NODEKIND[a] == joint_node || NODEKIND[b] == joint_node) return;
  const int order = basisinfo.order[basis];
  const int per_side = basisinfo.side_nodes[basis];
  // The face table lists a cubic face's vertices and edge nodes; its own node is 16 + face.
  const int listed = order == 3 ? 9 : per_side;
  auto face_node_at = [&](int cell, int face, int u) {
    return u <= listed ? NODIX(cell, tet_face_nodes[order][face][u]) : NODIX(cell, 16 + face);
  };
  const lvector& ca = NODECELLS[a];
  const lvector& cb = NODECELLS[b];
  for (int i = 1; i <= ca.length(); ++i) {
    const int c = ca[i];
    for (int j = 1; j <= dim + 1; ++j) {
      // A side on a face the node lies on: an edge node's KINDEX names an edge, not a
      // face, so its edge's faces stand for it.
      if (BDID(c, j) <= 0 || !on_face(*this, a, BDID(c, j))) continue;
      for (int t = 1; t <= cb.length(); ++t) {
        const int e = cb[t];
        for (int l = 1; l <= dim + 1; ++l) {
          if (BDID(e, l) <= 0 || !on_face(*this, b, BDID(e, l))) continue;
          // The two sides face each other when every node of one images a node of the other.
          int matches = 0;
          for (int u = 1; u <= per_side; ++u) {
            const int n = face_node_at(c, j, u);
            for (int v = 1; v <= per_side; ++v)
              if (n > 0 && IMAGE[n] == face_node_at(e, l, v)) ++matches;
          }
          // For a three-node face with nodes 1,2,3 imaged by 11,12,13, the other face must hold
          // all three to reach 3; sharing only an edge gives 2 and no link. A face pair met again
          // through another node stores the same values.
          if (matches == per_side) {
            NABOR(c, j) = -e;
            NABOR(e, l) = -c;
          }
        }
      }
    }
  }
}

void compmesh::check_periodics() {
  TRACE("compmesh::check_periodics");
  if (!image_on) return;
  reports_on = 1;
  for (int i = 1; i <= NODES && reports_on; ++i) {
    const int k = IMAGE[i];
    // Images must be mutual: if node 3 names 8, node 8 must name 3.
    if (k > 0 && IMAGE[k] != i) bad_node_image(i, k);
  }
  for (int c = 1; c <= NCELLS && reports_on; ++c) {
    if (!cell_in_use(c)) continue;
    for (int s = 1; s <= dim + 1; ++s) {
      const int link = NABOR(c, s);
      if (link >= 0) continue;
      const int d = -link;
      // The other cell must hold -c, not c, so a link that is negative on one side only is caught.
      const int back = nabor_index(d, -c);
      if (back <= 0) {
        bad_cell_image(c, d);
        continue;
      }
      if (dim != 3) continue;
      // The linked face, mapped back through the images and reversed, is this face.
      const uint8_t* mine = tet_face_nodes[1][s];
      const uint8_t* theirs = tet_face_nodes[1][back];
      int mapped[3];
      for (int v = 0; v < 3; ++v) {
        // The two cells see their common face in opposite order, so theirs is read backwards. If
        // theirs is 13,12,11 with images 3,2,1, mapped becomes 1,2,3. A node without an image
        // stands for itself.
        const int n = NODIX(d, theirs[3 - v]);
        mapped[v] = IMAGE[n] > 0 ? IMAGE[n] : n;
      }
      bool same = false;
      // The faces may start at different vertices, so all three rotations are tried; the same
      // nodes in reverse order do not pass.
      for (int r = 0; r < 3 && !same; ++r)
        same = NODIX(c, mine[1]) == mapped[r] && NODIX(c, mine[2]) == mapped[(r + 1) % 3] &&
               NODIX(c, mine[3]) == mapped[(r + 2) % 3];
      if (!same) bad_cell_image(c, d);
    }
  }
  // Each node the problem lists as periodic must have an image; a listed 0 counts as a failure
  // too.
  const lvector& listed = problem->periodic_nodes;
  for (int i = 1; i <= listed.length() && reports_on; ++i) {
    const int n = listed[i];
    if (n == 0 || IMAGE[n] <= 0) bad_node_image(n, n > 0 ? IMAGE[n] : 0);
  }
}

void compmesh::bad_node_image(int i, int k) {
  if (!reports_on) return;
  FILE* out = thread_out();
  std::fprintf(out, "EEK! BAD PERIODIC IMAGE FOR NODE %d(%d)!\n", i, k);
  if (TBtable* tb = thread_trace()) tb->print_chain(out, 10);
  print(out, "BAD IMAGE NODE", 0);
  std::fprintf(out, "EEK! BAD PERIODIC IMAGE FOR NODE %d(%d)!\n", i, k);
  // The node number may be 0 or out of range, in which case the origin is printed instead of
  // reading POS.
  const dpoint3 p = i >= 1 && i <= NODES ? POS[i] : dpoint3{};
  char text[160];
  std::snprintf(text, sizeof text, "Garbled Periodic Image at Node %d\n(%g,%g,%g)\nThe Mesh Generator is confused.", i,
                p.x, p.y, p.z);
  pause_quit(text);
  reports_on = 0;
}

// Does for a cell what bad_node_image does for a node, giving the mean of the cell's vertices as
// the place. Clearing reports_on at the end silences later calls and stops the loops of
// check_periodics.
void compmesh::bad_cell_image(int c, int d) {
  if (!reports_on) return;
  FILE* out = thread_out();
  std::fprintf(out, "EEK! BAD PERIODIC IMAGE FOR CELL %d(%d)!\n", c, d);
  if (TBtable* tb = thread_trace()) tb->print_chain(out, 10);
  print(out, "BAD IMAGE CELL", 0);
  std::fprintf(out, "EEK! BAD PERIODIC IMAGE FOR CELL %d(%d)!\n", c, d);
  const dpoint3 p = vertex_mean(c);
  char text[160];
  std::snprintf(text, sizeof text, "Garbled Periodic Image %d at Cell %d\n(%g,%g,%g)\nThe Mesh Generator is confused.", d,
                c, p.x, p.y, p.z);
  pause_quit(text);
  reports_on = 0;
}
