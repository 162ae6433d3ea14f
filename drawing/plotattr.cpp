// Plot attribute records: defaults, frame style, text sizes and font.
#include "drawing/plotattr.h"

namespace {
constexpr int kSpectrumColors = 64;
constexpr int kGreyColors = 32;
}  // namespace

plotattr::plotattr(int kind) {
  setframes(6);
  set_textsize(0, 0);
  font = 0;
  setmapkind(kind);
}

void plotattr::setmapkind(int kind) {
  mapkind = kind;
  if (kind == 0)
    mapsize = kSpectrumColors;
  else if (kind == 1)
    mapsize = kGreyColors;
  else
    mapsize = 2;
  mapparam = mapsize;
}

void plotattr::setframes(int style) {
  if (style != 6) {
    frames = style;
    return;
  }
  frames = 3;
  xdivisions = xminor = ydivisions = yminor = 5;
  xturn = 0;
  yflat = 1;
}

void plotattr::set_textsize(int a, int b) {
  textsize1 = a > 0 ? a : 40;
  textsize2 = b > 0 ? b : 45;
}

void plotattr::setfont(int selector) { font = selector & 0xFF; }
