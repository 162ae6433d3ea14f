// Read-only domain queries: point in region, region finding, region boxes, captions, name
// and tag lookups, the boundary piece common to node locations, and the answers about
// regions that the equation analysis reads.
#include <cstdint>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/bcvector.h"
#include "engine/expr/formulas.h"
#include "engine/expr/region_facts.h"
#include "engine/record/pderec.h"

// Even-odd test over every loop of the region: 1 inside, 0 as soon as cross_yline reports 0 for an
// edge, -1 outside. A point within a hole crosses the outer loop once and the hole's loop once,
// and 2 is even, so it is outside. The box must already be set by bound_regions. Callers that
// accept a result >= 0 count the boundary as part of the region.
int domain::test_region(const dpoint3& p, int r) const {
  const regionrec& region = regions(r);
  const dbox3& box = region.box;
  // The box only rejects early, and z takes no part in the test.
  if (p.x < box.xmin || p.x > box.xmax || p.y < box.ymin || p.y > box.ymax) return -1;
  int crossings = 0;
  for (int l = 1; l <= region.loops.length(); ++l) {
    const lvector& path = loops(region.loops[l]).loop_edges;
    for (int k = 1; k <= path.length(); ++k) {
      // Loop entries may be negative; the sign is dropped because the crossing count needs only
      // the edge number.
      int e = path[k] < 0 ? -path[k] : path[k];
      int hit = edges::cross_yline(edges(e), joints, p);
      if (hit == 0) return 0;
      if (hit > 0) ++crossings;
    }
  }
  return crossings % 2 ? 1 : -1;
}

namespace {

int tag_entry(int tag, int variable, const formulas& f) {
  // Untagged entities and variables outside the entry both read as 0, while a positive tag past
  // the table is an error.
  if (tag <= 0) return 0;
  const nvector2& tags = f.bc_table.tags;
  if (tag > tags.length()) index_error(tag, tags.length(), "domain::bcindex");
  const nvector& entry = tags[tag];
  return variable >= 1 && variable <= entry.length() ? entry[variable] : 0;
}

}  // namespace

int domain::edge_bcindex(int e, int variable, const formulas& f) const {
  return tag_entry(edges(e).BCTAG, variable, f);
}

int domain::joint_bcindex(int j, int variable, const formulas& f) const {
  return tag_entry(joints(j).BCTAG, variable, f);
}

int domain::face_bcindex(int face, int variable, const formulas& f) const {
  return tag_entry(faces(face).BCTAG, variable, f);
}

// The entity number is read by dimension: a joint in 1-D, an edge in 2-D, a face in 3-D.
int domain::bdry_bcindex(int entity, int variable, const formulas& f) const {
  switch (dimension) {
    case 1:
      return joint_bcindex(entity, variable, f);
    case 2:
      return edge_bcindex(entity, variable, f);
    case 3:
      return face_bcindex(entity, variable, f);
    default:
      return 0;
  }
}

// The first excluded region that holds or touches p decides the answer: 1 inside it, 0 on its
// edge, and -1 when none does.
int domain::exclude_point(const dpoint3& p) const {
  for (int i = 1; i <= exclude_regions.length(); ++i) {
    int t = test_region(p, exclude_regions[i]);
    if (t >= 0) return t;
  }
  return -1;
}

// Regions are searched from last to first, so where they overlap the later one wins: a point in
// both 1 and 3 gives 3. Only a point strictly inside an exclusion is turned away at once; 0 means
// no region.
int domain::find_region(const dpoint3& p) const {
  if (exclude_regions.length() > 0 && exclude_point(p) > 0) return 0;
  for (int r = regions.used; r >= 1; --r) {
    if (regions(r).kind != includereg) continue;
    if (test_region(p, r) >= 0) return r;
  }
  return 0;
}

