// Edge splitting and merging: the layout's edges made a planar subdivision, where every
// crossing and every joint on an edge is a joint of the edges, and coincident edges are one.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/domain_messages.h"
#include "engine/domain/edge_boxes.h"
#include "engine/expr/formulas.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"
#include "engine/record/tree.h"

namespace {

int magnitude(int e) { return e < 0 ? -e : e; }

double larger_radius(const edgerec& e) { return std::max(std::fabs(e.arc.rad[0]), std::fabs(e.arc.rad[1])); }

bool same_ends(const edgerec& a, const edgerec& b) { return a.joins(b.from_joint, b.to_joint); }

// The number an edge reference takes once edge `gone` has left the table.
int shifted(int x, int gone) {
  int m = magnitude(x);
  if (m > gone) return x < 0 ? x + 1 : x - 1;
  return x;
}

void progress_start(pderec* p, const char* caption, int total) {
  if (p && p->progress) p->progress->start(caption, total, 0);
}
void progress_update(pderec* p, int count) {
  if (p && p->progress) p->progress->update(count);
}

// A point where edge O crosses or touches spline piece S away from S's own end
// joints. A spline is fitted through its own points and never cut, so such a point
// can become no joint, and the region's boundary would be left open there. The piece
// is walked in chords; O is a line or an arc (two splines are not compared).
bool spline_crossing(const edgerec& S, const edgerec& O, const jointvec& joints, dpointvector& list, double merge,
                     dpoint3& hit) {
  constexpr int kChords = 32;
  const dpoint3& a = joints(S.from_joint).position;
  const dpoint3& b = joints(S.to_joint).position;
  dpoint3 prev = a;
  for (int k = 1; k <= kChords; ++k) {
    dpoint3 next = b;
    if (k < kChords) edges::move_dist(S, joints, S.length * k / kChords, next);
    const int n = edges::cross_edge(O, list, joints, prev, next, 0);
    for (int c = 1; c <= n; ++c) {
      const dpoint3 p{list[c].x, list[c].y, 0};
      if (distance(p, a) > merge && distance(p, b) > merge) {
        hit = p;
        return true;
      }
    }
    prev = next;
  }
  return false;
}

}  // namespace

int domain::split_edge(int e, int j) {
  TRACE("domain::split_edge");
  int n = edges.split(e, joints, j, bounds);
  edges::bound_edge(edges(e), joints, bounds);
  for (int l = 1; l <= loops.used; ++l) {
    lvector& path = loops(l).loop_edges;
    for (int k = path.length(); k >= 1; --k) {
      if (path[k] == e) path.insert_at(k, n);
      else if (path[k] == -e) path.insert_at(k + 1, -n);
    }
  }
  edgerec& piece = edges(n);
  piece.BCTAG = edges(e).BCTAG;
  int map = edges(e).periodic;
  if (map > 0) {
    piece.periodic = map;
    periodics(map).ToEdge.push(static_cast<uint16_t>(n));
    jointrec& J = joints(j);
    if (J.periodic == 0) J.periodic = map;
    // Boundaries of two maps that cross or touch: the script's doing, shown at the map.
    else if (J.periodic != map)
      Thrower::parse_error(periodics(map).PMAP ? periodics(map).PMAP->loc : edges(e).source,
                           "Intersecting Periodic Boundaries");
  }
  return n;
}

