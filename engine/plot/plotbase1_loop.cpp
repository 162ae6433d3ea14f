// Paths along a boundary loop: the cells with a side (in 3-D an edge) on the loop's
// domain edges, refined along the loop, and the chain of mesh sides followed joint by
// joint from a start edge, with the distance measured along the chain.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/plot/plotpath.h"
#include "engine/record/pderec.h"

// The loop's edge list E lives in walk_codes_ while the loop pipeline runs.
int plotbase::trace_loop() {
  TRACE("plotbase1::trace_loop");
  // This has to come first: it fills the edge list, the cell selection and eleng, which the later
  // steps read. The result is a signed edge number, negative when that edge is followed backwards.
  const int a = map_loop_cells();
  copy_pmesh(false);
  plotmesh& P = *pmesh;
  if (P.NODES == 0) return 0;
  const int n = npointx, o = basisinfo.order[P.basis];
  double size;
  if (n > 0) {
    // The first limit is o times coarser because linearize follows, and the second refinement then
    // works on linear cells. With eleng 12, 24 points and order 2, the limits are 1.0 and then
    // 0.5, and the size is 0.25.
    refine_loop(eleng / n * o);
    P.linearize();
    refine_loop(eleng / n);
    size = eleng / n / o;
  } else {
    // No resolution asked for: the loop keeps the mesh's own sides.
    P.linearize();
    size = eleng / std::max(1, P.NCELLS);
  }
  loop_mesh(a, size);
  // The list is emptied only after loop_mesh, which still reads it; the same member serves as
  // scratch storage for path walks.
  walk_codes_.resize(0);
  return pmesh->NODES;
}

