// Selectors of the integral and boundary-position operators: names looked up as
// regions, features, layers, paths and surfaces, and turned into sets of regions,
// faces and edges of the domain the computational mesh was built on.
#include "baselib/runtime/exception.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/fitting.h"
#include "engine/fem/fit_ops.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"
#include "engine/record/treeops.h"

namespace {

// The selector name at a position, null when none or empty.
const bstring* name_at(const fitrec& f, int pos) {
  // Positions count from 1. The checks turn null into 0 before they look at must, so an absent
  // name raises no error.
  if (pos < 1 || pos > f.selector_names.length() || f.selector_names[pos].empty()) return nullptr;
  return &f.selector_names[pos];
}

// Grows the marks to one per selector name, zeroing only the new entries so that earlier marks
// survive. map_fit_faces reads them at its end to reject names nothing has claimed.
void mark(fitrec& f, int pos) {
  if (f.names_used.length() < f.selector_names.length()) {
    const int old = f.names_used.length();
    f.names_used.resize(f.selector_names.length());
    for (int i = old + 1; i <= f.names_used.length(); ++i) f.names_used[i] = 0;
  }
  f.names_used[pos] = 1;
}

bool is_word(const bstring& name, const char* word) { return name.casecompare(bstring(word)) == 0; }

// The name at a position where ALL stands for everything: null for none, or for ALL
// (which counts as used).
const bstring* name_or_all(fitrec& f, int pos) {
  const bstring* name = name_at(f, pos);
  if (name && is_word(*name, "ALL")) {
    mark(f, pos);
    return nullptr;
  }
  return name;
}

// The form must hold exactly one %s, which takes the name. Since this does not return, the checks
// need no handling after it.
[[noreturn]] void selector_error(const fitrec& f, const char* form, const bstring& name) {
  Thrower::parse_error(f.loc, format_text(form, name.c_str()).c_str());
}

// Without a problem this gives 0, which map_fit_regions treats like any dimension below 3.
int dimension(const fitrec& f) { return f.problem ? f.problem->dimension : 0; }

const char* display_name(int kind) {
  switch (kind) {
    case volint:
      return "Volume Integral";
    case surfint:
      return "Surface Integral";
    case bdryint:
      return "Line Integral";
    default:
      return "Boundary Position";
  }
}

// An empty set: the user may go on with it (the integral is then 0) or abort.
void ask_empty(const fitrec& f, const char* form, int kind) {
  // With BLINDINTEGRALS set nobody is asked and the empty set stands. Otherwise an answer of 0
  // raises the text as a parse error, and any other lets the mapping go on.
  if (f.problem && f.problem->BLINDINTEGRALS) return;
  const std::string text = format_text(form, display_name(kind));
  if (frontend().asyncmsg("Error", text.c_str(), "Continue", "Abort") == 0)
    Thrower::parse_error(f.argument ? f.argument->loc : f.loc, text.c_str());
}

void clear_set(bitvector& set, int n) {
  set.resize(n);
  set.clear();
}

// A side is real when it has a region that does not carry the region flag.
bool real_side(const domain& d, int r) { return r >= 1 && r <= d.regions.used && d.regions(r).flag == 0; }

}  // namespace

// The mesh's own domain comes first because the sets are indexed by its region, face and edge
// numbers. The problem's domain serves when there is no compmesh or it carries no domain, and the
// mappings return early on null.
domain* fit_ops::fit_domain(const fitrec& f) {
  pderec* p = f.problem;
  if (!p) return nullptr;
  compmesh* m = p->mesh ? dynamic_cast<compmesh*>(p->mesh) : nullptr;
  if (m && m->domain) return m->domain;
  return p->domain;
}

