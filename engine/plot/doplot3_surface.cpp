// Surface lists of 3-D meshes: the faces that bound the selected zones, each curved
// face split into flat triangles whose mesh lines show only the face's outline.
#include "baselib/containers/lvector.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/palette.h"
#include "drawing/plotattr.h"
#include "drawing/surfplot.h"
#include "drawing/viewrec.h"
#include "engine/domain/domain.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/locator.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/doplot3.h"
#include "engine/plot/plotbase.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace doplot3 {

namespace {

// Which cells show: all (only outer faces), by region, by layer, or by zone list.
class selection {
 public:
  // Builds one flag per zone of the domain. With both lists empty it returns early: restricted_
  // stays false, the table stays empty and every cell counts as selected. The mesh is held by
  // reference, so a selection must not outlive it.
  selection(const compmesh& m, const lvector& regions, const lvector& layers) : mesh_(m) {
    const bool by_region = regions.length() > 0, by_layer = layers.length() > 0;
    if (!by_region && !by_layer) return;
    const domain* dm = m.domain;
    // A mesh without a domain has no zones to match, so any given list then selects nothing and
    // empty() is true.
    const int zones = dm ? dm->regions.used : 0;
    chosen_.resize(zones);
    for (int z = 1; z <= zones; ++z) {
      const regionrec& zone = dm->regions(z);
      // A zone answers to its base number when that is positive and to its own number otherwise.
      // An empty list passes every zone, and both tests must hold: regions {2} with layers {1}
      // take the zone of base 2 in layer 1 but not the one of base 2 in layer 3.
      const bool r = !by_region || regions.find(zone.base > 0 ? zone.base : zone.number) > 0;
      const bool l = !by_layer || layers.find(zone.layer) > 0;
      chosen_[z] = r && l ? 1 : 0;
      any_ = any_ || chosen_[z];
    }
    restricted_ = true;
  }
  // With a selection that matches no zone nothing is drawn.
  bool empty() const { return restricted_ && !any_; }
  bool selected(int cell) const {
    if (!restricted_) return true;
    // The cell's region number indexes the flag table, so a number outside the table counts as not
    // selected.
    const int z = mesh_.CELLREG[cell];
    return z >= 1 && z <= chosen_.length() && chosen_[z];
  }
  // A face shows when nothing lies behind it or what lies behind is not selected.
  bool shows(int cell, int face) const {
    // A face between two selected cells is inside the body and stays hidden. One between a
    // selected and an unselected cell shows once, from the selected side, because surface_list
    // asks only for selected cells.
    const int behind = mesh_.NABOR(cell, face);
    return behind <= 0 || !mesh_.cell_in_use(behind) || (restricted_ && !selected(behind));
  }

