// Refinement of a tetrahedron: its chosen edge is bisected with the whole edge shell; an
// edge on a periodic wall or a CONTACT interface has its image edge bisected with it, so
// both sides of the link keep matching faces and every new node there has its image.
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/comprefine.h"
#include "engine/mesh/corerefine3.h"

namespace {

// Work lists of the shell being cut (the base's own cut uses lists 0-7, its locator the last).
constexpr int kShellCells = 8, kShellEdges = 9;

// The image of an edge end on the linked cell: its IMAGE when that is a vertex there, else
// the node itself when it is one (an end without an image stands for itself); 0 neither.
int image_on(const compmesh& m, int node, int cell) {
  const int image = node <= m.IMAGE.length() ? m.IMAGE[node] : 0;
  for (int v = 1; v <= 4; ++v)
    if (image > 0 && m.NODIX(cell, v) == image) return image;
  for (int v = 1; v <= 4; ++v)
    if (m.NODIX(cell, v) == node) return node;
  return 0;
}

// The edge that the linked faces of a shell face: every linked face holding the edge names
// a partner cell, which holds the images of both ends. `mixed` when they do not agree.
struct image_edge {
  int P = 0, Q = 0;
  bool found = false, mixed = false;
};

image_edge linked_edge(const compmesh& m, int P, int Q, const lvector& cells) {
  image_edge out;
  for (int i = 1; i <= cells.length(); ++i) {
    const int c = cells[i];
    if (c <= 0) continue;
    for (int f = 1; f <= 4; ++f) {
      // Face f lies opposite vertex f: it holds the edge unless that vertex is an end.
      const int link = m.NABOR(c, f), opposite = m.NODIX(c, f);
      if (link >= 0 || opposite == P || opposite == Q) continue;
      const int p = image_on(m, P, -link), q = image_on(m, Q, -link);
      // The face's third vertex must map onto the partner too: a node on a periodic wall
      // and a CONTACT wall at once has one image only.
      int third = 0;
      for (int v = 1; v <= 4; ++v) {
        const int x = m.NODIX(c, v);
        if (v != f && x != P && x != Q) third = image_on(m, x, -link);
      }
      if (p == 0 || q == 0 || third == 0 || (out.found && (p != out.P || q != out.Q))) {
        out.mixed = true;
        continue;
      }
      out.P = p, out.Q = q, out.found = true;
    }
  }
  return out;
}

int shell_of(compmesh& m, int P, int Q) {
  const int chain = m.edge_shell(P, Q, m.scratch[kShellCells], m.scratch[kShellEdges]);
  if (chain < -1) Thrower::internal_error("Mesh Refinement Error (Hourglass links)");
  return chain;
}

// Cuts the shell of P-Q (collected by shell_of) by the mesh basis; the new middle node.
int cut_shell(compmesh& m, int P, int Q, int chain) {
  const lvector& cells = m.scratch[kShellCells];
  const lvector& edges = m.scratch[kShellEdges];
  switch (m.basis) {
    case tet4:
      return m.split_shell_tet4(P, Q, cells, edges, chain, true);
    case tet10:
      return m.split_shell_tet10(P, Q, cells, edges, chain);
    case tet20:
      return m.split_shell_tet20(P, Q, cells, edges, chain);
    default:
      Thrower::internal_error("BAD BASIS SELECTOR");
  }
}

}  // namespace

int comprefine3::subdivide3(compmesh& m, int cell) {
  TRACE("comprefine3::subdivide3");
  for (;;) {
    const int p = m.split_edge3(cell, 0, 0);
    // Q's side of the edge goes to the new cells.
    const int P = m.NODIX(cell, edge_ends[p][0]), Q = m.NODIX(cell, edge_ends[p][1]);
    int chain = shell_of(m, P, Q);
    if (m.subsplits && !(m.CELLFLAGS[cell] & kJumpSideCell)) {
      // A shell cell that prefers another edge is split first and the edge chosen again;
      // one that cannot be split is cut along this edge. A cell on a JUMP or CONTACT
      // interface cuts its own edge at once.
      const lvector& cells = m.scratch[kShellCells];
      const lvector& edges = m.scratch[kShellEdges];
      int first = 0;
      for (int i = 1; i <= cells.length() && first == 0; ++i)
        if (cells[i] != 0 && m.split_edge3(cells[i], P, Q) != edges[i]) first = cells[i];
      if (first != 0 && subdivide3(m, first) != 0) continue;
      if (first != 0) chain = shell_of(m, P, Q);
    }
    image_edge image;
    if (m.image_on) image = linked_edge(m, P, Q, m.scratch[kShellCells]);
    const bool apart = image.found && (image.P != P || image.Q != Q);
    if (apart) {
      // The image shell must face this edge alone, or the cut could not be mirrored.
      shell_of(m, image.P, image.Q);
      const image_edge back = linked_edge(m, image.P, image.Q, m.scratch[kShellCells]);
      if (back.mixed || !back.found || back.P != P || back.Q != Q) return 0;
      chain = shell_of(m, P, Q);
    }
    if (image.mixed) return 0;
    // The split hooks trace the linked faces the cuts meet.
    m.trace.count = 0;
    m.trace.previous_count = 0;
    const uint8_t tracing = m.periodic_trace;
    m.periodic_trace = image.found ? 1 : 0;
    const int M = cut_shell(m, P, Q, chain);
    if (apart) {
      corerefine::btrace_shift(m.trace);
      cut_shell(m, image.P, image.Q, shell_of(m, image.P, image.Q));
    }
    m.periodic_trace = tracing;
    if (image.found) m.link_periodic_split();
    return M;
  }
}
