// Plot attributes: axis settings, frame style, text sizes, font, pens and the colour map of a picture.
#pragma once
#include <cstdint>

class plotattr {
 public:
  // Colour-map kinds.
  enum { kSpectrum = 0, kGrey = 1, kTwoTone = 2 };

  explicit plotattr(int mapkind = kSpectrum);

  void setmapkind(int kind);
  void setcolormap(int kind, int parameter, int reverse);
  void set_textsize(int a, int b);
  void setfont(int selector) { font = selector & 255; }
  void setframes(int style);
  void setaxes(int xdiv, int xminor, int extra1, int ydiv, int yminor, int extra2);
  void setpens(int curve, int second, int axis, int text, int fifth);
  void copycolors(const plotattr& other);
  // Palette index (kind 6) of level i of n levels.
  int levelcolor(int i, int n) const;

  uint8_t reverse = 0;
  int32_t xdivisions = 5;
  int32_t xminor = 5;
  int32_t ydivisions = 5;
  int32_t yminor = 5;
  int32_t xturn = 0;  // x tick labels turned by 90 degrees when non-zero
  int32_t yflat = 1;  // y tick labels horizontal when non-zero
  int32_t textsize1 = 40;
  int32_t textsize2 = 45;
  int32_t font = 0;
  int32_t curvepen = 0;
  int32_t secondpen = 0;
  int32_t axispen = 0;
  int32_t textpen = 0;
  int32_t fifthpen = 0;
  int32_t mapsize = 0;
  int32_t mapparam = 0;
  int32_t frames = 3;
  int32_t mapkind = kSpectrum;

 private:
  void default_axes();
};
