// Where a plot lies: FROM/TO lines, boundary paths, regions, layers, surfaces, cut
// planes and grids given by expressions.
#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/domainspec.h"
#include "engine/domain/loopvec.h"
#include "engine/domain/regionvec.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"
#include "engine/plot/plotbase.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/rdplot.h"
#include "engine/reader/truncate.h"
#include "engine/record/plotrec.h"
#include "engine/record/tree.h"

using namespace rdsupport;
using rdplot::current;
using rdplot::geometry;

namespace {

// Stores where a plot lies in the current geometry record: region and layer lists, a boundary or
// surface number, the end points of a line, a cut plane or a pair of grid expressions. Names are
// looked up in the problem's domain, with 0 meaning not found, and a name that matches nothing is
// a parse error. The wording of each clause goes into the plot's captions, so both records must
// exist beforehand. packplot later checks that elevations and 3-D plots were given the location
// they need.
bool three_d(parse_pde& p) { return problem(p).dimension == 3; }

// Extrusion surfaces of a 3-D problem (layers are 1 .. surfaces - 1).
int surface_count(parse_pde& p) {
  const domainspec* s = problem(p).domainspec;
  return s ? s->surface_trees.length() : 0;
}

// Without a domain the count is 0, so a range check against it refuses every region number.
int region_count(parse_pde& p) { return p.problem->domain ? p.problem->domain->regions.used : 0; }

// A problem without a domain answers 0, the same as an unknown name, so callers need just one
// test. The three lookups below follow the same rule.
int find_path(parse_pde& p, const bstring& name) { return p.problem->domain ? p.problem->domain->loops.find_name(name) : 0; }
int find_region(parse_pde& p, const bstring& name) {
  return p.problem->domain ? p.problem->domain->find_region_name(name) : 0;
}
int find_sheet(parse_pde& p, const bstring& name) {
  return p.problem->domain ? p.problem->domain->find_sheet_name(name) : 0;
}
int find_layer(parse_pde& p, const bstring& name) {
  return p.problem->domain ? p.problem->domain->find_layer_name(name) : 0;
}

// The plane z = 0 with the in-plane axes x and y.
void flatplot(plotbase& b) {
  // Both arrays are filled from index 1, and the leading 0 is a placeholder. The coefficients 0,
  // 0, 1, 0 describe z = 0, and the six axis entries are the vectors (1, 0, 0) and (0, 1, 0).
  const double coef[5] = {0, 0, 0, 1, 0};
  const double axes[7] = {0, 1, 0, 0, 0, 1, 0};
  for (int i = 1; i <= 4; ++i) b.pcoef[i] = coef[i];
  for (int i = 1; i <= 6; ++i) b.pmatrix[i] = axes[i];
}

int integer_constant(parse_pde& p, parsevalue& v) { return rdexpr::truncate_to<int32_t>(rdexpr::constize(p, v)); }

// The item's text (its value, and its comma from the second item on) ends the last caption.
void append_item(parse_pde& p, const parsevalue& before, const parsevalue& item) {
  bstring text;
  rdplot::phrase_text(text, before.loc, item.loc);
  bstringvector& c = current(p).captions;
  // The list counts from 1, so c[c.length()] is the last caption; an empty list needs an entry
  // before it can be extended.
  if (c.length() < 1) c.resize(1, 5);
  c[c.length()].append(text);
}

void append_name(parse_pde& p, const bstring& name) {
  bstringvector& c = current(p).captions;
  if (c.length() < 1) c.resize(1, 5);
  c[c.length()].append(name);
}

// ON lhs = rhs: the plane lhs - rhs = 0 with its normal.
void cut_plane(parse_pde& p, parsevalue& on, parsevalue& lhs, parsevalue& rhs) {
  plotbase& b = geometry(p);
  textlocator at = lhs.loc;
  tree* s = new tree(subop, at);
  s->child1 = lhs.tree;
  s->child2 = rhs.tree;
  // The new node now owns both sides, so the parse values must let go of them.
  lhs.tree = rhs.tree = nullptr;
  s = treemods::copy_params(*p.mod, s);
  // The normal is taken from the simplified tree, so this must come before planarize. ON x = 2
  // starts here as x - 2.
  s = treesimp::simplify(*p.mod, s);
  s->loc = at;
  trees::destruct(b.cutplanetree);
  b.cutplanetree = s;
  p.mod->planarize(b.cutplanenormal, s);
  b.oncutplane = 1;
  b.fullgrid = 0;
  rdplot::append_caption(p, rdplot::start_of(on), rhs.loc);
}

}  // namespace