// A result of 0 covers no name, ALL, and, when must is false, a name not found. Callers read it as
// no restriction or go on to try the name as something else.
int fit_ops::check_fit_region(fitrec& f, const domain& d, int pos, bool must) {
  const bstring* name = name_or_all(f, pos);
  if (!name) return 0;
  const int r = d.find_region_name(*name);
  if (r >= 1 && r <= d.regions.used) {
    mark(f, pos);
    // Raised even when must is false: a name that is found but labels another kind of region is
    // not passed on to other lookups.
    if (d.regions(r).kind != includereg) selector_error(f, "%s Does not Enclose a REGION", *name);
    return r;
  }
  if (must) selector_error(f, "Can't Find Region %s", *name);
  return 0;
}

// Unlike the region check, a region of the wrong kind gives 0 and stays unmarked when must is
// false, so map_fit_faces can try the same name as a region next.
int fit_ops::check_fit_feature(fitrec& f, const domain& d, int pos, bool must) {
  const bstring* name = name_or_all(f, pos);
  if (!name) return 0;
  const int r = d.find_region_name(*name);
  if (r >= 1 && r <= d.regions.used) {
    if (d.regions(r).kind != featurereg) {
      if (must) selector_error(f, "%s Does not Label a BOUNDARY", *name);
      return 0;
    }
    mark(f, pos);
    return r;
  }
  if (must) selector_error(f, "Can't Find FEATURE %s", *name);
  return 0;
}

int fit_ops::check_fit_layer(fitrec& f, const domain& d, int pos, bool must) {
  const bstring* name = name_or_all(f, pos);
  if (!name) return 0;
  const int l = d.find_layer_name(*name);
  if (l > 0) {
    mark(f, pos);
    return l;
  }
  if (must) selector_error(f, "Can't Find Layer %s", *name);
  return 0;
}

// Uses name_at, so ALL has no special meaning here and is looked up like any other loop name.
int fit_ops::check_fit_path(fitrec& f, const domain& d, int pos, bool must) {
  const bstring* name = name_at(f, pos);
  if (!name) return 0;
  const int l = d.loops.find_name(*name);
  if (l > 0) {
    mark(f, pos);
    return l;
  }
  if (must) selector_error(f, "Can't Find Boundary %s", *name);
  return 0;
}

// Leaves the name unmarked even when it is found; map_fit_faces marks it itself.
int fit_ops::check_fit_surface(fitrec& f, const domain& d, int pos, bool must) {
  const bstring* name = name_at(f, pos);
  if (!name) return 0;
  const int s = d.find_sheet_name(*name);
  if (s == 0 && must) selector_error(f, "Can't Find Surface %s", *name);
  return s;
}

// Gives 2 for UPPER, 1 for LOWER and 0 for anything else. Another word stays unmarked, so the
// closing check in map_fit_faces reports it unless another lookup claims it.
int fit_ops::check_fit_upper(fitrec& f, int pos) {
  const bstring* name = name_at(f, pos);
  if (!name) return 0;
  const int v = is_word(*name, "UPPER") ? 2 : is_word(*name, "LOWER") ? 1 : 0;
  if (v) mark(f, pos);
  return v;
}

void fit_ops::map_fit_regions(fitrec& f, int kind) {
  TRACE("fitting::map_fit_regions");
  domain* d = fit_domain(f);
  if (!d) return;
  const int n = d->regions.used;
  clear_set(f.regions, n);
  const int dim = dimension(f);
  // A numeric selector wins over a name. In 3-D a failed lookup is tolerated because the first
  // name may be a layer instead.
  const int region = f.selector1 ? f.selector1 : check_fit_region(f, *d, 1, dim < 3);
  if (dim < 3) {
    if (region >= 1 && region <= n) f.regions.set(region);
    else if (region == 0) f.regions.set_range(1, n);
  } else {
    int layer = f.selector2 ? f.selector2 : check_fit_layer(f, *d, 2, false);
    // Only when neither lookup gave a number is the first name tried as a layer, now with must
    // set, so a name that is neither region nor layer is an error.
    if (layer == 0 && region == 0) layer = check_fit_layer(f, *d, 1, true);
    for (int r = 1; r <= n; ++r) {
      const regionrec& R = d->regions(r);
      // Zero acts as a wildcard. Region 2 with layer 0 takes the regions of base 2 in every layer,
      // while region 2 with layer 3 takes only those matching both.
      if ((region == 0 || R.base == region) && (layer == 0 || R.layer == layer)) f.regions.set(r);
    }
  }
  if (f.regions.count() == 0) ask_empty(f, "No Evaluation Regions Found for %s", kind);
}