// Tries p itself, then one step each in +x, +y, -x and -y, and returns the first region found. The
// order matters near an interface, where different steps can land in different regions.
int domain::find_region(const dpoint3& p, double dx, double dy) const {
  const dpoint3 tries[5] = {p, {p.x + dx, p.y, p.z}, {p.x, p.y + dy, p.z}, {p.x - dx, p.y, p.z}, {p.x, p.y - dy, p.z}};
  for (const dpoint3& q : tries)
    if (int r = find_region(q)) return r;
  return 0;
}

// Asks about region r alone, so it can be true where find_region would name a later, overlapping
// region.
bool domain::check_region(int r, const dpoint3& p) const {
  for (int i = 1; i <= exclude_regions.length(); ++i)
    if (test_region(p, exclude_regions[i]) > 0) return false;
  if (r < 1 || r > regions.used || regions(r).kind != includereg) return false;
  return test_region(p, r) >= 0;
}

void domain::bound_regions() {
  TRACE("domain::bound_regions");
  for (int r = 1; r <= regions.used; ++r) {
    regionrec& region = regions(r);
    // The box starts inverted so that the first merge sets it. A region without edges keeps an
    // inverted box, and test_region then rejects every point.
    dbox3 box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    for (int l = 1; l <= region.loops.length(); ++l) {
      const lvector& path = loops(region.loops[l]).loop_edges;
      for (int k = 1; k <= path.length(); ++k) box.merge(edges(path[k] < 0 ? -path[k] : path[k]).box);
    }
    // Each side is widened by a thousandth of the extent so that rounding does not reject points
    // on the boundary: 0 to 10 becomes -0.01 to 10.01. The edge boxes must be up to date before
    // this runs.
    double wx = 0.001 * (box.xmax - box.xmin), wy = 0.001 * (box.ymax - box.ymin), wz = 0.001 * (box.zmax - box.zmin);
    region.box = {box.xmin - wx, box.ymin - wy, box.zmin - wz, box.xmax + wx, box.ymax + wy, box.zmax + wz};
  }
}

namespace {

// Appends "<word> <n>" and then "('<name>')" for a non-empty name, else the filler.
void append_named(bstring& out, const char* word, int n, const bstring& name, const char* filler) {
  bstring number;
  number.from_int(n);
  out.append(word);
  out.append(number);
  if (name.empty()) {
    out.append(filler);
    return;
  }
  out.append("('");
  out.append(name);
  out.append("')");
}

}  // namespace

// Replaces the buffer's content. In 3-D a named layer and region read "Layer 1('top') Region
// 2('core')"; a layer number outside the name list is shown as unnamed.
void domain::region_caption(bstring& buffer, int r, int layer) const {
  const regionrec& region = regions(r);
  buffer = "";
  if (dimension == 3) {
    static const bstring unnamed;
    bool named = layer >= 1 && layer <= layer_names.length();
    append_named(buffer, "Layer ", layer, named ? layer_names[layer] : unnamed, "  ");
  }
  buffer.push(' ');
  // The number shown is the tag if there is one, else the base, else the region's own number: tag
  // 0, base 2 and number 7 show as 2.
  int shown = region.tag >= 1 ? region.tag : (region.base >= 1 ? region.base : region.number);
  append_named(buffer, "Region ", shown, region.name, "");
}

void domain::region_caption(bstring& buffer, int r) const { region_caption(buffer, r, regions(r).layer); }

namespace {

// The index of the first entry equal to the name in any letter case; empty entries are skipped unless asked for.
int find_name(const bstringvector& names, const bstring& name, bool skip_empty) {
  for (int i = 1; i <= names.length(); ++i) {
    if (skip_empty && names[i].empty()) continue;
    if (names[i].casecompare(name) == 0) return i;
  }
  return 0;
}

// The first element of a that b also holds, else 0.
int first_common(const lvector& a, const lvector& b) {
  for (int i = 1; i <= a.length(); ++i)
    if (b.find(a[i])) return a[i];
  return 0;
}

}  // namespace

