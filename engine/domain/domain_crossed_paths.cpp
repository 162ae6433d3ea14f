// A path of a region that crosses itself: the edges would be split at the crossing and
// the loop taken apart there, so that the region became some other shape (a figure
// eight's lobes, one of them turned inside out) without a word.
#include <algorithm>
#include <cstdio>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/edge_boxes.h"

namespace {

int magnitude(int e) { return e < 0 ? -e : e; }

// The first point where edges A and K cross away from their ends; false when none.
bool crosses_away_from_ends(const edgerec& A, const edgerec& K, const jointvec& joints, dpointvector& list, double merge,
              dpoint& hit) {
  int found = 0;
  if (A.type == line_curve)
    found = edges::cross_edge(K, list, joints, joints(A.from_joint).position, joints(A.to_joint).position, 0.001);
  else if (K.type == line_curve)
    found = edges::cross_edge(A, list, joints, joints(K.from_joint).position, joints(K.to_joint).position, 0.001);
  else if (A.is_arc() && K.is_arc())
    found = edges::cross_arcs(list, A, K, joints, 0.001);
  for (int c = 1; c <= found; ++c) {
    const dpoint3 p{list[c].x, list[c].y, 0};
    bool at_end = false;
    for (int j : {A.from_joint, A.to_joint, K.from_joint, K.to_joint}) at_end = at_end || distance(p, joints(j).position) <= merge;
    if (!at_end) {
      hit = list[c];
      return true;
    }
  }
  return false;
}

}  // namespace

void domain::check_crossed_paths() {
  TRACE("domain::check_crossed_paths");
  for (int i = 1; i <= edges.used; ++i)
    if (edge_boxes::boxed(edges(i))) edges::bound_edge(edges(i), joints, bounds);
  const double margin = std::max(bounds.fuzz, bounds.gridlock);
  const double merge = std::max(10 * bounds.fuzz, bounds.gridlock);
  for (int r = 1; r <= regions.used; ++r) {
    const regionrec& region = regions(r);
    // A FEATURE path bounds nothing: it may cross itself and anything else.
    if (region.kind != includereg && region.kind != excludereg) continue;
    for (int l = 1; l <= region.loops.length(); ++l) {
      const lvector& path = loops(region.loops[l]).loop_edges;
      for (int a = 1; a <= path.length(); ++a) {
        const edgerec& A = edges(magnitude(path[a]));
        if (A.type == cubic_curve) continue;
        for (int k = a + 1; k <= path.length(); ++k) {
          const edgerec& K = edges(magnitude(path[k]));
          if (&K == &A || K.type == cubic_curve || edge_boxes::apart(A, K, margin)) continue;
          dpoint hit;
          if (!crosses_away_from_ends(A, K, joints, edges.crossings, merge, hit)) continue;
          char text[400];
          std::snprintf(text, sizeof text,
                        "%s Boundary crosses itself at (%g,%g)\nDraw each part that a path crossing itself "
                        "encloses as a path of its own",
                        region_title(region).c_str(), hit.x, hit.y);
          Thrower::parse_error(K.source, text);
        }
      }
    }
  }
}