// Resolves the names first as a surface, then as a path or feature, then as a region, and tests
// each face by the form that matched. A chosen face enters the face set, and the region on its
// evaluation side enters the region set. Lookups fail quietly on the way, so leftover names are
// reported only at the end.
void fit_ops::map_fit_faces(fitrec& f, int kind) {
  TRACE("fitting::map_fit_faces");
  domain* d = fit_domain(f);
  if (!d) return;
  clear_set(f.regions, d->regions.used);
  clear_set(f.faces, d->faces.used);
  // Marks are reset so that the closing check counts only the lookups of this mapping.
  f.names_used.resize(f.selector_names.length());
  for (int i = 1; i <= f.names_used.length(); ++i) f.names_used[i] = 0;

  int surface = f.selector1;
  if (surface == 0) {
    surface = check_fit_surface(f, *d, 1, false);
    if (surface) mark(f, 1);
  }
  int region = 0, layer = 0, upper = 0, path = 0;
  if (surface) {
    region = f.selector2 ? f.selector2 : check_fit_region(f, *d, 2, false);
    // The region is optional, so the layer or side word moves up when it is missing: a surface
    // name followed by LOWER is read with pos 2.
    const int pos = region ? 3 : 2;
    layer = check_fit_layer(f, *d, pos, false);
    if (layer == 0) upper = check_fit_upper(f, pos);
  } else {
    path = check_fit_path(f, *d, 1, false);
    if (path == 0) {
      const int feature = check_fit_feature(f, *d, 1, false);
      // A feature stands for its first loop, and from here on is handled as a path.
      if (feature && d->regions(feature).loops.length() > 0) path = d->regions(feature).loops[1];
    }
    if (path) {
      layer = f.selector2 ? f.selector2 : check_fit_layer(f, *d, 2, false);
      if (layer) region = check_fit_region(f, *d, 3, false);
    } else {
      region = check_fit_region(f, *d, 1, false);
      layer = f.selector2 ? f.selector2 : check_fit_layer(f, *d, 2, false);
    }
  }

  // Numbers outside the region table give 0, so a face with nothing on one side can be compared
  // without indexing past the table.
  auto region_layer = [&](int r) { return r >= 1 && r <= d->regions.used ? d->regions(r).layer : 0; };
  auto base_of = [&](int r) { return r >= 1 && r <= d->regions.used ? d->regions(r).base : 0; };
  for (int k = 1; k <= d->faces.used; ++k) {
    const facerec& F = d->faces(k);
    const int a = F.regions[0], b = F.regions[1];
    int side = 0;
    if (surface) {
      // For faces of kind 1, level is matched with the surface number and source_item with the
      // base region.
      if (F.kind != 1 || F.level != surface || (region && F.source_item != region)) continue;
      // The side above a surface lies in the layer of the larger number.
      const int above = region_layer(a) >= region_layer(b) ? a : b, below = above == a ? b : a;
      if (layer) {
        // Layer 2 lies above surface 2 and below surface 3, so a face of surface 2 takes its upper
        // side and one of surface 3 its lower.
        side = F.level == layer ? above : F.level == layer + 1 ? below : 0;
        // If the side so chosen is not in the layer, either side that is will do; with neither,
        // side is 0 and the face is kept without adding a region.
        if (region_layer(side) != layer) side = region_layer(a) == layer ? a : region_layer(b) == layer ? b : 0;
      } else if (real_side(*d, a) != real_side(*d, b)) {
        side = real_side(*d, a) ? a : b;
      } else {
        // Both sides are real here, or neither is. The upper one is the default, so UPPER and no
        // word at all act alike.
        side = upper == 1 && below > 0 ? below : above;
      }
    } else if (path) {
      if (F.kind != 2 || (layer && F.level != layer)) continue;
      const lvector& edges = d->loops(path).loop_edges;
      // Loops store edges with a sign, so edge 7 may be listed as 7 or -7 and both are searched.
      if (!edges.find(F.source_item) && !edges.find(-F.source_item)) continue;
      if (region && base_of(b) == region) side = b;
      else if (region && base_of(a) == region) side = a;
      else {
        const bool ra = real_side(*d, a), rb = real_side(*d, b);
        // Between two real sides the larger region number wins: 3 and 5 give 5 in either order. A
        // single real side wins outright.
        side = ra && (!rb || a >= b) ? a : rb ? b : 0;
      }
    } else if (region == 0) {
      const bool ra = real_side(*d, a), rb = real_side(*d, b);
      // Without a region only outer faces count: those with two real sides are interior, and those
      // with none are dropped below.
      if (ra && rb) continue;
      side = rb ? b : a;
      if (!real_side(*d, side)) continue;
    } else {
      auto matches = [&](int r) { return base_of(r) == region && (layer == 0 || region_layer(r) == layer); };
      // Only faces with exactly one matching side bound the selection. With region 2 and no layer,
      // a face between two layers of region 2 matches twice and is skipped; with one of those
      // layers named, it is kept.
      if (matches(a) == matches(b)) continue;
      side = matches(a) ? a : b;
    }
    f.faces.set(k);
    if (side >= 1 && side <= d->regions.used) f.regions.set(side);
  }
  for (int i = 1; i <= f.selector_names.length(); ++i)
    if (!f.selector_names[i].empty() && (i > f.names_used.length() || f.names_used[i] == 0))
      selector_error(f, "The Selector %s is Undefined", f.selector_names[i]);
  if (f.faces.count() == 0) ask_empty(f, "No Evaluation Faces Found for %s", kind);
  if (f.regions.count() == 0) ask_empty(f, "No Evaluation Regions Found for %s", kind);
}

