// DXF import: condition texts attached to segments, segments chained into paths, and the script written.
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <numbers>
#include <vector>

#include "baselib/numerics/segment3.h"
#include "baselib/numerics/specfun.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/rddxf.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTurn = 2 * kPi;

double angle_about(const dpoint3& centre, const dpoint3& p) { return segment_angle(centre.x, centre.y, p.x, p.y); }

double turn_up(double a) { return a < 0 ? a + kTurn : a; }

// Distance from the point to the curve of an arc or ellipse piece through its centre.
double radial_distance(const linerec& s, const dpoint3& p) {
  double dx = p.x - s.centre.x, dy = p.y - s.centre.y;
  if (s.type == 1) return std::fabs(std::sqrt(dx * dx + dy * dy) - s.radius);
  double r = s.angle * kPi / 180, c = std::cos(r), sn = std::sin(r);
  double u = dx * c + dy * sn, v = dy * c - dx * sn;
  double a = s.radius, b = s.radius * s.ratio;
  double root = std::sqrt(a * a * v * v + b * b * u * u);
  if (root == 0) return std::fmin(distance(p, s.start), distance(p, s.end));
  return std::fabs((1 - a * b / root) * std::sqrt(u * u + v * v));
}

bool free_text(const bodyrec& t) { return t.layer == 0 && !t.condition && !t.point; }

bool split_word(const bstring& text) {
  for (const char* w : {"TIME", "MONITORS", "PLOTS", "HISTORIES"})
    if (text.casecompare(w) == 0) return true;
  return false;
}

void put_indented(dxf& d, const bodyrec& t) { std::fprintf(d.script, "    %s\n", t.text.c_str()); }

// The two number texts of a point, as the script writes coordinates.
void point_texts(dxf& d, double x, double y) {
  d.number1.from_real(x, 8, true, true);
  d.number2.from_real(y, 8, true, true);
}

void reverse(dxf& d, linerec& s) {
  d.scratch_point = s.start;
  s.start = s.end;
  s.end = d.scratch_point;
  if (s.type == 1) s.angle = -s.angle;
}

}  // namespace

