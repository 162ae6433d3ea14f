// Single-precision 2-D and 3-D points, the float rectangle and the float 3-D box.
#pragma once
#include <cstdio>

#include "baselib/containers/rect_model.h"

struct spoint {
  float x = 0;
  float y = 0;
  // The label, "(x,y) " and the suffix unchanged.
  void print(FILE* file, const char* label, const char* suffix, int digits) const;
};

struct spoint3 {
  float x = 0;
  float y = 0;
  float z = 0;
  void print(FILE* file, const char* label, const char* suffix, int digits) const;
};

struct srect : rect_model<srect, float, spoint> {
  // Returns 0 (inside), 1 and/or 2 (a and/or b moved onto an edge) or 4 (outside);
  // all arithmetic in single precision.
  int clip_segment(spoint& a, spoint& b, const spoint& p, const spoint& q) const { return clip<float>(a, b, p, q); }
};

struct sbox3 : box3_model<sbox3, float, spoint3, spoint> {};
