// Test helpers: small domains built by hand (joints, lines, arcs, loops, regions) and an
// independent point-in-polygon test on a densely sampled loop.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine/domain/domain.h"

namespace db {

constexpr double kPi = 3.14159265358979323846;

// A loop of signed edges, appended the way the reader appends them.
inline int add_loop(domain& d, std::initializer_list<int> signed_edges) {
  int l = d.loops.new_loop();
  for (int e : signed_edges) {
    d.loops.add_edge(l, e);
    d.edges(e < 0 ? -e : e).bloops.push_unique(l);
  }
  return l;
}

// A 2-D domain with helpers that add records the way the reader does.
struct layout {
  domain d{nullptr};

  int joint(double x, double y) { return d.joints.add_joint(x, y, d.bounds); }
  int line(int a, int b) { return d.edges.make_line_edge(d.joints, a, b, d.bounds); }
  // Kind 2 (radius) arc; the caller checks nothing else happened.
  int radius_arc(int a, int b, double r) {
    return d.edges.make_arc_edge(d.joints, a, b, 0, 2, dpoint{}, r, 0, d.bounds, textlocator{});
  }
  int centre_arc(int a, int b, dpoint c, double tilt_degrees) {
    return d.edges.make_arc_edge(d.joints, a, b, 0, 1, c, 0, tilt_degrees, d.bounds, textlocator{});
  }
  int loop(std::initializer_list<int> signed_edges) { return add_loop(d, signed_edges); }
  // A closed polygon of line edges through the points, as one loop.
  int polygon(std::initializer_list<dpoint> points) {
    std::vector<int> js;
    for (const dpoint& p : points) js.push_back(joint(p.x, p.y));
    int l = d.loops.new_loop();
    for (size_t i = 0; i < js.size(); ++i) d.loops.add_edge(l, line(js[i], js[(i + 1) % js.size()]));
    return l;
  }
  int region(int kind, std::initializer_list<int> loop_numbers) {
    int r = d.regions.new_region(kind, 0, 1);
    for (int l : loop_numbers) d.regions(r).loops.push(l);
    if (kind == excludereg) d.exclude_regions.push(r);
    return r;
  }
};

// The loop's curve as a closed polygon of points every `step` along each edge.
inline std::vector<dpoint> sample_loop(const domain& d, int loop, int per_edge) {
  std::vector<dpoint> out;
  const lvector& path = d.loops(loop).loop_edges;
  for (int k = 1; k <= path.length(); ++k) {
    const edgerec& e = d.edges(path[k] < 0 ? -path[k] : path[k]);
    for (int i = 0; i < per_edge; ++i) {
      double f = double(i) / per_edge;
      double s = (path[k] > 0 ? f : 1 - f) * e.length;
      dpoint3 p;
      if (i == 0) p = d.joints(path[k] > 0 ? e.from_joint : e.to_joint).position;
      else edges::move_dist(e, d.joints, s, p);
      out.push_back({p.x, p.y});
    }
  }
  return out;
}

// Winding number of the closed polygon about p (0 outside).
inline int winding(const std::vector<dpoint>& poly, const dpoint& p) {
  int w = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const dpoint& a = poly[i];
    const dpoint& b = poly[(i + 1) % poly.size()];
    double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
    if (a.y <= p.y && b.y > p.y && side > 0) ++w;
    if (a.y > p.y && b.y <= p.y && side < 0) --w;
  }
  return w;
}

// Distance from p to the closed polygon.
inline double polygon_distance(const std::vector<dpoint>& poly, const dpoint& p) {
  double best = 1e300;
  for (size_t i = 0; i < poly.size(); ++i) {
    const dpoint& a = poly[i];
    const dpoint& b = poly[(i + 1) % poly.size()];
    dpoint d = b - a;
    double t = dot(p - a, d) / dot(d, d);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    best = std::fmin(best, p.distance(a + t * d));
  }
  return best;
}

}  // namespace db