int plotbase::map_loop_cells() {
  TRACE("plotbase1::map_loop_cells");
  compmesh& R = *refmesh;
  domain& D = *R.domain;
  selnodes.resize(R.NODES, R.NODES);
  selnodes.fill(0);
  selcells.resize(R.NCELLS, R.NCELLS);
  selcells.fill(0);
  lvector& E = walk_codes_;
  E.resize(0);
  lvector sheets;
  for (int e = 1; e <= D.edges.used; ++e) {
    const edgerec& r = D.edges(e);
    if (!r.live() || r.bloops.find(onloop) == 0) continue;
    // In 3-D one loop can have edges on several surfaces, so a requested surface narrows the list
    // further.
    if (R.dim == 3 && onsurface != 0 && r.sheet != onsurface) continue;
    E.push(e);
    sheets.push_unique(r.sheet == 0 ? -1 : r.sheet);
  }
  // The start of each sheet's chain: scanning back, an edge that ends where the start
  // begins extends the chain backwards.
  int s = 0, J = 0;
  if (E.length() > 0) {
    // Only edges on the sheet of the first listed edge compete for the start. For edges running 1
    // to 2, 2 to 3 and 3 to 4 in list order, the scan moves from the third to the second to the
    // first. An edge listed out of order can stop it early.
    const int first_sheet = D.edges(E[1]).sheet;
    for (int i = E.length(); i >= 1; --i) {
      const edgerec& r = D.edges(E[i]);
      if (r.sheet != first_sheet) continue;
      if (s == 0 || r.to_joint == D.edges(s).from_joint) s = E[i];
    }
    J = D.edges(s).to_joint;
  }
  rightnormal = 1;
  if (OnRegion.length() > 0 && s != 0) {
    lvector tested;
    for (;;) {
      const int e = std::abs(s);
      const edgerec& r = D.edges(e);
      if (R.dim == 1) break;
      if (R.dim == 2) {
        // rightnormal stays 1 when the requested region lies to the left of the direction of
        // travel and drops to 0 when it lies to the right. A reversed edge (s < 0) swaps its
        // sides, hence the opposite sign tests.
        if (OnRegion.find(r.left_region) > 0) {
          if (s < 0) rightnormal = 0;
          break;
        }
        if (OnRegion.find(r.right_region) > 0) {
          if (s > 0) rightnormal = 0;
          break;
        }
      } else {
        bool any = false;
        for (int i = 1; i <= r.regions.length() && !any; ++i) any = OnRegion.find(r.regions[i]) > 0;
        if (any) break;
      }
      tested.push(e);
      int next = 0;
      for (int i = 1; i <= E.length() && next == 0; ++i) {
        const edgerec& x = D.edges(E[i]);
        if (x.from_joint == J)
          next = E[i], J = x.to_joint;
        else if (x.to_joint == J)
          next = -E[i], J = x.from_joint;
      }
      if (next == 0 || tested.find(std::abs(next)) > 0) Thrower::error_at(source, "No Edges on Requested Elevation");
      s = next;
    }
  }
  // Summed from the sides as cells are selected; trace_loop divides it by the point count to get
  // its length limits.
  eleng = 0;
  auto region_ok = [&](int c) { return OnRegion.length() == 0 || OnRegion.find(R.CELLREG[c]) > 0; };
  // Null when onloop is outside the loop table, in which case the direction test below is skipped.
  const looprec* loop = onloop >= 1 && onloop <= D.loops.used ? &D.loops(onloop) : nullptr;
  for (int c = 1; c <= R.NCELLS; ++c) {
    if (!R.cell_in_use(c) || !region_ok(c)) continue;
    if (R.dim == 1) {
      include_cell(c);
      eleng += distance(R.POS[R.NODIX(c, 1)], R.POS[R.NODIX(c, 2)]);
    } else if (R.dim == 2) {
      if ((c & 4095) == 0) pdedat::check_interrupt(pdedat);
      for (int k = 1; k <= 3; ++k) {
        const int b = R.BDID(c, k);
        if (b <= 0 || E.find(b) == 0) continue;
        const edgerec& r = D.edges(b);
        // Side k lies opposite node k: side 1 joins nodes 2 and 3, and side 3 joins nodes 1 and 2.
        const dpoint3& p = R.POS[R.NODIX(c, k % 3 + 1)];
        const dpoint3& q = R.POS[R.NODIX(c, (k + 1) % 3 + 1)];
        const dpoint3 Dv = q - p;
        // An edge between two regions has a cell on each side, and taking both would count its
        // length twice. A region list, or an edge with a single region, settles the choice here.
        bool take = OnRegion.length() > 0 || (r.regions.length() == 1 && r.regions[1] == R.CELLREG[c]);
        if (!take && loop) {
          // Otherwise the side's direction is compared with the chord between the edge's joints.
          // If the loop lists edge 7 as -7, only a side running against that chord (g < 0) is
          // taken.
          const double g = dot(D.joints(r.to_joint).position - D.joints(r.from_joint).position, Dv);
          take = (loop->loop_edges.find(b) > 0 && g > 0) || (loop->loop_edges.find(-b) > 0 && g < 0);
        }
        if (!take) continue;
        include_cell(c);
        eleng += Dv.magnitude();
      }
    } else {
      if ((c & 255) == 0) pdedat::check_interrupt(pdedat);
      bool take = false;
      for (int k = 1; k <= 6 && !take; ++k) {
        const int a = R.NODIX(c, tet_edge_nodes[1][k][1]), b = R.NODIX(c, tet_edge_nodes[1][k][2]);
        const int e = R.common_edge(a, b);
        take = e > 0 && E.find(e) > 0;
      }
      // A tetrahedron without a side on the loop is still taken when one of its nodes lies on a
      // loop edge or at a joint of one.
      for (int j = 1; j <= 4 && !take; ++j) {
        const int n = R.NODIX(c, j);
        if (R.NODEKIND[n] == edge_node)
          take = E.find(R.KINDEX[n]) > 0;
        else if (R.NODEKIND[n] == joint_node)
          for (int i = 1; i <= E.length() && !take; ++i) take = D.joints(R.KINDEX[n]).has_edge(E[i]) != 0;
      }
      if (!take) continue;
      include_cell(c);
      eleng += distance(R.POS[R.NODIX(c, 4)], R.POS[R.NODIX(c, 3)]);
    }
  }
  pdedat::check_interrupt(pdedat);
  return s;
}

