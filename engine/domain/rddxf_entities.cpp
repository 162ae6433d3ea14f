// DXF import: the ENTITIES section read into the text table and the segment table.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/rddxf.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;

bool listed(int code, std::initializer_list<int> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

#define MRVN_COMMON_DROPPED 5, 6, 7, 60, 62, 67, 71, 72, 100, 210, 220, 230, 330
bool text_dropped(int c) { return listed(c, {MRVN_COMMON_DROPPED, 11, 21, 31, 41, 50, 51}); }
bool line_dropped(int c) { return listed(c, {MRVN_COMMON_DROPPED, 38, 39, 40, 41}); }
bool polyline_dropped(int c) { return listed(c, {MRVN_COMMON_DROPPED, 11, 21, 31, 38, 39, 40, 41, 66}); }
bool lwpolyline_dropped(int c) { return listed(c, {MRVN_COMMON_DROPPED, 11, 21, 31, 38, 39, 43}); }
bool arc_dropped(int c) { return listed(c, {MRVN_COMMON_DROPPED, 11, 21, 31, 38, 39}); }
bool ellipse_dropped(int c) { return listed(c, {MRVN_COMMON_DROPPED, 38, 39}); }
#undef MRVN_COMMON_DROPPED

[[noreturn]] void overflow() { throw rt_exception("DXF conversion buffer overflow", thread_traceback(), 1); }

int new_segment(dxf& d) {
  if (d.segment_count >= dxf::kMaxSegments) overflow();
  int n = ++d.segment_count;
  d.segment(n) = linerec();
  return n;
}

// Makes the new segment n follow its predecessor.
void follow(dxf& d, int n, int predecessor) {
  if (predecessor <= 0) return;
  d.segment(predecessor).successor = static_cast<int16_t>(n);
  d.segment(n).predecessor = static_cast<int16_t>(predecessor);
  d.segment(n).joined = 1;
}

// The point at parameter t of the ellipse about c with semi-axes a and b, its major axis at angle rot.
dpoint3 ellipse_point(const dpoint3& c, double a, double b, double rot, double t) {
  double ct = std::cos(t), st = std::sin(t), cr = std::cos(rot), sr = std::sin(rot);
  return {c.x + (a * ct * cr - b * st * sr), c.y + (a * ct * sr + b * st * cr), 0};
}

// Widens the extents by the box of the drawn piece of that ellipse from t0 over
// the sweep: its ends and the extreme points in x and y that lie on it.
void widen_curve(dxf& d, const dpoint3& c, double a, double b, double rot, double t0, double sweep) {
  if (sweep < 0) {
    t0 += sweep;
    sweep = -sweep;
  }
  rddxf::sizer(d, ellipse_point(c, a, b, rot, t0));
  rddxf::sizer(d, ellipse_point(c, a, b, rot, t0 + sweep));
  double tx = std::atan2(-b * std::sin(rot), a * std::cos(rot));
  double ty = std::atan2(b * std::cos(rot), a * std::sin(rot));
  for (double t : {tx, tx + kPi, ty, ty + kPi}) {
    double rel = std::fmod(t - t0, 2 * kPi);
    if (rel < 0) rel += 2 * kPi;
    if (rel < sweep || sweep >= 2 * kPi) rddxf::sizer(d, ellipse_point(c, a, b, rot, t));
  }
}

// After a polyline or an ellipse: earlier open segments of its layer that end at
// its start lead into it.
void join_at_read(dxf& d, int first, bool lwpolyline) {
  linerec& s = d.segment(first);
  for (int e = 1; e < first; ++e) {
    linerec& g = d.segment(e);
    if (g.layer != s.layer || g.successor != 0 || distance(g.end, s.start) >= d.merge) continue;
    g.successor = static_cast<int16_t>(first);
    s.predecessor = static_cast<int16_t>(e);
    if (lwpolyline) g.closing = 0;
  }
}

// The first word of a text, upper-cased: blanks skipped, up to a blank or "(",
// never its last character.
void first_word(const bstring& text, bstring& word) {
  word.resize(0);
  int n = text.length(), i = 0;
  while (i < n && text[i] == ' ') ++i;
  for (; i < n - 1 && text[i] != ' ' && text[i] != '('; ++i) word.push(text[i]);
  word.upper();
}

}  // namespace

