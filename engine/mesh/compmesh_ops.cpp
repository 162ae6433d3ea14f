// Operations of the computational mesh: copies, node compression, node search, the
// boundary pieces shared by two nodes, the duplicate-node check and the edge report.
#include <cmath>
#include <cstdio>
#include <utility>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bthread.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh2.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"
#include "engine/record/pool_workers.h"

// Keeps the mesh's extra node data in step when the mesh is copied or its nodes are renumbered,
// and answers questions about nodes on shared boundaries. The node_compress overloads rest on one
// map from old to new numbers, which is applied to scales, images and joint nodes and, in one
// overload, to the caller's vectors as well. build_blist sorts boundary nodes into lists per edge
// and per face and then has the edge lists put in order. check_mesh extends the base check with a
// duplicate test that accepts periodic pairs.
void compmesh::copy_mesh(const compmesh& other, int check) {
  TRACE("compmesh::copy_mesh");
  copy_core(other);
  target_basis = other.target_basis;
  domain = other.domain;
  IMAGE.copy(other.IMAGE);
  SCALE.copy(other.SCALE);
  SPLITNODE.copy(other.SPLITNODE);
  MEASURE.copy(other.MEASURE);
  jnodes.copy(other.jnodes);
  CURVEGRID = other.CURVEGRID;
  CURVEALL = other.CURVEALL;
  moving[0] = other.moving[0];
  moving[1] = other.moving[1];
  scale_on = other.scale_on;
  // Comes last because the check reads the IMAGE entries copied above; a zero flag word skips it.
  if (check) check_mesh(basis, check);
}

void compmesh::node_compress(lvector& map, bool report) {
  TRACE("compmesh::node_compress");
  // After this call map[i] is the new number of old node i, zero or less if it was dropped, and
  // NODES is the new count.
  compress_nodes(map);
  const int old = map.length();
  if (scale_on || moving_mesh() || image_on) {
    // Entries move only to lower slots while i rises, so a slot is read before it is overwritten.
    // With map 1,0,2 the entry of node 3 moves to slot 2 and the arrays shrink to length 2.
    for (int i = 1; i <= old; ++i) {
      const int j = map[i];
      if (j <= 0 || j >= i) continue;
      if (scale_on && i <= SCALE.length()) SCALE[j] = SCALE[i];
      if (image_on && i <= IMAGE.length()) IMAGE[j] = IMAGE[i];
    }
    if (scale_on) SCALE.resize(NODES);
    if (image_on) IMAGE.resize(NODES);
  }
  for (int k = 1; k <= jnodes.length(); ++k)
    if (jnodes[k] > 0 && jnodes[k] <= old) jnodes[k] = map[jnodes[k]];
  if (image_on) {
    // The moved entries still hold old numbers, so they are translated in a second pass. With map
    // 1,0,2 and old nodes 1 and 3 paired, the slots hold 3 and 1 after the move and 2 and 1 after
    // this loop.
    for (int n = 1; n <= NODES; ++n) {
      const int was = IMAGE[n];
      if (was <= 0) continue;
      const int now = was <= old ? map[was] : 0;
      // The node survived but its image was dropped. With report set this is an internal error;
      // without it the image becomes 0.
      if (now == 0 && report) {
        std::fprintf(thread_out(), "COMPRESSED NODE %d IMAGE WAS %d IS %d\n", n, was, 0);
        Thrower::internal_error("Corrupt Periodic Image  Map");
      }
      IMAGE[n] = now;
    }
  }
  dead_nodes = 0;
}

// Each vector is indexed by node, so it must follow the same map as the mesh or its values would
// belong to other nodes. Null entries are skipped.
void compmesh::node_compress(dvectorv& vectors) {
  lvector map;
  node_compress(map, true);
  for (int v = 1; v <= vectors.length(); ++v) {
    dvector* u = vectors[v];
    if (!u) continue;
    for (int i = 1; i <= map.length() && i <= u->length(); ++i)
      if (map[i] > 0 && map[i] < i) (*u)[map[i]] = (*u)[i];
    u->resize(NODES);
  }
}

void compmesh::node_compress() {
  lvector map;
  node_compress(map, true);
}

// Finds the first of nodes 1 to n whose x and y each differ from p by less than tol, and makes a
// new node if there is none. The match is a square rather than a circle, z is ignored, and n = 0
// searches all nodes.
int compmesh::unique_node2(const dpoint3& p, double tol, int n) {
  if (n == 0) n = NODES;
  for (int i = 1; i <= n; ++i)
    if (std::fabs(POS[i].x - p.x) < tol && std::fabs(POS[i].y - p.y) < tol) return i;
  return new_node(p, 0);
}

int compmesh::common_edge(int a, int b) const {
  if (domain) return domain->common_edge(NODEKIND[a], KINDEX[a], NODEKIND[b], KINDEX[b]);
  // Without a domain only two edge nodes with the same index can be known to share an edge.
  return NODEKIND[a] == edge_node && NODEKIND[b] == edge_node && KINDEX[a] == KINDEX[b] ? KINDEX[a] : 0;
}

int compmesh::common_face(int a, int b) const {
  if (!domain) return 0;
  return domain->common_face(NODEKIND[a], KINDEX[a], NODEKIND[b], KINDEX[b]);
}