void plotbase::refine_loop(double x) {
  TRACE("plotbase1::refine_loop");
  plotmesh& P = *pmesh;
  const lvector& E = walk_codes_;
  const domain* D = P.domain;
  // The length of the cell's last side on a loop edge, 0 when it has none.
  auto loop_side = [&](int c) {
    if (P.dim == 1) return distance(P.POS[P.NODIX(c, 1)], P.POS[P.NODIX(c, 2)]);
    double b = 0;
    const int sides = P.dim == 2 ? 3 : 6;
    for (int k = 1; k <= sides; ++k) {
      int a, z;
      if (P.dim == 2)
        a = P.NODIX(c, k % 3 + 1), z = P.NODIX(c, (k + 1) % 3 + 1);
      else
        a = P.NODIX(c, tet_edge_nodes[1][k][1]), z = P.NODIX(c, tet_edge_nodes[1][k][2]);
      // A side belongs to the loop when its two end nodes share a domain edge that is in the list;
      // without a domain the answer is 0.
      const int e = D ? D->common_edge(P.NODEKIND[a], P.KINDEX[a], P.NODEKIND[z], P.KINDEX[z]) : 0;
      if (e > 0 && E.find(e) > 0) b = distance(P.POS[a], P.POS[z]);
    }
    return b;
  };
  bool removed = false;
  // Passes repeat while cells split; the length limit keeps them finite.
  for (int pass = 1; pass <= 100; ++pass) {
    int splits = 0;
    const int count = P.NCELLS;
    for (int c = 1; c <= count; ++c) {
      P.poll(c);
      if (!P.cell_in_use(c)) continue;
      const double b = loop_side(c);
      // Zero means the cell has no side on the loop, so pieces that splitting leaves off the loop
      // are removed when a later pass reaches them.
      if (b == 0) {
        P.remove_cell(c);
        removed = true;
      } else if (b > x && P.split_cell(c) > 0) {
        ++splits;
      }
    }
    if (splits == 0) break;
  }
  // Cells and nodes are renumbered only once the passes are over, since the loops above go by cell
  // number.
  if (removed) {
    P.compress_cells();
    P.compress_nodes();
  }
}

