// Vectors of integer points: 32-bit 2-D (device polylines), 32-bit 3-D (surface
// vertices) and unsigned 16-bit 2-D points.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>

#include "baselib/containers/lpoint.h"
#include "baselib/containers/point_vector.h"

template <>
struct point_axes<lpoint> {
  static constexpr std::array at{&lpoint::x, &lpoint::y};
};
template <>
struct point_axes<lpoint3> {
  static constexpr std::array at{&lpoint3::x, &lpoint3::y, &lpoint3::z};
};
template <>
struct point_axes<npoint> {
  static constexpr std::array at{&npoint::x, &npoint::y};
};

// The integer point families print their coordinates as "%*d" in width places.
template <class Derived, class P>
class integer_point_vector : public point_vector<Derived, P> {
 public:
  using point_vector<Derived, P>::point_vector;

  // "\n        %s\n" with the label, then "%5u (%*d,%*d)\n" per point.
  void print(FILE* file, const char* label, int width) const {
    vector_support::print_heading(file, label);
    for (int i = this->kBase; i < this->kBase + this->len; ++i) {
      std::fprintf(file, "%5u (", static_cast<unsigned>(i));
      this->buf[i].put_coords(file, width);
      std::fputs(")\n", file);
    }
  }
};

// Points are passed as coordinates.
class lpointvector : public integer_point_vector<lpointvector, lpoint> {
  using base = integer_point_vector<lpointvector, lpoint>;

 public:
  static constexpr const char* kName = "lpointvector";
  static constexpr const char* kCreateTrace = "lpointvector::create";
  using integer_point_vector::integer_point_vector;

  int push(int32_t x, int32_t y) { return base::push(lpoint{x, y}); }
  int push2(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return base::push2({x1, y1}, {x2, y2}); }
  int push3(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
    return base::push3({x1, y1}, {x2, y2}, {x3, y3});
  }
  void insert_at(int i, int32_t x, int32_t y) { base::insert_at(i, lpoint{x, y}); }
  lpointvector& fill(int32_t x, int32_t y) { return base::fill(lpoint{x, y}); }
};

class lpoint3vector : public integer_point_vector<lpoint3vector, lpoint3> {
 public:
  static constexpr const char* kName = "lpoint3vector";
  static constexpr const char* kCreateTrace = "lpoint3vector::create";
  using integer_point_vector::integer_point_vector;

  // Index of the first point equal to p, else p is pushed and the new length
  // returned; the origin is a point like any other.
  int push_unique(const lpoint3& p) {
    int k = find(p);
    return k ? k : push(p);
  }
};

class npointvector : public integer_point_vector<npointvector, npoint> {
 public:
  static constexpr const char* kName = "npointvector";
  static constexpr const char* kCreateTrace = "npointvector::create";
  using integer_point_vector::integer_point_vector;
};