void domain::split_edges() {
  TRACE("domain::split_edges");
  // Boxes current first: they keep most pairs from being measured at all.
  for (int i = 1; i <= edges.used; ++i)
    if (edge_boxes::boxed(edges(i))) edges::bound_edge(edges(i), joints, bounds);
  for (;;) {
    // Joints on edges.
    int count = 0;
    const dpoint3 q = bounds.quanta;
    const double merge = bounds.gridlock;
    const double reach = 2 * std::max(q.x, q.y);
    for (int s = 1; s <= joints.used; ++s) {
      for (int i = 1; i <= edges.used; ++i) {
        const edgerec& E = edges(i);
        const jointrec& J = joints(s);
        // A spline is never cut: its segments are fitted through the path's own points.
        if (E.type == cubic_curve || E.from_joint == s || E.to_joint == s ||
            edge_boxes::box_distance(E, J.position) > reach)
          continue;
        dpoint3 p = J.position;
        edges::edge_distance(E, joints, J.position, p, bounds.fuzz);
        p.z = J.position.z;
        if (!J.in_box(p.x, p.y, p.z, q.x, q.y, q.z)) continue;
        if (distance(p, joints(E.from_joint).position) <= merge || distance(p, joints(E.to_joint).position) <= merge)
          continue;
        split_edge(i, s);
        ++count;
      }
    }

    // Crossings. Edges before i have met every later edge without a crossing, and the
    // pieces of a split edge lie on it, so after a split the scan goes on from i.
    progress_start(problem, "Edge Crosses", edges.used);
    const double margin = std::max(bounds.fuzz, bounds.gridlock);
    int i = 1;
    while (i <= edges.used) {
      progress_update(problem, i);
      bool again = false;
      if (edges(i).type != cubic_curve) {
        for (int k = i + 1; k <= edges.used && !again; ++k) {
          const edgerec& A = edges(i);
          const edgerec& K = edges(k);
          if (K.type == cubic_curve || same_ends(A, K) || edge_boxes::apart(A, K, margin)) continue;
          const dpoint3& a1 = joints(A.from_joint).position;
          const dpoint3& a2 = joints(A.to_joint).position;
          int found = 0;
          // Crossings within a thousandth of an end were taken for the end itself; one
          // some point tolerances from it is a crossing all the same (a short piece at a
          // narrow spike folded across its neighbour and broke the front).
          const double near_end = std::min(0.001, 10 * margin / std::max(A.length, K.length));
          if (A.type == line_curve) {
            found = edges::cross_edge(K, edges.crossings, joints, a1, a2, near_end);
          } else if (A.is_arc() && K.is_arc()) {
            if (A.arc.center.distance(K.arc.center) <= larger_radius(A) + larger_radius(K))
              found = edges::cross_arcs(edges.crossings, A, K, joints, 0.001);
          } else if (K.type == line_curve) {
            found = edges::cross_edge(A, edges.crossings, joints, joints(K.from_joint).position,
                                      joints(K.to_joint).position, near_end);
          }
          if (!found) continue;
          const dpoint hit = edges.crossings[1];
          int before = joints.used;
          int j = joints.add_joint(hit.x, hit.y, bounds);
          if (j > before) joints(j).source = joints(K.from_joint).source;
          // A crossing that merges into an end joint splits only the other edge.
          if (edges(k).from_joint != j && edges(k).to_joint != j) {
            split_edge(k, j);
            again = true;
          }
          if (edges(i).from_joint != j && edges(i).to_joint != j) {
            split_edge(i, j);
            again = true;
          }
        }
      }
      if (!again) ++i;
    }
    if (count == 0) break;
  }
  check_spline_crossings();
}

void domain::split_at_node_points() {
  TRACE("domain::split_at_node_points");
  const double near = std::max(bounds.fuzz, bounds.gridlock);
  for (int s = 1; s <= joints.used; ++s) {
    if (joints(s).kind != fixpoint) continue;
    for (int i = 1; i <= edges.used; ++i) {
      const edgerec& E = edges(i);
      const dpoint3 at = joints(s).position;
      // A spline is fitted through its own points and is never cut.
      if (E.type == cubic_curve || E.type == vline_curve || E.from_joint == s || E.to_joint == s ||
          edge_boxes::box_distance(E, at) > near)
        continue;
      dpoint3 p = at;
      if (edges::edge_distance(E, joints, at, p, bounds.fuzz) > near) continue;
      // On an end joint the point is that joint's node already.
      if (distance(p, joints(E.from_joint).position) <= near || distance(p, joints(E.to_joint).position) <= near)
        continue;
      split_edge(i, s);
      break;
    }
  }
}

void domain::check_spline_crossings() {
  TRACE("domain::check_spline_crossings");
  // Told at the spline, where the user adds the crossing as one of its points: left
  // alone, the run stopped with a broken boundary at a joint that is not the cause.
  const double margin = std::max(bounds.fuzz, bounds.gridlock);
  const double merge = std::max(10 * bounds.fuzz, bounds.gridlock);
  for (int i = 1; i <= edges.used; ++i) {
    const edgerec& S = edges(i);
    // A FEATURE path only guides the mesh size and bounds no region: it may cross.
    if (S.type != cubic_curve || !S.live() || (S.flags & edge_feature)) continue;
    for (int k = 1; k <= edges.used; ++k) {
      const edgerec& O = edges(k);
      if (k == i || !O.live() || (O.flags & edge_feature) || (O.type != line_curve && !O.is_arc()) ||
          edge_boxes::apart(S, O, margin))
        continue;
      dpoint3 hit;
      if (!spline_crossing(S, O, joints, edges.crossings, merge, hit)) continue;
      char text[240];
      std::snprintf(text, sizeof text,
                    "A boundary crosses this SPLINE at (%g,%g)\nA SPLINE is not cut where boundaries cross it: "
                    "give the crossing as one of its points",
                    hit.x, hit.y);
      Thrower::parse_error(S.source, text);
    }
  }
}

