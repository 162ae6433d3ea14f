// Plot attributes and the colour of a level in the colour map.
#include "drawing/plotattr.h"

#include "drawing/palette.h"
#include "drawing/saturate.h"

// Holds the axis, text, pen and colour-map settings of a picture and turns a level into a palette
// index. The map setters take their pens from palette::standard(), and levelcolor looks up in the
// same palette, so the numbers belong to it. levelcolor depends on the mapsize, mapkind and
// reverse left by earlier calls.
plotattr::plotattr(int kind) {
  palette::standard();
  frames = 3;
  default_axes();
  textsize1 = 40;
  textsize2 = 45;
  font = 0;
  setmapkind(kind);
}

void plotattr::default_axes() {
  xdivisions = xminor = ydivisions = yminor = 5;
  xturn = 0;
  yflat = 1;
}

void plotattr::setmapkind(int kind) {
  const palette& p = palette::standard();
  mapkind = kind;
  if (kind == kSpectrum) {
    mapsize = p.spectrum_count;
    setpens(p.black, p.gray50, p.blue, p.black, p.white);
  } else if (kind == kGrey) {
    mapsize = p.grey_count;
    setpens(p.black, p.gray50, p.gray50, p.black, p.white);
  } else {
    // Other kinds keep the pens they had.
    mapsize = 2;
  }
  mapparam = mapsize;
}

void plotattr::setcolormap(int kind, int parameter, int rev) {
  const palette& p = palette::standard();
  if (kind == kSpectrum || kind == kGrey) {
    setpens(p.black, p.gray50, p.gray50, p.black, p.white);
    mapsize = kind == kSpectrum ? palette::kSpectrum : palette::kGreys;
  } else if (kind == kTwoTone) {
    setpens(p.black, p.black, p.black, p.black, p.white);
    mapsize = 2;
  }
  mapparam = parameter;
  reverse = static_cast<uint8_t>(rev);
  mapkind = kind;
}

void plotattr::set_textsize(int a, int b) {
  textsize1 = a > 0 ? a : 40;
  textsize2 = b > 0 ? b : 45;
}

void plotattr::setframes(int style) {
  // Style 6 is stored as 3 and also resets the axes; other styles leave the axes alone.
  if (style == 6) {
    frames = 3;
    default_axes();
  } else {
    frames = style;
  }
}

void plotattr::setaxes(int xdiv, int xmin, int extra1, int ydiv, int ymin, int extra2) {
  xdivisions = xdiv;
  xminor = xmin;
  xturn = extra1;
  ydivisions = ydiv;
  yminor = ymin;
  yflat = extra2;
}

void plotattr::setpens(int curve, int second, int axis, int text, int fifth) {
  curvepen = curve;
  secondpen = second;
  axispen = axis;
  textpen = text;
  fifthpen = fifth;
}

void plotattr::copycolors(const plotattr& o) {
  setpens(o.curvepen, o.secondpen, o.axispen, o.textpen, o.fifthpen);
  // mapkind and reverse are not copied.
  mapsize = o.mapsize;
  mapparam = o.mapparam;
}

int plotattr::levelcolor(int i, int n) const {
  const palette& p = palette::standard();
  int c = mapsize;
  if (c < 1) return p.white;  // an empty map has no colour to give
  int d;
  if (n == 0) {
    d = c / 2;
  } else {
    // With 63 colours and 9 levels r is 7, and levels 1 and 9 take colours 4 and 60, the middles
    // of their groups of seven. With more levels than colours they repeat: 2 colours over 5 levels
    // give 1, 2, 1, 2, 1.
    double r = static_cast<double>(c) / n;
    if (r >= 1)
      d = saturate_int(r * (i - 0.5) + 0.5);
    else
      d = (i - 1) % c + 1;
  }
  if (d > c || d < 1) return p.white;
  switch (mapkind) {
    case kSpectrum: {
      int step = reverse ? c - d + 1 : d;
      return step <= p.spectrum_count ? p.spectrum[step] : p.white;
    }
    case kGrey:
      return d <= p.grey_count ? p.greys[d] : p.white;
    case kTwoTone: {
      // The two tones are grey steps 9 and 25.
      int step = 16 * d - 7;
      return step <= p.grey_count ? p.greys[step] : p.white;
    }
    default:
      return p.red;
  }
}