namespace rddxf {

double how_far(dxf& d, const dpoint3& p, int k) {
  TRACE("rddxf::how_far");
  const linerec& s = d.segment(k);
  if (s.type == 0) return point_segment_distance(p, s.start, s.end);
  const double as = angle_about(s.centre, s.start), ap = angle_about(s.centre, p);
  double span, rel;
  if (s.type == 1 && s.angle != 0) {
    // An arc with its own sweep is measured on it, clockwise ones too.
    span = std::fabs(s.angle) * kPi / 180;
    rel = turn_up(s.angle > 0 ? ap - as : as - ap);
  } else {
    span = turn_up(angle_about(s.centre, s.end) - as);
    rel = turn_up(ap - as);
    if (s.type == 1 && span > kPi) {
      // A bulge arc of less than half a turn runs the short way: clockwise here.
      span = kTurn - span;
      rel = turn_up(as - ap);
    }
  }
  if (span >= kTurn || (span > rel && rel > 0)) return radial_distance(s, p);
  return std::fmin(distance(p, s.start), distance(p, s.end));
}

void assign_bcs(dxf& d) {
  TRACE("rddxf::assign_bcs");
  // Every flagged text goes to the nearest segment of its layer (the later of
  // equal ones); the passes only widen the reach, so the nearest is found once.
  const int n = d.text_count;
  std::vector<int> nearest(n + 1, 0);
  std::vector<double> reach(n + 1, 0);
  for (int i = 1; i <= n; ++i) {
    const bodyrec& t = d.text(i);
    if (!(t.condition || t.point) || t.segment) continue;
    for (int k = 1; k <= d.segment_count; ++k) {
      if (d.segment(k).layer != t.layer) continue;
      double g = how_far(d, t.position, k);
      if (!nearest[i] || g <= reach[i]) {
        nearest[i] = k;
        reach[i] = g;
      }
    }
  }
  for (int f = 1; f <= 100; ++f) {
    bool met = false;
    for (int i = 1; i <= n; ++i) {
      bodyrec& t = d.text(i);
      if (!(t.condition || t.point) || t.segment) continue;
      met = true;
      if (nearest[i] && f * t.height > reach[i]) {
        const linerec& s = d.segment(nearest[i]);
        t.segment = static_cast<int16_t>(s.first_piece ? s.first_piece : nearest[i]);
      }
    }
    if (!met) break;
  }
}

void linkup(dxf& d) {
  TRACE("rddxf::linkup");
  double answer = 0;
  if (!d.nodialog && frontend().getdouble("Morvane DXF Import", "Enter a minimum separation for merging points:",
                                          d.merge, d.size * 1e-6, d.size * 0.01, 4, answer))
    d.merge = answer;
  const int n = d.segment_count;
  for (int i = 1; i <= n; ++i) {
    int a = i;
    while (d.segment(a).successor == 0) {
      linerec& sa = d.segment(a);
      int next = 0;
      for (int j = 1; j <= n && !next; ++j) {
        linerec& sj = d.segment(j);
        if (j == a || sj.layer != sa.layer || sj.predecessor != 0) continue;
        if (distance(sa.end, sj.start) < d.merge) {
          next = j;
        } else if (sj.successor == 0 && distance(sa.end, sj.end) < d.merge) {
          // Only a segment that leads nowhere may be turned round: one with a
          // successor would break its own chain.
          reverse(d, sj);
          next = j;
        }
      }
      if (!next) break;
      sa.successor = static_cast<int16_t>(next);
      d.segment(next).predecessor = static_cast<int16_t>(a);
      a = next;
    }
  }
}

void write_before(dxf& d) {
  TRACE("rddxf::write_before");
  int i = 1;
  for (; i <= d.text_count; ++i) {
    const bodyrec& t = d.text(i);
    if (!free_text(t)) continue;
    if (split_word(t.text)) break;
    std::fprintf(d.script, "%s\n", t.text.c_str());
  }
  d.split = i;
  std::fprintf(d.script, "SELECT MERGEDIST=%g\n", d.merge);
}

void write_after(dxf& d) {
  TRACE("rddxf::write_after");
  for (int i = d.split; i <= d.text_count; ++i)
    if (free_text(d.text(i))) std::fprintf(d.script, "%s\n", d.text(i).text.c_str());
  std::fprintf(d.script, "END\n");
}

namespace {

// The head of segment k's chain: back along the predecessors to one without,
// or round a closed chain back to k.
int chain_head(dxf& d, int k) {
  int h = k;
  for (int steps = 0; steps < d.segment_count; ++steps) {
    int p = d.segment(h).predecessor;
    if (p == 0) return h;
    if (p == k) return k;
    h = p;
  }
  return k;
}

void write_step(dxf& d, const linerec& s, const dpoint3& path_start) {
  FILE* f = d.script;
  if (s.type == 0) {
    // "to close" returns to the path's start; a closing segment whose path
    // begins elsewhere goes to its own end.
    if (s.closing && distance(s.end, path_start) <= d.merge) {
      std::fprintf(f, "    line to close\n");
    } else {
      point_texts(d, s.end.x, s.end.y);
      std::fprintf(f, "    line to (%s,%s)\n", d.number1.c_str(), d.number2.c_str());
    }
    return;
  }
  point_texts(d, s.centre.x, s.centre.y);
  std::fprintf(f, "    arc(center=%s,%s", d.number1.c_str(), d.number2.c_str());
  if (s.type == 1 && s.angle != 0) {
    d.number1.from_real(s.angle, 8, true, true);
    std::fprintf(f, ") angle=%s\n", d.number1.c_str());
    return;
  }
  if (s.type == 2 && s.angle != 0) std::fprintf(f, " rotate=%s", d.number1.from_real(s.angle, 8, true, true).c_str());
  point_texts(d, s.end.x, s.end.y);
  std::fprintf(f, ") to (%s,%s)\n", d.number1.c_str(), d.number2.c_str());
}

void write_chain(dxf& d, int head) {
  const dpoint3 path_start = d.segment(head).start;
  point_texts(d, path_start.x, path_start.y);
  std::fprintf(d.script, "    start(%s,%s)\n", d.number1.c_str(), d.number2.c_str());
  for (int g = head; g != 0 && !d.segment(g).written; g = d.segment(g).successor) {
    linerec& s = d.segment(g);
    // Conditions and the point texts at the start come before the step, the
    // point texts at its end (every one of them) after it.
    auto before = [&](const bodyrec& t) {
      return t.condition || distance(t.position, s.start) < distance(t.position, s.end);
    };
    for (int i = 1; i <= d.text_count; ++i)
      if (d.text(i).segment == g && before(d.text(i))) put_indented(d, d.text(i));
    write_step(d, s, path_start);
    for (int i = 1; i <= d.text_count; ++i)
      if (d.text(i).segment == g && !before(d.text(i))) put_indented(d, d.text(i));
    s.written = 1;
  }
}

// The box of a layer's segments: end points, and the whole circle or ellipse of a
// curved piece (a box too large can only keep a layer in its drawn place).
struct layer_box {
  double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
  void take(double x, double y) {
    xmin = std::fmin(xmin, x);
    ymin = std::fmin(ymin, y);
    xmax = std::fmax(xmax, x);
    ymax = std::fmax(ymax, y);
  }
  // Strictly larger and holding the other: two equal boxes keep their order.
  bool encloses(const layer_box& o) const {
    bool holds = xmin <= o.xmin && ymin <= o.ymin && xmax >= o.xmax && ymax >= o.ymax;
    bool same = xmin == o.xmin && ymin == o.ymin && xmax == o.xmax && ymax == o.ymax;
    return holds && !same;
  }
};

layer_box box_of_layer(dxf& d, int layer) {
  layer_box b;
  for (int k = 1; k <= d.segment_count; ++k) {
    const linerec& s = d.segment(k);
    if (s.layer != layer) continue;
    b.take(s.start.x, s.start.y);
    b.take(s.end.x, s.end.y);
    if (s.type != 0) {
      b.take(s.centre.x - s.radius, s.centre.y - s.radius);
      b.take(s.centre.x + s.radius, s.centre.y + s.radius);
    }
  }
  return b;
}

bool layer_has_segments(dxf& d, int layer) {
  for (int k = 1; k <= d.segment_count; ++k)
    if (d.segment(k).layer == layer) return true;
  return false;
}

}  // namespace

void write_layers(dxf& d) {
  TRACE("rddxf::write_layers");
  // A later REGION lies over an earlier one where they overlap, so a layer drawn
  // inside another (a hole in a plate) must come after it whatever the LAYER table's
  // order: each time, the first layer in number order whose enclosing layers are all
  // written goes next (the table's order stands wherever it already fits).
  std::vector<int> listed;
  for (int layer = 0; layer < d.layer_count; ++layer) {
    // A region without a boundary gives a domain with nothing in it (a layer the
    // CAD program keeps for itself, a layer of texts only): none is written.
    if (layer_has_segments(d, layer)) {
      listed.push_back(layer);
    } else if (layer != 0) {
      const char* name = layer + 1 <= d.layers.length() ? d.layers[layer + 1].c_str() : "";
      std::fprintf(thread_out(), "DXF layer '%s' has no boundary: no region written\n", name);
    }
  }
  std::vector<layer_box> boxes(d.layer_count);
  for (int layer : listed) boxes[layer] = box_of_layer(d, layer);
  std::vector<int> order;
  std::vector<char> placed(d.layer_count, 0);
  while (order.size() < listed.size()) {
    int next = -1;
    for (int a : listed) {
      if (placed[a]) continue;
      bool ready = true;
      for (int b : listed)
        if (b != a && !placed[b] && boxes[b].encloses(boxes[a])) ready = false;
      if (ready) {
        next = a;
        break;
      }
    }
    placed[next] = 1;  // strict enclosure has no cycles: some layer is always ready
    order.push_back(next);
  }
  int region = 0;
  for (int layer : order) {
    const char* name = layer + 1 <= d.layers.length() ? d.layers[layer + 1].c_str() : "";
    std::fprintf(d.script, "  REGION %d %c%s%c\n", ++region, d.quotes[0], name, d.quotes[0]);
    if (layer != 0)
      for (int i = 1; i <= d.text_count; ++i)
        if (d.text(i).layer == layer && !d.text(i).condition && !d.text(i).point) put_indented(d, d.text(i));
    for (int k = 1; k <= d.segment_count; ++k)
      if (d.segment(k).layer == layer && !d.segment(k).written) write_chain(d, chain_head(d, k));
  }
}

}  // namespace rddxf
