// Surface plots: points and faces of a triangulated surface, projected and drawn deepest first.
#include "drawing/surfplot.h"

#include <cmath>

#include "baselib/numerics/dplane.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/palette.h"
#include "drawing/viewrec.h"

// Builds a triangle mesh and paints it back to front. Positions are stored as points, reached by
// index or, through nodemap, by the caller's node numbers; faces share their index with their
// colours and edge bits. show_3d_surface projects the points, keeps their depths and the eye, and
// passes on to draw_faces, which relies on all three. The bounds gathered from the points feed the
// tolerances and the axis box.
surfplot::surfplot() {
  clearbounds();
  account_bytes(static_cast<int64_t>(sizeof(surfplot)));
}

surfplot::~surfplot() { account_bytes(-static_cast<int64_t>(sizeof(surfplot))); }

void surfplot::setnodecount(int n) {
  nodemap.resize(n);
  nodemap.fill(0);
}

int surfplot::addpoint(const dpoint3& p) {
  bounds.check_bounds(p);
  return points.push(p);
}

int surfplot::addnode(int node, const dpoint3& p) {
  // The first position given for a node stands; setnode moves it. A node outside the map gets a
  // new point at each call, reachable by the returned index alone.
  if (node >= 1 && node <= nodemap.len && nodemap[node] != 0) return nodemap[node];
  int k = addpoint(p);
  if (node >= 1 && node <= nodemap.len) nodemap[node] = k;
  return k;
}

void surfplot::setnode(int node, const dpoint3& p) {
  if (node < 1 || node > nodemap.len || nodemap[node] == 0) return;
  // The old position stays counted in the bounds, which are not rebuilt here.
  bounds.check_bounds(p);
  points[nodemap[node]] = p;
}

void surfplot::check_colors() {
  if (colors.len != faces.len) frontend().infomsg(nullptr, "Face color mismatch");
}

int surfplot::addface_points(int i, int j, int k, int color, int edge_bits) {
  faces.push(lpoint3{i, j, k});
  colors.push(static_cast<uint8_t>(color));
  edges.push(static_cast<uint8_t>(edge_bits));
  check_colors();
  return faces.len;
}

int surfplot::addface(int i, int j, int k, int color, int edge_bits) {
  auto mapped = [this](int node) { return node >= 1 && node <= nodemap.len ? nodemap[node] : 0; };
  return addface_points(mapped(i), mapped(j), mapped(k), color, edge_bits);
}

int surfplot::addface_unique(int i, int j, int k, int color, int edge_bits) {
  // For a triangle already stored f is its old index, so the latest colour and edge bits replace
  // the earlier ones.
  int f = faces.push_unique(lpoint3{i, j, k});
  colors.resize(faces.len);
  edges.resize(faces.len);
  colors[f] = static_cast<uint8_t>(color);
  edges[f] = static_cast<uint8_t>(edge_bits);
  return f;
}

int surfplot::findpoint(const dpoint3& p) {
  for (int i = 1; i <= points.len; ++i) {
    const dpoint3& q = points[i];
    if (std::fabs(q.x - p.x) <= tolx && std::fabs(q.y - p.y) <= toly && std::fabs(q.z - p.z) <= tolz) return i;
  }
  return addpoint(p);
}

// Points up to start that are not candidates go uncompared, so a match among them yields a second
// point.
int surfplot::findpoint(const dpoint3& p, const lvector& candidates, int start) {
  auto near = [&](int i) {
    const dpoint3& q = points[i];
    return std::fabs(q.x - p.x) <= tolx && std::fabs(q.y - p.y) <= toly && std::fabs(q.z - p.z) <= tolz;
  };
  for (int c = 1; c <= candidates.len; ++c)
    if (candidates[c] >= 1 && candidates[c] <= points.len && near(candidates[c])) return candidates[c];
  for (int i = start + 1; i <= points.len; ++i)
    if (i >= 1 && near(i)) return i;
  return addpoint(p);
}

// Fixes the tolerances as lengths from the bounds of this moment: 0.001 of a RANGE.x of 50 is
// 0.05. Until it runs they are 0 and findpoint matches equal positions only.
void surfplot::settolerance(double fraction) {
  bounds.adjust_bounds();
  tolx = fraction * bounds.RANGE.x;
  toly = fraction * bounds.RANGE.y;
  tolz = fraction * bounds.RANGE.z;
}

void surfplot::clearbounds() { bounds.BOX = dbox3{1e300, 1e300, 1e300, -1e300, -1e300, -1e300}; }
void surfplot::setbounds(const dbox3& box) { bounds.BOX = box; }

void surfplot::setaxisnames(const char* x, const char* y, const char* z) {
  xname.assign(x ? x : "");
  yname.assign(y ? y : "");
  zname.assign(z ? z : "");
}

void surfplot::show_3d_surface(drawing& canvas, viewrec& view, bool cull) {
  TRACE("surfplot::show_3d_surface");
  bounds.adjust_bounds();
  canvas.setview(view);
  eyex = view.vx;
  eyey = view.vy;
  eyez = view.vz;
  int n = points.len;
  projected.resize(n);
  depths.resize(n);
  for (int i = 1; i <= n; ++i) depths[i] = canvas.projection.project(projected[i], points[i]);
  canvas.setrange(canvas.range, true);
  canvas.draw_box3d(bounds, bounds.BOX.zmin, bounds.BOX.zmax, xname.c_str(), yname.c_str(), zname.c_str());
  draw_faces(canvas, cull);
}

// A face turned away from the eye: its normal (in point order) points along the line of sight.
bool surfplot::back_face(int f) const {
  const lpoint3& t = faces[f];
  const dpoint3 &a = points[t.x], &b = points[t.y], &c = points[t.z];
  dplane plane;
  plane.build(a, b, c);
  dpoint3 e{(a.x + b.x + c.x) / 3 - eyex, (a.y + b.y + c.y) / 3 - eyey, (a.z + b.z + c.z) / 3 - eyez};
  // e runs from the eye to the face's centre. With a unit normal, the -0.1 also drops faces seen
  // within about 6 degrees of edge-on. The point order decides which side is the front.
  return plane.dot_normal(e) > -0.1 * e.magnitude();
}

void surfplot::draw_faces(drawing& canvas, bool cull) {
  TRACE("surfplot::draw_faces");
  int m = faces.len;
  facedepths.resize(m);
  for (int f = 1; f <= m; ++f) {
    const lpoint3& t = faces[f];
    facedepths[f] = (depths[t.x] + depths[t.y] + depths[t.z]) * (1.0 / 3.0);
  }
  facedepths.sort_index(order);
  int black = palette::standard().black;
  // Read from the last, the order gives the largest mean depth first, so nearer faces cover it;
  // corners at 1, 2 and 6 sort as 3.
  for (int r = m; r >= 1; --r) {
    int f = order[r];
    if (cull && back_face(f)) continue;
    const lpoint3& t = faces[f];
    int color = f <= colors.len ? colors[f] : black;
    int bits = f <= edges.len ? edges[f] : 0;
    canvas.filltri_edges(projected[t.x], projected[t.y], projected[t.z], color, black, bits);
  }
}
