// Regions and paths that the domain build takes although they may not be what the
// script meant, said in the log: a REGION painted over part of another that also
// reaches out of it (the domain, the union of the regions, grows by that part), and a
// FEATURE or EXCLUDE that lies wholly outside the domain.
#include <string>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/record/pderec.h"

namespace {

int magnitude(int e) { return e < 0 ? -e : e; }

}  // namespace

void domain::check_material_regions() const {
  TRACE("domain::check_material_regions");
  if (!problem) return;
  for (int r = 2; r <= regions.used; ++r) {
    const regionrec& region = regions(r);
    if (region.kind != includereg) continue;
    // Painted over part of an earlier region: some of its edges lie inside r and some
    // do not. A region that covers another whole only takes its place.
    bool partly = false;
    for (int q = 1; q < r && !partly; ++q) {
      if (regions(q).kind != includereg) continue;
      int inside = 0, total = 0;
      for (int l = 1; l <= regions(q).loops.length(); ++l) {
        const lvector& path = loops(regions(q).loops[l]).loop_edges;
        for (int k = 1; k <= path.length(); ++k) {
          const edgerec& E = edges(magnitude(path[k]));
          ++total;
          if (E.left_region == r && E.right_region == r) ++inside;
        }
      }
      partly = inside > 0 && inside < total;
    }
    bool said = false;
    for (int l = 1; l <= region.loops.length() && partly && !said; ++l) {
      const lvector& path = loops(region.loops[l]).loop_edges;
      for (int k = 1; k <= path.length() && !said; ++k) {
        const edgerec& E = edges(magnitude(path[k]));
        if (E.left_region != 0 && E.right_region != 0) continue;
        // The side of no region: an EXCLUDE's hole is inside the domain's outline.
        dpoint3 left, right;
        side_points(E, 1e-3 * E.length, left, right);
        const dpoint3& out = E.left_region == 0 ? left : right;
        if (exclude_regions.length() > 0 && exclude_point(out) > 0) continue;
        dpoint3 middle{0, 0, 0};
        edges::move_dist(E, joints, 0.5 * E.length, middle);
        pdedat::log_message(problem,
                            format_text("Line %d Col %d: %s is drawn over an earlier region and reaches out of it "
                                        "at (%g,%g): the domain grows by the part outside\n",
                                        E.source.line, E.source.column, region_title(region).c_str(), middle.x,
                                        middle.y)
                                .c_str(),
                            "");
        said = true;
      }
    }
  }
}

void domain::warn_outside_paths() const {
  TRACE("domain::warn_outside_paths");
  if (!problem) return;
  for (int r = 1; r <= regions.used; ++r) {
    const regionrec& region = regions(r);
    if (region.kind != featurereg && region.kind != excludereg) continue;
    bool outside = true;
    textlocator where;
    for (int l = 1; l <= region.loops.length() && outside; ++l) {
      const lvector& path = loops(region.loops[l]).loop_edges;
      for (int k = 1; k <= path.length() && outside; ++k) {
        const edgerec& E = edges(magnitude(path[k]));
        if (!where.file) where = E.source;
        outside = E.left_region == 0 && E.right_region == 0;
      }
    }
    if (!outside || !where.file) continue;
    const char* kind = region.kind == featurereg ? "FEATURE" : "EXCLUDE";
    pdedat::log_message(problem,
                        format_text("Line %d Col %d: this %s lies wholly outside the domain: it changes nothing\n",
                                    where.line, where.column, kind)
                            .c_str(),
                        "");
  }
}