 private:
  const compmesh& mesh_;
  lvector chosen_;
  bool restricted_ = false;
  bool any_ = false;
};

int face_colour(const compmesh& m, const drawing& d, int cell, bool paint, bool byregion, int fixed, int colours) {
  const palette& pal = palette::standard();
  if (!paint) return pal.white;
  // A fixed colour number wins over the region, and the region over the material. A cell past the
  // end of the material list takes number 1.
  const int i = fixed > 0 ? fixed : byregion ? m.CELLREG[cell] : (m.CELLMAT.length() >= cell ? m.CELLMAT[cell] : 1);
  return d.attr ? d.attr->levelcolor(i, colours > 0 ? colours : 1) : pal.white;
}

// Resets the lists by length so that a surface kept from an earlier draw can be filled again.
// Without it the old triangles would stay beside the new ones.
void clear(surfplot& s) {
  s.points.len = 0;
  s.faces.len = 0;
  s.colors.len = 0;
  s.edges.len = 0;
  s.clearbounds();
}

// Adds one cell face as flat triangles, with points entered under their mesh node numbers so that
// neighbouring faces share them. The last argument of addface marks the sides on the face's
// outline: 7 is all three, 3 the two that meet at the first node, 1 the side from first to second
// node, 0 none.
void add_face(const compmesh& m, surfplot& s, int cell, int face, int colour) {
  auto node = [&](int local) {
    const int n = m.NODIX(cell, local);
    s.addnode(n, m.POS[n]);
    return n;
  };
  switch (m.basis) {
    case tet4: {
      const uint8_t* f = tet_face_nodes[1][face];
      s.addface(node(f[1]), node(f[2]), node(f[3]), colour, 7);
      break;
    }
    case tet10: {
      // Corners a, b, c; mid-side nodes opposite them (tri6 order: b-c, c-a, a-b).
      const uint8_t* f = tet_face_nodes[2][face];
      const int a = node(f[1]), b = node(f[2]), c = node(f[3]);
      const int bc = node(f[4]), ca = node(f[5]), ab = node(f[6]);
      // Three corner triangles and a middle one, all running the same way round as a, b, c. The
      // corner triangle at a shows a-ab and ca-a, while ab-ca lies inside the face and is not
      // marked.
      s.addface(a, ab, ca, colour, 3);
      s.addface(b, bc, ab, colour, 3);
      s.addface(c, ca, bc, colour, 3);
      s.addface(bc, ca, ab, colour, 0);
      break;
    }
    case tet20: {
      // tri9 order: corners, then b-c (4, 7), c-a (5, 8), a-b (6, 9) from the first
      // corner of each side; the face's centre is node 16 + face.
      const uint8_t* f = tet_face_nodes[3][face];
      const int a = node(f[1]), b = node(f[2]), c = node(f[3]);
      const int b1 = node(f[4]), c1 = node(f[5]), a1 = node(f[6]);
      const int b2 = node(f[7]), c2 = node(f[8]), a2 = node(f[9]);
      const int o = node(16 + face);
      // Nine triangles: three at the corners with two outline sides each, three on the middle
      // thirds of the sides with one, and three inside with none. On side a-b the outline pieces
      // are a-a1, a1-a2 and a2-b, each marked once.
      s.addface(a, a1, c2, colour, 3);
      s.addface(b, b1, a2, colour, 3);
      s.addface(c, c1, b2, colour, 3);
      s.addface(a1, a2, o, colour, 1);
      s.addface(b1, b2, o, colour, 1);
      s.addface(c1, c2, o, colour, 1);
      s.addface(a1, o, c2, colour, 0);
      s.addface(b1, o, a2, colour, 0);
      s.addface(c1, o, b2, colour, 0);
      break;
    }
    default:
      break;
  }
}

// The bounds are adjusted before the drawing takes its 3-D box from them, so the order matters.
void surface_box(drawing& d, surfplot& s) {
  s.bounds.adjust_bounds();
  d.setbox3d(s.bounds, 0, true, true, 1.1);
}

}  // namespace

// Adds to whatever s already holds, so a reused surface must be cleared first. A selection without
// zones or a cell type other than the three tetrahedra adds no points, which callers detect from
// the point count.
void surface_list(const compmesh& m, drawing& d, surfplot& s, bool paint, bool byregion, int fixed, int colours,
                  const lvector& regions, const lvector& layers) {
  TRACE("doplot3::surface_list");
  s.setnodecount(m.NODES);
  const selection sel(m, regions, layers);
  if (sel.empty()) return;
  if (m.basis != tet4 && m.basis != tet10 && m.basis != tet20) return;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c) || !sel.selected(c)) continue;
    for (int f = 1; f <= 4; ++f)
      if (sel.shows(c, f)) add_face(m, s, c, f, face_colour(m, d, c, paint, byregion, fixed, colours));
  }
}

// Takes the first three nodes of every used cell and outlines all three sides. No neighbours are
// tested, since each cell is itself a face.
void face_list(const compmesh& m, drawing& d, surfplot& s, bool paint, bool byregion, int fixed, int colours) {
  TRACE("doplot3::face_list");
  s.setnodecount(m.NODES);
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    int n[3];
    for (int k = 0; k < 3; ++k) {
      n[k] = m.NODIX(c, k + 1);
      s.addnode(n[k], m.POS[n[k]]);
    }
    s.addface(n[0], n[1], n[2], face_colour(m, d, c, paint, byregion, fixed, colours), 7);
  }
}

