// Drawing attributes a canvas is given with its window: axis divisions, frame style,
// text sizes, font and the colour map of levels.
#pragma once
#include <cstdint>

class plotattr {
 public:
  // The defaults, then the colour map of the kind.
  explicit plotattr(int mapkind = 0);

  void setmapkind(int kind);
  // Style 6 restores the frame and axis defaults; any other value is the frame style.
  void setframes(int style);
  // A size of 0 or less gives its default (40, 45).
  void set_textsize(int a, int b);
  void setfont(int selector);

  uint8_t reverse = 0;
  int32_t xdivisions = 5;
  int32_t xminor = 5;
  int32_t ydivisions = 5;
  int32_t yminor = 5;
  int32_t xturn = 0;
  int32_t yflat = 1;
  int32_t textsize1 = 40;
  int32_t textsize2 = 45;
  int32_t font = 0;
  int32_t pens[5] = {};
  int32_t mapsize = 0;
  int32_t mapparam = 0;
  int32_t frames = 3;
  int32_t mapkind = 0;
};