void domain::merge_edges(formulas& f, int nvars) {
  TRACE("domain::merge_edges");
  int i = 1;
  while (i < edges.used) {
    const edgerec& A = edges(i);
    int found = 0;
    if (A.type == line_curve || A.is_arc() || A.type == cubic_curve) {
      for (int k = i + 1; k <= edges.used && !found; ++k) {
        const edgerec& K = edges(k);
        if (!same_ends(A, K)) continue;
        bool match = false;
        if (A.type == line_curve) match = K.type == line_curve;
        else if (A.is_arc())
          match = K.is_arc() && std::fabs(K.arc.center.x - A.arc.center.x) < bounds.fuzz &&
                  std::fabs(K.arc.center.y - A.arc.center.y) < bounds.fuzz;
        else match = K.type == cubic_curve;
        if (match) found = K.from_joint == A.from_joint ? k : -k;
      }
    }
    if (found) replace_edge(magnitude(found), found > 0 ? i : -i, f, nvars);
    else ++i;
  }
}

void domain::replace_edge(int a, int b, formulas& f, int nvars) {
  TRACE("domain::replace_edge");
  const int A = magnitude(a), B = magnitude(b);
  edgerec& gone = edges(A);
  edgerec& kept = edges(B);
  kept.base.merge_unique(gone.base);
  kept.bloops.merge_unique(gone.bloops);
  if (gone.BCTAG && !kept.BCTAG) {
    kept.BCTAG = gone.BCTAG;
  } else if (gone.BCTAG && kept.BCTAG && gone.BCTAG != kept.BCTAG) {
    bcvector& table = f.bc_table;
    nvector work;
    work.copy(table.tags[kept.BCTAG]);
    if (work.length() < nvars) {
      int n = work.length();
      work.resize(nvars, -1);
      for (int v = n + 1; v <= nvars; ++v) work[v] = 0;
    }
    if (bcs::merge_tags(table, work, table.tags[gone.BCTAG]) > 0) {
      FILE* log = thread_out();
      std::fprintf(log, "BC Conflict Edges (%d,%d) bctag %d::%d  Locator=(%p,%d,%d)\n", B, A, kept.BCTAG, gone.BCTAG,
                   static_cast<void*>(gone.source.file), gone.source.line, gone.source.column);
      std::fflush(log);
      Thrower::parse_error(gone.source, domain_text(bc_conflict));
    }
    kept.BCTAG = bcs::add_tag(table, work);
  }
  kept.spaces.merge_unique(gone.spaces);
  kept.periodic = std::max(kept.periodic, gone.periodic);

  // b itself moves down when it lies above a.
  const int replacement = shifted(b, A);
  for (int l = 1; l <= loops.used; ++l) {
    lvector& path = loops(l).loop_edges;
    for (int k = 1; k <= path.length(); ++k) {
      if (path[k] == A) path[k] = replacement;
      else if (path[k] == -A) path[k] = -replacement;
      else path[k] = shifted(path[k], A);
    }
  }
  for (int m = 1; m <= periodics.count; ++m) {
    nvector& declared = periodics(m).ToEdge;
    for (int k = 1; k <= declared.length(); ++k) {
      if (declared[k] == A) declared[k] = static_cast<uint16_t>(magnitude(replacement));
      else if (declared[k] > A) declared[k] = static_cast<uint16_t>(declared[k] - 1);
    }
  }
  edges.remove(A);
  for (int k = A; k <= edges.used; ++k) edges(k).number = k;
}

void domain::delete_edge(int e) {
  TRACE("domain::delete_edge");
  const int E = magnitude(e);
  for (int l = 1; l <= loops.used; ++l) {
    lvector& path = loops(l).loop_edges;
    int kept = 0;
    for (int k = 1; k <= path.length(); ++k)
      if (magnitude(path[k]) != E) path[++kept] = shifted(path[k], E);
    path.resize(kept, -1);
  }
  // The periodic declarations lose the edge as the loops do.
  for (int m = 1; m <= periodics.count; ++m) {
    nvector& declared = periodics(m).ToEdge;
    int kept = 0;
    for (int k = 1; k <= declared.length(); ++k)
      if (declared[k] != E) declared[++kept] = static_cast<uint16_t>(declared[k] > E ? declared[k] - 1 : declared[k]);
    declared.resize(kept, -1);
  }
  edges.remove(E);
  for (int k = E; k <= edges.used; ++k) edges(k).number = k;
}

void domain::delete_edges() {
  TRACE("domain::delete_edges");
  int i = 1;
  while (i <= edges.used) {
    const edgerec& e = edges(i);
    if (distance(joints(e.from_joint).position, joints(e.to_joint).position) < bounds.fuzz) delete_edge(i);
    else ++i;
  }
}