// Region names are searched with empty entries included, so an empty name can match an unnamed
// region; the layer and sheet searches skip those and return 0.
int domain::find_region_name(const bstring& name) const { return find_name(region_names, name, false); }
int domain::find_layer_name(const bstring& name) const { return find_name(layer_names, name, true); }
int domain::find_sheet_name(const bstring& name) const { return find_name(surface_names, name, true); }

// A merged region beside the edge is preferred wherever it stands in the list; otherwise the first
// positive entry is taken, or 0 when there is none.
int domain::edge_surface_region(const edgerec& e) const {
  int first = 0;
  for (int i = 1; i <= e.regions.length(); ++i) {
    const int r = e.regions[i];
    if (r <= 0) continue;
    if (merged_regions.find(r)) return r;
    if (first == 0) first = r;
  }
  return first;
}

// Each pass covers all regions before the next begins, so a tag match anywhere beats a base match,
// and n is taken as a plain region index only when both fail.
int domain::find_region_tag(int n) const {
  for (int r = 1; r <= regions.used; ++r)
    if (regions(r).tag == n) return r;
  for (int r = 1; r <= regions.used; ++r)
    if (regions(r).base == n) return r;
  if (n >= 1 && n <= regions.used && regions(n).kind == includereg) return n;
  return 0;
}

// Two joints may share several edges; the first in ia's list is returned. Pairs with other kinds
// of location give 0.
int domain::common_edge(int ka, int ia, int kb, int ib) const {
  if (ka == joint_location && kb == joint_location) return first_common(joints(ia).edges, joints(ib).edges);
  if (ka == joint_location && kb == edge_location) return joints(ia).has_edge(ib);
  if (ka == edge_location && kb == joint_location) return joints(ib).has_edge(ia);
  if (ka == edge_location && kb == edge_location) return uint16_t(ia) == uint16_t(ib) ? ia : 0;
  return 0;
}

int domain::common_face(int ka, int ia, int kb, int ib) const {
  // Any kind but a joint is read as an edge index, so the kind must be checked before this is
  // called.
  auto faces_of = [&](int kind, int index) -> const lvector& {
    return kind == joint_location ? joints(index).faces : edges(index).faces;
  };
  bool a_list = ka == joint_location || ka == edge_location;
  bool b_list = kb == joint_location || kb == edge_location;
  if (a_list && b_list) return first_common(faces_of(ka, ia), faces_of(kb, ib));
  if (a_list && kb == face_location) return faces_of(ka, ia).find(ib) ? ib : 0;
  if (ka == face_location && b_list) return faces_of(kb, ib).find(ia) ? ia : 0;
  if (ka == face_location && kb == face_location) return ia == ib ? ia : 0;
  return 0;
}

void domain::location_faces(int kind, int index, lvector& out) const {
  out.resize(0, -1);
  if (kind == joint_location) out.copy(joints(index).faces);
  else if (kind == edge_location) out.copy(edges(index).faces);
  else if (kind == face_location) out.push(index);
}

// Returns how many faces the three locations share, not a face number; the faces themselves stay
// in face_work until the next call overwrites it. Lists {1,2}, {2,3} and {2,4} leave {2} and
// return 1. A zero kind returns 0 before the work lists are touched.
int domain::common_face(int ka, int ia, int kb, int ib, int kc, int ic) {
  if (ka == 0 || kb == 0 || kc == 0) return 0;
  const int kinds[3] = {ka, kb, kc}, indices[3] = {ia, ib, ic};
  face_work.resize(0, -1);
  for (int i = 0; i < 3; ++i) {
    location_faces(kinds[i], indices[i], face_work2);
    face_work.merge_unique(face_work2);
  }
  for (int i = 0; i < 3; ++i) {
    location_faces(kinds[i], indices[i], face_work2);
    int kept = 0;
    // Compacts in place: kept never passes k, so no entry is overwritten before it is read.
    for (int k = 1; k <= face_work.length(); ++k)
      if (face_work2.find(face_work[k])) face_work[++kept] = face_work[k];
    face_work.resize(kept, -1);
  }
  return face_work.length();
}

