// Integer 2-D and 3-D points (32-bit and unsigned 16-bit) and their rectangles.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/rect_model.h"

struct lpoint {
  int32_t x = 0;
  int32_t y = 0;
  // "%s(%*d,%*d)" with the label; no newline.
  void print(FILE* file, const char* label, int width) const;
  // "%*d,%*d": the coordinates in width places.
  void put_coords(FILE* file, int width) const;
};

struct lpoint3 {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
  bool operator==(const lpoint3&) const = default;
  void print(FILE* file, const char* label, int width) const;
  void put_coords(FILE* file, int width) const;
};

struct npoint {
  uint16_t x = 0;
  uint16_t y = 0;
  void print(FILE* file, const char* label, int width) const;
  void put_coords(FILE* file, int width) const;
};

struct lrect : rect_model<lrect, int32_t, lpoint> {
  // Returns 0 (inside), 1 and/or 2 (a and/or b moved onto an edge) or 4
  // (outside); each interpolated coordinate truncates toward zero.
  int clip_segment(lpoint& a, lpoint& b, const lpoint& p, const lpoint& q) const { return clip<int64_t>(a, b, p, q); }
  void print(FILE* file, const char* label) const;
};

struct nrect : rect_model<nrect, uint16_t, npoint> {
  void print(FILE* file, const char* label) const;
};