void plotbase::loop_mesh(int a, double size) {
  TRACE("plotbase1::loop_mesh");
  plotmesh& P = *pmesh;
  compmesh& R = *refmesh;
  const domain& D = *R.domain;
  const lvector& E = walk_codes_;
  delete pmesh1;
  pmesh1 = new plotmesh(lin2, nullptr);
  plotmesh& L = *pmesh1;
  L.problem = pdedat;
  L.coord_dim = R.coord_dim;
  bitvector visited;
  visited.resize(P.NODES, P.NODES);
  visited.fill(0);
  marknodes.resize(0);
  endnodes.resize(0);
  cellsize = size;
  fitbox.xmin = fitbox.ymin = kHuge;
  fitbox.xmax = fitbox.ymax = -kHuge;
  if (a == 0) return;
  const edgerec& start = D.edges(std::abs(a));
  // A reversed start edge begins at its to joint.
  const int J = a >= 0 ? start.from_joint : start.to_joint;
  // The position of the joint's mesh node is preferred, with the domain's own joint position as
  // the fallback.
  const dpoint3 at = J <= R.jnodes.length() && R.jnodes[J] > 0 ? R.POS[R.jnodes[J]] : D.joints(J).position;
  int e = 0;
  double best = 0;
  // The start is found by position, taking the node of P nearest to the joint; squared distances
  // suffice for the comparison.
  for (int n = 1; n <= P.NODES; ++n) {
    if (!P.node_in_use(n)) continue;
    const double d2 = distance2(P.POS[n], at);
    if (e == 0 || d2 < best) e = n, best = d2;
  }
  if (e == 0) return;
  // POS in the line mesh holds the distance along the loop, while MODELPOS keeps the place in
  // space.
  const int f = L.new_node(0.0, 0);
  L.MODELPOS[f] = P.MODELPOS[e];
  visited.set(e);
  marknodes.push(f);
  endnodes.push(f);
  int u = e, q = 0, g = std::abs(a);
  double t = 0;
  lvector nabors;
  // The step limit ends the walk even if the mesh keeps offering neighbours.
  for (int steps = 0; steps <= 2 * P.NODES + 2; ++steps) {
    P.node_nabors(nabors, u);
    int m = 0;
    for (int i = 1; i <= nabors.length(); ++i) {
      const int w = nabors[i];
      if (visited.test(w)) continue;
      if (P.NODEKIND[w] == edge_node) {
        if (P.KINDEX[w] == g) {
          m = w;
          break;
        }
      } else if (P.NODEKIND[w] == joint_node) {
        const jointrec& j = D.joints(P.KINDEX[w]);
        if (j.has_edge(g)) {
          m = w;
          // At a joint the walk switches to another loop edge: with edges 4, 7 and 9 there, 4 and
          // 7 in the list and g = 4, g becomes 7.
          for (int k = 1; k <= j.edges.length(); ++k)
            if (j.edges[k] != g && E.find(j.edges[k]) > 0) {
              g = j.edges[k];
              break;
            }
          break;
        }
        // Only a fallback: the scan goes on, and a later neighbour on edge g replaces it.
        m = w;
      } else if (P.dim == 1) {
        m = w;
      }
    }
    // No unvisited neighbour is left, so an open path has reached its end or a closed one is back
    // at its start.
    if (m == 0) break;
    visited.set(m);
    const int C = P.common_cell(u, m);
    const int T = L.new_cell(P.CELLREG[C]);
    L.NABOR(T, 2) = q;
    if (q > 0) L.NABOR(q, 1) = T;
    // The newest node is the end of the previous cell, so ordinary steps share it.
    int first = L.NODES;
    if (P.NODEKIND[u] == joint_node && u != e) {
      // A joint gets a second node at the same distance, so each side of the corner has its own.
      // On a closed triangle with sides 3, 4 and 5, nodes are doubled at 3 and 7, and the last
      // node lies at 12.
      first = L.new_node(t, P.CELLMAT[C]);
      L.MODELPOS[first] = P.MODELPOS[u];
      marknodes.push(first);
      endnodes.push(first);
      // A closed loop may come back to where it started.
      visited.unset(e);
    }
    L.CELLMAT[T] = P.CELLMAT[C];
    L.SOURCECELL[T] = P.SOURCECELL[C];
    L.NODIX(T, 1) = first;
    L.new_nodecell(first, T);
    t += distance(P.POS[u], P.POS[m]);
    const int second = L.new_node(t, P.CELLMAT[C]);
    L.MODELPOS[second] = P.MODELPOS[m];
    L.NODIX(T, 2) = second;
    L.new_nodecell(second, T);
    boxer1(t, L.MODELPOS[second]);
    q = T;
    u = m;
  }
  marknodes.push(L.NODES);
  endnodes.push(L.NODES);
  L.PATHMARK.resize(L.NODES);
  L.PATHMARK.fill(0);
  for (int c = 1; c <= L.NCELLS; ++c) {
    // Marks 2 for the path's first node, 3 for its last and 1 for the end of each cell between;
    // the extra node made at a joint keeps 0.
    if (L.NABOR(c, 2) == 0) L.PATHMARK[L.NODIX(c, 1)] = 2;
    L.PATHMARK[L.NODIX(c, 2)] = L.NABOR(c, 1) != 0 ? 1 : 3;
  }
  plotpath::take_line_mesh(*this);
}