namespace {

// The regions a condition touches: those beside its edges and faces, and those of
// its joints' edges or, for a joint on no edge, the region that holds it.
void touched_regions(const domain& d, const formulas& f, int b, const bcrec& bc, lvector& out) {
  out.resize(0);
  auto insert = [&out](int r) {
    // Keeps the list sorted and free of duplicates, and drops numbers that name no region, such as
    // a 0 from find_region.
    if (r > 0 && !out.find(r)) out.insert_sorted(r);
  };
  for (int e = 1; e <= d.edges.used; ++e) {
    if (d.edge_bcindex(e, bc.variable, f) != b) continue;
    const lvector& regions = d.edges(e).regions;
    for (int k = 1; k <= regions.length(); ++k) insert(regions[k]);
  }
  for (int k = 1; k <= d.faces.used; ++k) {
    if (d.face_bcindex(k, bc.variable, f) != b) continue;
    insert(d.faces(k).regions[0]);
    insert(d.faces(k).regions[1]);
  }
  for (int j = 1; j <= d.joints.used; ++j) {
    if (d.joint_bcindex(j, bc.variable, f) != b) continue;
    const jointrec& joint = d.joints(j);
    // A joint on no edge has no neighbours to read regions from, so its position is looked up
    // instead.
    if (joint.edges.length() == 0) {
      insert(d.find_region(joint.position));
      continue;
    }
    for (int k = 1; k <= joint.edges.length(); ++k) {
      const int e = joint.edges[k];
      if (e < 1 || e > d.edges.used) continue;
      const lvector& regions = d.edges(e).regions;
      for (int r = 1; r <= regions.length(); ++r) insert(regions[r]);
    }
  }
}

// The equation analysis reads the problem's domain through these answers; a problem
// without a domain gets the plain ones.
class domain_region_facts : public region_facts {
 public:
  // An index outside the domain's regions counts as ordinary, whereas void_brick answers false for
  // it.
  bool ordinary(const pderec* p, int c) const override {
    const domain* d = p->domain;
    return !d || c < 1 || c > d->regions.used || d->regions(c).kind == includereg;
  }
  bool void_brick(const pderec* p, int c) const override {
    const domain* d = p->domain;
    return d && c >= 1 && c <= d->regions.used && d->regions(c).void_flag;
  }
  void base_and_layer(const pderec* p, int c, int& base, int& layer) const override {
    const domain* d = p->domain;
    // These defaults stand when there is no domain, c is out of range, or the region has no base
    // of its own.
    base = c;
    layer = 0;
    if (d && c >= 1 && c <= d->regions.used) {
      base = d->regions(c).base > 0 ? d->regions(c).base : c;
      layer = d->regions(c).layer;
    }
  }
  void caption(const pderec* p, int c, bstring& text) const override {
    if (p->domain)
      p->domain->region_caption(text, c);
    else
      region_facts::caption(p, c, text);
  }
  // Without a domain the list is left as the caller passed it, not emptied.
  void condition_regions(const pderec* p, const formulas& f, int b, const bcrec& bc, lvector& out) const override {
    if (p->domain) touched_regions(*p->domain, f, b, bc, out);
  }
};

// Registered by address, so it has to live as long as the analyses may ask. It is defined ahead of
// facts_installed because objects in one source file are initialised in order of definition.
const domain_region_facts facts;

}  // namespace

void domain::install_region_facts() { set_region_facts(&facts); }

namespace {
// Also at program start, for what analyses without a run driver (the engine's own stage tests).
[[maybe_unused]] const bool facts_installed = (domain::install_region_facts(), true);
}  // namespace
