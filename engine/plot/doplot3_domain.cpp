// The wire view of a 3-D domain: each extrusion surface's faces in that surface's colour
// and the vertical edges of each layer, inside the domain's box.
#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/viewrec.h"
#include "engine/domain/domainspec.h"
#include "engine/plot/doplot3.h"
#include "engine/record/pderec.h"

namespace doplot3 {

namespace {

int magnitude(int e) { return e < 0 ? -e : e; }

// The edges of one face drawn as 3-D lines: the face's loops of signed edge numbers.
void draw_loops(const domain& d, const lvector& loops, drawing& canvas) {
  for (int k = 1; k <= loops.length(); ++k) {
    const int l = loops[k];
    if (l < 1 || l > d.loops.used) continue;
    const lvector& path = d.loops(l).loop_edges;
    for (int i = 1; i <= path.length(); ++i) {
      const int e = magnitude(path[i]);
      if (e >= 1 && e <= d.edges.used) edges::show_3d_edge(d.edges(e), canvas, d.joints);
    }
  }
}

// The face of the built 3-D domain that region r of surface s became; 0 before the build
// reached that surface, and for regions that make no face.
int sheet_face(const domainspec& spec, int s, int r) {
  const lvector2& map = spec.face_map;
  if (!spec.domain3d || s > map.length() || r > map[s].length()) return 0;
  const int f = map[s][r];
  return f >= 1 && f <= spec.domain3d->faces.used ? f : 0;
}

bool has_sheets(const domainspec& spec, int s) { return spec.domain3d && s <= spec.face_map.length() && spec.face_map[s].length() > 0; }

}  // namespace

void domain_view(domain& dm, drawing& d, viewrec& view) {
  TRACE("doplot3::domain_view");
  dm.bounds.adjust_bounds();
  d.setbox3d(dm.bounds, 0, true, true, 1.1);
  d.setview(view);
  d.setrange(d.range, true);
  const pderec* p = dm.problem;
  auto name = [&](int k) { return p && k <= p->coord_names.length() ? p->coord_names[k].c_str() : ""; };
  d.draw_box3d(dm.bounds, dm.bounds.BOX.zmin, dm.bounds.BOX.zmax, name(1), name(2), name(3));
  const domainspec* spec = p ? p->domainspec : nullptr;
  if (!spec) return;
  const int surfaces = spec->surface_domains.count;
  for (int s = 1; s <= surfaces; ++s) {
    const domain& layout = *spec->surface_domains[s];
    d.levelcolor(s, surfaces);
    // The layout's faces are its regions; the built domain's face, when there is one,
    // carries the edges as they were unified with the surfaces below.
    for (int r = 1; r <= layout.regions.used; ++r) {
      const regionrec& region = layout.regions(r);
      if (region.kind != includereg) continue;
      if (const int f = sheet_face(*spec, s, r)) {
        const facerec& face = spec->domain3d->faces(f);
        if (face.live) draw_loops(*spec->domain3d, face.loops, d);
      } else {
        draw_loops(layout, region.loops, d);
      }
    }
    if (s == surfaces || !has_sheets(*spec, s) || s > spec->layer_domains.count) continue;
    // The layer above this surface: its vertical edges, straight from joint to joint.
    const domain& d3 = *spec->domain3d;
    const lvector& verticals = spec->layer_domains[s]->layer_vedges;
    for (int i = 1; i <= verticals.length(); ++i) {
      const int v = verticals[i];
      if (v < 1 || v > d3.edges.used || !d3.edges(v).live()) continue;
      const edgerec& e = d3.edges(v);
      d.line3(d3.joints(e.from_joint).position, d3.joints(e.to_joint).position);
    }
  }
}

}  // namespace doplot3