void compmesh::set_face_bdid(int cell, int face, int id) {
  if (cell < 1) return;
  int& slot = BDID(cell, face);
  if (slot == 0) {
    slot = id;
    return;
  }
  if (id < 1 || !domain) return;
  // Where two extruded faces claim one cell face, the one made from the later base wins.
  auto base = [&](int f) { return f >= 1 && f <= domain->faces.used ? domain->faces(f).source_item : 0; };
  // A tie keeps the first claim. If the slot holds face 4 from base 2, face 7 from base 3 replaces
  // it, but another face from base 2 does not.
  if (base(id) > base(slot)) slot = id;
}

// A false result means that no job was started; true means the ranges were handed to the pool.
bool compmesh::share_ranges(int n, range_job job, void* data) {
  if (!problem || pdedat::pool_workers(problem, n) == 0) return false;
  problem->owner->pool()->for_ranges(n, "mesh check", [&](int first, int last, int) { job(data, first, last); });
  return true;
}

void compmesh::check_mesh(int b, int flags) {
  TRACE("compmesh::check_mesh");
  // With images the base's duplicate test would report every periodic pair at one place.
  coremesh::check_mesh(b, image_on ? (flags & ~check_duplicates) : flags);
  if (!(flags & check_duplicates) || !image_on) return;
  reports_on = 1;
  // The tolerance scales with the mesh: a bounding diagonal of 100 gives 1e-4.
  const double near = 1e-6 * bounds_min.distance(bounds_max);
  char text[96];
  for (int i = 1; i <= NODES; ++i) {
    if (!node_in_use(i)) continue;
    for (int j = i + 1; j <= NODES; ++j) {
      if (!node_in_use(j) || POS[i].distance(POS[j]) >= near) continue;
      // Only a mutual pair is excused; a one-way image at the same place is still reported.
      if (i <= IMAGE.length() && j <= IMAGE.length() && IMAGE[i] == j && IMAGE[j] == i) continue;
      std::snprintf(text, sizeof text, "Node %d Duplicates Node %d!", i, j);
      eek("DUPLICATE NODE", text, false, POS[i]);
    }
  }
}

void compmesh::print_edge(FILE* file, int edge, const lvector& nodes, const char* prefix) {
  bstring text;
  std::fprintf(file, "\n%s Edge %d, %d Boundary Nodes\n", prefix, edge, nodes.length());
  for (int i = 1; i <= nodes.length(); ++i) {
    const int n = nodes[i];
    std::fprintf(file, "%6d | %7d | ", i, n);
    const dpoint3& p = POS[n];
    std::fprintf(file, "%10s ", text.from_double(p.x).c_str());
    if (coord_dim > 1) std::fprintf(file, "%10s ", text.from_double(p.y).c_str());
    if (coord_dim > 2) std::fprintf(file, "%10s ", text.from_double(p.z).c_str());
    const int kind = NODEKIND[n], index = KINDEX[n];
    int tag = 0;
    if (domain) {
      // Joint nodes take the tag of their joint, others that of the edge they index; the tag stays
      // 0 when the index is out of range.
      if (kind == joint_node && index >= 1 && index <= domain->joints.used) tag = domain->joints(index).BCTAG;
      else if (kind != joint_node && index >= 1 && index <= domain->edges.used) tag = domain->edges(index).BCTAG;
    }
    std::fprintf(file, " | %6s%4d | BCTAG%3d", node_kind_name(kind), index, tag);
    if (scale_on && n <= SCALE.length()) std::fprintf(file, " | Scale %g", SCALE[n]);
    std::fprintf(file, "\n");
  }
}

void compmesh::build_blist(lvector2& edge_lists, lvector2& face_lists) {
  TRACE("compmesh::build_blist");
  const int ne = domain ? domain->edges.used : 0;
  const int nf = domain ? domain->faces.used : 0;
  edge_lists.resize(ne);
  // The lists may hold nodes from an earlier build, so each is emptied before filling.
  for (int e = 1; e <= ne; ++e) edge_lists[e].resize(0);
  face_lists.resize(nf);
  for (int f = 1; f <= nf; ++f) face_lists[f].resize(0);
  for (int n = 1; n <= NODES; ++n) {
    if (!node_in_use(n)) continue;
    const int k = KINDEX[n];
    switch (NODEKIND[n]) {
      case edge_node:
        if (k >= 1 && k <= ne) edge_lists[k].push(n);
        break;
      case face_node:
        if (k >= 1 && k <= nf) face_lists[k].push(n);
        break;
      case joint_node:
        if (k >= 1 && k <= domain->joints.used) {
          const lvector& js = domain->joints(k).edges;
          for (int i = 1; i <= js.length(); ++i) {
            // A joint node belongs to every edge that meets there. Entries are signed, so edges 3
            // and -5 put the node in lists 3 and 5.
            const int e = std::abs(js[i]);
            if (e >= 1 && e <= ne) edge_lists[e].push(n);
          }
        }
        break;
      default:
        break;
    }
  }
  // Nodes were entered by rising number, not by place along the edge, so the ordering must follow
  // the filling.
  compmesh2::order_bnodes(*this, edge_lists);
}

void compmesh::build_blist(lvector2& edge_lists) {
  lvector2 faces;
  build_blist(edge_lists, faces);
}

// Returns the node passed first to collapse_edge, or 0 without any change when both nodes are on a
// boundary. The two may be swapped, so callers must use the result rather than assume their own a.
int compmesh::collapse_keep_boundary(int a, int b) {
  if (NODEKIND[a] != interior_node && NODEKIND[b] != interior_node) return 0;
  if (NODEKIND[b] != interior_node) std::swap(a, b);
  lvector cells, shared;
  collapse_edge(a, b, cells, shared);
  return a;
}
