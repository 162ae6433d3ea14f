// The replay record shared by the EPS and screen replays: device transform and point clipping.
#include "drawing/playlist.h"

#include "baselib/runtime/replaced_file.h"
#include "drawing/palette.h"
#include "drawing/saturate.h"

// Maps list points, given as fractions of a view, to integer device units and cuts point lists
// down to that view. set_transform has to run first, because to_device and both clip functions
// read the offsets, scales and rectangles it leaves behind. Device y grows downwards, so yorigin
// is the view's bottom edge.
playlist::playlist(int palette_kind) : pal(&palette::of_kind(palette_kind)) {}

playlist::~playlist() { drop_output(); }

void playlist::set_transform(int width, int height, const dbox& view) {
  xscale = saturate_int((view.xmax - view.xmin) * width);
  yscale = saturate_int((view.ymax - view.ymin) * height);
  xoffset = saturate_int(view.xmin * width);
  // On a height of 5400, a view from 0.25 to 0.75 in y gives yscale 2700, yorigin 4050 and
  // clipi.ymin 1350.
  yorigin = saturate_int((1 - view.ymin) * height);
  clipf.xmin = clipf.ymin = 0;
  clipf.xmax = clipf.ymax = 1;
  clipi.xmin = xoffset;
  clipi.ymin = yorigin - yscale;
  clipi.xmax = xoffset + xscale;
  clipi.ymax = yorigin;
}

bool playlist::to_device(const spoint& p, lpoint& d) const {
  bool ok = true;
  d.x = saturate_int(static_cast<double>(xoffset) + device_int(static_cast<double>(xscale) * p.x, ok));
  d.y = saturate_int(static_cast<double>(yorigin) - device_int(static_cast<double>(yscale) * p.y, ok));
  return ok;
}

namespace {
bool finite(const spoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
}  // namespace

int playlist::clip_points(const spointvector& in, lpointvector& out) const {
  out.len = 0;
  lpoint d;
  bool joined = false;  // the previous segment left a point to go on from
  for (int i = 1; i < in.len; ++i) {
    const spoint &p = in.buf[i], &q = in.buf[i + 1];
    spoint a, b;
    // A point that is not a number lies outside every window.
    int r = finite(p) && finite(q) ? clipf.clip_segment(a, b, p, q) : 4;
    if (r == 4) {
      joined = false;
      continue;
    }
    // The start is stored only for a new run or when clipping moved it; otherwise it is the end
    // stored last. Three points inside the window thus give three device points, not four.
    if ((!joined || (r & 1)) && to_device(a, d)) out.push(d.x, d.y);
    if (to_device(b, d)) out.push(d.x, d.y);
    joined = true;
  }
  return out.len;
}

int playlist::clip_pointsp(const lpointvector& in, lpointvector& out) const {
  out.len = 0;
  bool joined = false;
  for (int i = 1; i < in.len; ++i) {
    lpoint a, b;
    int r = clipi.clip_segment(a, b, in.buf[i], in.buf[i + 1]);
    if (r == 4) {
      joined = false;
      continue;
    }
    if (!joined || (r & 1)) out.push(a.x, a.y);
    out.push(b.x, b.y);
    joined = true;
  }
  return out.len;
}