// Region or layer 0 means no restriction, and a tri3 mesh ignores both. A colour count of 0 is
// replaced by the domain's number of regions or materials.
void mesh_surface(const compmesh& m, drawing& d, viewrec& view, bool paint, bool byregion, int region, int layer,
                  int colours, int fixed) {
  TRACE("doplot3::mesh_surface");
  surfplot s;
  const pderec* p = m.problem;
  auto name = [&](int k) { return p && k <= p->coord_names.length() ? p->coord_names[k].c_str() : ""; };
  s.setaxisnames(name(1), name(2), name(3));
  lvector regions, layers;
  if (region != 0) regions.push(region);
  if (layer != 0) layers.push(layer);
  if (colours == 0 && m.domain) colours = byregion ? m.domain->regions.used : m.domain->material_count;
  d.uselist(1);
  if (m.basis == tri3)
    face_list(m, d, s, paint, byregion, fixed, colours);
  else
    surface_list(m, d, s, paint, byregion, fixed, colours, regions, layers);
  // Fewer than three points cannot make a triangle, so nothing is drawn.
  if (s.points.len <= 2) return;
  surface_box(d, s);
  s.show_3d_surface(d, view, false);
}

bool grid_plot3(compmesh& m, drawing& d, plotrec& r, plotbase& g) {
  TRACE("doplot3::grid_plot3");
  pderec* p = r.owner;
  if (!g.pdedat) g.pdedat = p;
  evaluator& ev = g.plot_evaluator();
  // The surface is made on the first draw and kept on the item for later ones.
  if (!r.surface) {
    r.surface = new surfplot;
  }
  surfplot& s = *r.surface;
  clear(s);
  auto name = [&](int k) { return k <= p->coord_names.length() ? p->coord_names[k].c_str() : ""; };
  s.setaxisnames(name(1), name(2), name(3));
  d.uselist(1);
  const int colours = !m.domain ? 1 : g.byregion ? m.domain->regions.used : m.domain->material_count;
  surface_list(m, d, s, r.painted, g.byregion, 0, colours, g.OnRegion, g.OnLayer);
  // The caller puts up a message frame on false; the view has not been resolved by then.
  if (s.points.len == 0) return false;
  // Each used node moves to its GRID position, evaluated in a cell that holds it.
  s.clearbounds();
  // The bounds from the original mesh positions have just been cleared, so the box set below does
  // not include them. Nodes outside the surface are skipped.
  for (int n = 1; n <= m.NODES; ++n) {
    if (n > s.nodemap.len || s.nodemap[n] == 0) continue;
    if (m.NODECELLS.length() < n || m.NODECELLS[n].length() == 0) continue;
    // A node on a border between regions takes the expressions of the first cell listed for it,
    // whichever region that cell is in.
    const int cell = m.NODECELLS[n][1];
    // The evaluator reads its current element and location, so both must be set before any value
    // is taken.
    m.cell_element(*ev.cur_elem, cell);
    ev.cur_loc->locate(m.POS[n]);
    const int region = m.CELLREG[cell];
    // The mesh position is the starting value, so a coordinate without an expression for this
    // region keeps it. With two expressions given, z stays as in the mesh.
    dpoint3 at = m.POS[n];
    double* slot[3] = {&at.x, &at.y, &at.z};
    for (int k = 1; k <= 3 && k <= r.regiontrees.length(); ++k) {
      const treevector& t = r.regiontrees[k];
      if (region >= 1 && region <= t.length() && t[region]) *slot[k - 1] = ev.value(t[region]);
    }
    s.setnode(n, at);
  }
  // A frame given by the user replaces the bounds of the moved nodes, and must do so before the
  // box and the view are derived from them.
  if (g.framed) s.setbounds(g.framebox);
  surface_box(d, s);
  r.view.resolve(s.bounds);
  d.uselist(1);
  s.show_3d_surface(d, r.view, false);
  return true;
}

}  // namespace doplot3