namespace rdplot {

void fromto1d(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::fromto1d");
  plotbase& b = geometry(p);
  // A line and a region or surface cannot both place the plot. plotonregioname makes the opposite
  // check for a region named after FROM.
  if (b.OnRegion.length() > 0 || b.onsurface) fail(v[1], "FROM and ON are mutually exclusive");
  trees::destruct(b.fromtree);
  trees::destruct(b.totree);
  b.fromtree = v[2].tree;
  b.totree = v[4].tree;
  v[2].tree = v[4].tree = nullptr;
  b.fromto = 1;
  // The clause becomes two captions, split at the end of the first point: the FROM part and the TO
  // part.
  append_caption(p, start_of(v[1]), v[2].loc);
  append_caption(p, v[2].loc, v[4].loc);
  v[0].loc = v[4].loc;
}

void ploton(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::ploton");
  plotrec& r = current(p);
  plotbase& b = geometry(p);
  const bstring& name = v[2].text;
  bstring caption("ON ");
  caption.append(name);
  r.captions.append(caption);
  v[0].loc = v[2].loc;
  // The order of the lookups decides what a shared name means: a boundary path first, for line
  // plots only, then a region, then in 3-D a surface, and last a layer.
  if (r.kind == lineout) {
    if (int path = find_path(p, name); path > 0) {
      // A plot follows one boundary path, so a second is refused, whereas regions and layers
      // collect in lists without duplicates.
      if (b.onloop) fail(v[1], "Conflicting Boundary Names");
      b.onloop = path;
      return;
    }
  }
  if (int region = find_region(p, name); region > 0) {
    b.OnRegion.push_unique(region);
    return;
  }
  if (three_d(p)) {
    if (int surface = find_sheet(p, name); surface > 0) {
      b.onsurface = surface;
      flatplot(b);
      return;
    }
    if (int layer = find_layer(p, name); layer > 0) {
      b.OnLayer.push_unique(layer);
      return;
    }
  }
  fail(v[2], format_text("Unknown Name: %s", name.c_str()).c_str());
}

void onname(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::onname");
  bstring text;
  phrase_text(text, start_of(v[0]), v[1].loc);
  // The trailing space separates the heading from the items that append_item and append_name add
  // to this same caption.
  text.append(" ");
  current(p).captions.append(text);
  v[0].loc = v[1].loc;
}

void plotonregionum(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotonregionum");
  plotbase& b = geometry(p);
  const textlocator item_end = v[1].loc;
  int n = integer_constant(p, v[1]);
  // The script gives a region's tag, which is turned into its index in the domain. The range check
  // must pass before regions(r) is read below.
  int r = p.problem->domain ? p.problem->domain->find_region_tag(n) : 0;
  b.OnRegion.push_unique(r);
  if (r < 1 || r > region_count(p)) fail(v[1], "Bad REGION number.");
  b.zoombox = p.problem->domain->regions(r).box;
  // v[0].loc still marks the end of the previous item, so the text between is quoted before that
  // location moves on.
  append_item(p, v[0], v[1]);
  v[0].loc = item_end;
}

void plotonregioname(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotonregioname");
  plotbase& b = geometry(p);
  const bstring& name = v[1].text;
  append_name(p, name);
  if (b.fromto) fail(v[1], "FROM and ON are mutually exclusive");
  int r = find_region(p, name);
  if (r == 0) fail(v[1], "Unknown REGION name.");
  b.OnRegion.push_unique(r);
  v[0].loc = v[1].loc;
}

void plotonlayernum(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotonlayernum");
  if (!three_d(p)) fail(v[1], "Illegal PLOT Qualifier");
  const textlocator item_end = v[1].loc;
  int n = integer_constant(p, v[1]);
  geometry(p).OnLayer.push_unique(n);
  // Layers lie between surfaces, so four surfaces allow layers 1 to 3, while plotonsurfnum accepts
  // surfaces 1 to 4.
  if (n < 1 || n >= surface_count(p)) fail(v[1], "Bad LAYER number.");
  append_item(p, v[0], v[1]);
  v[0].loc = item_end;
}

void plotonlayername(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotonlayername");
  const bstring& name = v[1].text;
  append_name(p, name);
  if (!three_d(p)) fail(v[1], "Illegal PLOT Qualifier");
  int layer = find_layer(p, name);
  if (layer == 0) fail(v[1], "Unknown LAYER name.");
  geometry(p).OnLayer.push_unique(layer);
  v[0].loc = v[1].loc;
}

void plotonsurfnum(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotonsurfnum");
  const textlocator end = v[3].loc;
  int n = integer_constant(p, v[3]);
  geometry(p).onsurface = n;
  if (n < 1 || n > surface_count(p)) fail(v[3], "Bad SURFACE number.");
  append_caption(p, start_of(v[1]), end);
  v[0].loc = end;
}

void plotonsurfname(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotonsurfname");
  const bstring& name = v[3].text;
  bstring caption("ON SURFACE ");
  caption.append(name);
  current(p).captions.append(caption);
  plotbase& b = geometry(p);
  b.onsurface = find_sheet(p, name);
  if (b.onsurface == 0) fail(v[3], "Unknown SURFACE name.");
  // A named surface is drawn in the x-y plane, as it is in ploton.
  flatplot(b);
  v[0].loc = v[3].loc;
}

void plotonsurfeqn(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotoneqn");
  // The two equation forms differ only in position: here the sides are v[3] and v[5], in plotoneqn
  // v[2] and v[4].
  cut_plane(p, v[1], v[3], v[5]);
  v[0].loc = v[5].loc;
}

void plotoneqn(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotoneqn");
  cut_plane(p, v[1], v[2], v[4]);
  v[0].loc = v[4].loc;
}

void contourongrid(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::contourongrid");
  plotbase& b = geometry(p);
  append_caption(p, start_of(v[1]), v[7].loc);
  // Grid expressions from an earlier clause are freed before the new pair is taken over.
  trees::destruct(b.gonxtree);
  trees::destruct(b.gonytree);
  b.gonxtree = v[4].tree;
  b.gonytree = v[6].tree;
  v[4].tree = v[6].tree = nullptr;
  v[0].loc = v[7].loc;
}

}  // namespace rdplot