namespace rddxf {

void read_entities(dxf& d) {
  TRACE("rddxf::read_entities");
  while (reading(d)) {
    int code = next_item(d);
    if (!reading(d)) return;
    if (code != 0) continue;
    const bstring& kind = d.item.text;
    if (kind == "ENDSEC") {
      d.in_section = 0;
      d.entities_read = 1;
      return;
    }
    if (kind == "TEXT")
      read_text(d);
    else if (kind == "MTEXT")
      read_mtext(d);
    else if (kind == "LINE")
      read_line(d);
    else if (kind == "POLYLINE")
      read_polyline(d);
    else if (kind == "LWPOLYLINE")
      read_lwpolyline(d);
    else if (kind == "ARC" || kind == "CIRCLE")
      read_arc(d);
    else if (kind == "ELLIPSE")
      read_ellipse(d);
  }
}

namespace {

// Reads the groups of one entity: use(code) takes those it knows, the dropped ones
// are passed over, and the first other group is pushed back to start the next
// entity. False when reading stopped inside the entity.
template <class Use>
bool entity_groups(dxf& d, bool (*dropped)(int), Use use) {
  while (reading(d)) {
    int code = next_item(d);
    if (!reading(d)) return false;
    if (!use(code) && !dropped(code)) {
      d.pushback = 1;
      return true;
    }
  }
  return false;
}

// The groups that TEXT and MTEXT share.
bool text_group(dxf& d, bodyrec& t, int code) {
  switch (code) {
    case 8:
      t.layer = static_cast<int16_t>(lookup_layer(d, d.item.text));
      return true;
    case 10:
      get_xyz(d, t.position, false);
      return true;
    case 40:
      t.height = d.item.rval;
      return true;
    default:
      return false;
  }
}

}  // namespace

void read_text(dxf& d) {
  TRACE("rddxf::read_text");
  // The text being read keeps what the previous text gave for groups this one lacks.
  bodyrec& t = d.text(0);
  bool whole = entity_groups(d, text_dropped, [&](int code) {
    if (code != 1) return text_group(d, t, code);
    t.text.assign(d.item.text);
    return true;
  });
  if (whole) put_text(d, t);
}

void read_mtext(dxf& d) {
  TRACE("rddxf::read_mtext");
  bodyrec& t = d.text(0);
  t.text.resize(0);
  entity_groups(d, text_dropped, [&](int code) {
    if (code != 1 && code != 3) return text_group(d, t, code);
    while (extract_line(d, t.text, d.item.text, code == 1)) {
      put_text(d, t);
      t.text.resize(0);
      // Later lines of one MTEXT sort below the earlier ones.
      t.position.y -= 1e-6 * d.height;
    }
    return true;
  });
}

bool extract_line(dxf& d, bstring& line, bstring& chunk, bool last) {
  TRACE("rddxf::extract_line");
  const int n = chunk.length();
  int i = 0;
  while (i < n) {
    if (line.length() >= bstring::kMaxText) {
      dxf_err(d, "Text Line Too Long");
      return false;
    }
    char c = chunk[i++];
    if (c != '\\') {
      line.push(c);
      continue;
    }
    if (i == n) break;  // a backslash that ends the chunk escapes nothing
    char e = chunk[i++];
    if (e == 'P') {
      chunk.remove(1, i);
      return true;
    }
    line.push(e);
  }
  chunk.resize(0);
  return last && !line.empty();
}

void put_text(dxf& d, bodyrec& t) {
  TRACE("rddxf::put_text");
  if (d.text_count >= dxf::kMaxTexts) overflow();
  int n = ++d.text_count;
  d.text(n) = t;
  d.text(n).segment = 0;
  // Top of the drawing first; texts of equal height keep their order.
  int at = 1;
  while (at < n && !(d.text(at).position.y < t.position.y)) ++at;
  std::rotate(&d.text(at), &d.text(n), &d.text(n) + 1);
  bodyrec& s = d.text(at);
  first_word(s.text, d.first_word);
  const bstring& w = d.first_word;
  s.condition = w == "VALUE" || w == "NATURAL" || w == "LOAD";
  s.point = w == "POINT";
}

void read_line(dxf& d) {
  TRACE("rddxf::read_line");
  int n = new_segment(d);
  linerec& s = d.segment(n);
  bool whole = entity_groups(d, line_dropped, [&](int code) {
    if (code == 8)
      s.layer = static_cast<int16_t>(lookup_layer(d, d.item.text));
    else if (code == 10)
      get_xyz(d, s.start, false);
    else if (code == 11)
      get_xyz(d, s.end, false);
    else
      return false;
    return true;
  });
  if (!whole) {  // a line cut short is not kept
    --d.segment_count;
    return;
  }
  sizer(d, s.start);
  sizer(d, s.end);
  if (s.layer == 0) ++d.layer0_count;
}

int put_line(dxf& d, const dpoint3& start, const dpoint3& end, int layer, int predecessor) {
  TRACE("rddxf::put_line");
  int n = new_segment(d);
  linerec& s = d.segment(n);
  s.start = start;
  s.end = end;
  s.layer = static_cast<int16_t>(layer);
  if (layer == 0) ++d.layer0_count;
  follow(d, n, predecessor);
  return n;
}

int put_arc(dxf& d, const dpoint3& start, const dpoint3& end, const dpoint3& centre, double radius, double angle,
            int layer, int predecessor, double ratio) {
  TRACE("rddxf::put_arc");
  int n = put_line(d, start, end, layer, predecessor);
  linerec& s = d.segment(n);
  s.centre = centre;
  s.radius = radius;
  s.angle = angle;
  s.ratio = ratio;
  s.type = ratio == 1 ? 1 : 2;
  return n;
}

int put_bulge(dxf& d, const dpoint3& p1, const dpoint3& p2, double b, int layer, int predecessor) {
  TRACE("rddxf::put_bulge");
  if (b == 0) return put_line(d, p1, p2, layer, predecessor);
  double k = (1 - b * b) * 0.25 / b;
  dpoint3 c{(p1.x + p2.x) / 2 + k * (p1.y - p2.y), (p1.y + p2.y) / 2 + k * (p2.x - p1.x), 0};
  double radius = distance(p1, c);
  double sweep = 4 * std::atan(b);
  // From half a turn on, an arc "to" the end would be drawn the short way, which
  // is not this one: such a segment keeps its sweep.
  double angle = std::fabs(b) >= 1 ? sweep / kDegree : 0;
  int n = put_arc(d, p1, p2, c, radius, angle, layer, predecessor, 1);
  widen_curve(d, c, radius, radius, 0, std::atan2(p1.y - c.y, p1.x - c.x), sweep);
  return n;
}

void read_polyline(dxf& d) {
  TRACE("rddxf::read_polyline");
  int layer = 0;
  bool closed = false;
  while (reading(d)) {
    int code = next_item(d);
    if (!reading(d)) return;
    if (code == 8)
      layer = lookup_layer(d, d.item.text);
    else if (code == 70)
      closed = d.item.ival & 1;
    else if (code == 10)
      get_xyz(d, d.scratch_point, false);
    else if (code == 0 && d.item.text == "VERTEX")
      break;
    else if (!polyline_dropped(code)) {
      d.pushback = 1;
      return;
    }
  }
  // The VERTEX records, up to the first group 0 of anything else.
  int vertices = 0, first = 0, previous = 0;
  dpoint3 start, last, p;
  double last_bulge = 0;
  while (reading(d)) {
    double bulge = 0;
    int code;
    // A vertex record ends at the next group 0; groups it does not use are passed over.
    while ((code = next_item(d)) != 0 && reading(d)) {
      if (code == 10)
        get_xyz(d, p, true);
      else if (code == 42)
        bulge = d.item.rval;
    }
    if (!reading(d)) return;
    if (++vertices == 1) {
      start = p;
    } else {
      previous = put_bulge(d, last, p, last_bulge, layer, previous);
      if (!first) first = previous;
    }
    last = p;
    last_bulge = bulge;
    if (d.item.text != "VERTEX") {
      d.pushback = 1;
      break;
    }
  }
  if (closed && vertices >= 2) {
    previous = put_bulge(d, last, start, last_bulge, layer, previous);
    d.segment(previous).closing = 1;
    if (!first) first = previous;
  }
  if (first) join_at_read(d, first, false);
}

void read_lwpolyline(dxf& d) {
  TRACE("rddxf::read_lwpolyline");
  int count = 0, have = 0, layer = 0;
  bool closed = false;
  // Vertices missing, beyond the count, or cut off by a width group (which ends
  // the entity): no segment may be guessed.
  const char* mismatch = "LWPOLYLINE Vertex Count Mismatch";
  bool whole = entity_groups(d, lwpolyline_dropped, [&](int code) {
    if (code == 90) {
      count = d.item.ival;
      if (count > d.vertices.length()) {
        d.vertices.resize(count, count);
        d.bulges.resize(count, count);
      }
    } else if (code == 70) {
      closed = closed || (d.item.ival & 1);
    } else if (code == 8) {
      layer = lookup_layer(d, d.item.text);
    } else if (code == 10) {
      if (have >= count) {
        dxf_err(d, mismatch);
        return true;
      }
      ++have;
      get_xyz(d, d.vertices[have], true);
      d.bulges[have] = 0;
    } else if (code == 42) {
      if (have > 0) d.bulges[have] = d.item.rval;
    } else {
      return false;
    }
    return true;
  });
  if (!whole) return;
  if (have != count) {
    dxf_err(d, mismatch);
    return;
  }
  int first = 0, previous = 0;
  for (int j = 1; j < count; ++j) {
    previous = put_bulge(d, d.vertices[j], d.vertices[j + 1], d.bulges[j], layer, previous);
    if (!first) first = previous;
  }
  if (closed && count >= 2) {
    previous = put_bulge(d, d.vertices[count], d.vertices[1], d.bulges[count], layer, previous);
    d.segment(previous).closing = 1;
  }
  if (first) join_at_read(d, first, true);
}

void read_arc(dxf& d) {
  TRACE("rddxf::read_arc");
  dpoint3 c;
  double radius = 0, a0 = 0, a1 = 360;
  int layer = 0;
  bool whole = entity_groups(d, arc_dropped, [&](int code) {
    if (code == 8)
      layer = lookup_layer(d, d.item.text);
    else if (code == 10)
      get_xyz(d, c, false);
    else if (code == 40)
      radius = d.item.rval;
    else if (code == 50)
      a0 = d.item.rval;
    else if (code == 51)
      a1 = d.item.rval;
    else
      return false;
    return true;
  });
  if (!whole) return;
  dpoint3 start{c.x + radius * std::cos(a0 * kDegree), c.y + radius * std::sin(a0 * kDegree), 0};
  dpoint3 end{c.x + radius * std::cos(a1 * kDegree), c.y + radius * std::sin(a1 * kDegree), 0};
  double angle = a1 - a0;
  if (angle < 0) angle += 360;
  put_arc(d, start, end, c, radius, angle, layer, 0, 1);
  widen_curve(d, c, radius, radius, 0, a0 * kDegree, angle * kDegree);
}

void read_ellipse(dxf& d) {
  TRACE("rddxf::read_ellipse");
  dpoint3 c, major;
  double ratio = 1, t0 = 0, t1 = 2 * kPi;
  int layer = 0;
  bool whole = entity_groups(d, ellipse_dropped, [&](int code) {
    if (code == 8)
      layer = lookup_layer(d, d.item.text);
    else if (code == 10)
      get_xyz(d, c, false);
    else if (code == 11)
      get_xyz(d, major, false);
    else if (code == 40)
      ratio = d.item.rval;
    else if (code == 41)
      t0 = d.item.rval;
    else if (code == 42)
      t1 = d.item.rval;
    else
      return false;
    return true;
  });
  if (!whole) return;
  // Parameters run counter-clockwise: an end below the start lies one turn on.
  if (t1 < t0) t1 += 2 * kPi;
  double rot = std::atan2(major.y, major.x);
  if (rot < 0) rot += 2 * kPi;
  if (rot > kPi) rot -= 2 * kPi;
  double a = major.magnitude();
  double pieces = std::trunc((kPi / 2 * 0.9999 + t1 - t0) / (kPi / 2));
  if (pieces <= 0) return;
  if (pieces > dxf::kMaxSegments - d.segment_count) overflow();
  const int n = static_cast<int>(pieces);
  const double step = (t1 - t0) / n;
  // An axis ratio of 1 makes circular arcs, whose angle field is a sweep, not a tilt.
  const double tilt = ratio == 1 ? 0 : rot / kDegree;
  int first = 0, previous = 0;
  for (int i = 1; i <= n; ++i) {
    dpoint3 from = ellipse_point(c, a, a * ratio, rot, t0 + (i - 1) * step);
    dpoint3 to = ellipse_point(c, a, a * ratio, rot, t0 + i * step);
    previous = put_arc(d, from, to, c, a, tilt, layer, previous, ratio);
    if (!first) first = previous;
    d.segment(previous).first_piece = static_cast<int16_t>(first);
  }
  widen_curve(d, c, a, a * ratio, rot, t0, t1 - t0);
  join_at_read(d, first, false);
}

}  // namespace rddxf