// Collects the edges of one loop, limited to those touching a region if one is given. The second
// edge set holds edges with the same region on both sides. Empty sets raise no question here.
void fit_ops::map_fit_boundaries(fitrec& f, int) {
  TRACE("fitting::map_fit_boundaries");
  domain* d = fit_domain(f);
  if (!d) return;
  clear_set(f.regions, d->regions.used);
  clear_set(f.edges, d->edges.used);
  clear_set(f.edges2, d->edges.used);
  int path = f.selector1;
  if (path == 0) path = check_fit_path(f, *d, 1, false);
  if (path == 0 && name_at(f, 1)) {
    // The name was not a path, so must is set: it has to label a boundary feature, or be ALL,
    // which gives 0.
    const int feature = check_fit_feature(f, *d, 1, true);
    if (feature && d->regions(feature).loops.length() > 0) path = d->regions(feature).loops[1];
  }
  // Loop 1 is the default when nothing above gave a path.
  if (path == 0) path = 1;
  const int region = f.selector2 ? f.selector2 : check_fit_region(f, *d, 2, true);
  if (region >= 1 && region <= d->regions.used) f.regions.set(region);
  if (path > d->loops.used) return;
  const lvector& edges = d->loops(path).loop_edges;
  for (int i = 1; i <= edges.length(); ++i) {
    const int e = edges[i] < 0 ? -edges[i] : edges[i];
    if (e < 1 || e > d->edges.used) continue;
    const edgerec& E = d->edges(e);
    if (region) {
      if (E.regions.find(region) || E.left_region == region || E.right_region == region) f.edges.set(e);
      if (E.left_region == region && E.right_region == region) f.edges2.set(e);
      continue;
    }
    f.edges.set(e);
    // With no region given, the left region is taken when positive and the right one otherwise:
    // left 0 and right 3 select region 3.
    const int r1 = E.left_region, r2 = E.right_region;
    if (r1 > 0) {
      f.regions.set(r1);
      if (r1 == r2) f.edges2.set(e);
    } else if (r2 > 0) {
      f.regions.set(r2);
    }
  }
}
