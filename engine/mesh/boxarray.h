// A uniform grid of cubic boxes over a bounding box, each holding a list of integer
// items, with the query that gathers the lists around a point; and the byte list of
// the box ids of a numbered set of items.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "baselib/containers/bvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/lvector2.h"
#include "baselib/numerics/dpoint.h"

// A box id packed into one int: x in bits 0-7, y in bits 8-15, z in bits 16-23.
inline int pack_box(int x, int y, int z) { return (x & 255) | (y & 255) << 8 | (z & 255) << 16; }
inline int box_x(int id) { return id & 255; }
inline int box_y(int id) { return id >> 8 & 255; }
inline int box_z(int id) { return id >> 16 & 255; }

class boxarray {
 public:
  static constexpr int kMaxBoxes = 50;

  boxarray() = default;
  ~boxarray() { release(); }
  boxarray(const boxarray&) = delete;
  boxarray& operator=(const boxarray&) = delete;

  // Lays the grid over [lo, hi] with boxes of about delta0 (larger when an axis would
  // need more than 50); every list is emptied. Returns the box size.
  double init(const dpoint3& lo, const dpoint3& hi, double delta0, int reach);
  // The box of a point, unclamped.
  int box_of(const dpoint3& p) const;
  // The box of a point clamped into the grid.
  int clamped_box(const dpoint3& p) const;
  int insert(int item, const dpoint3& p);
  int insert_unique(int item, const dpoint3& p);
  int move(int item, int old_box, const dpoint3& p);
  // Gathers the lists of the boxes within `radius` of the point's box into `result`,
  // their box ids into `result_ids` (each list once, also across queries without
  // reset); returns the point's box.
  int neighbourhood(const dpoint3& p, bool reset);
  // Whether box `id` lies among those gathered around the point whose box is `centre`.
  bool near(int id, int centre) const {
    auto off = [](int a, int b) { return a > b ? a - b : b - a; };
    return off(box_x(id), box_x(centre)) <= radius && off(box_y(id), box_y(centre)) <= radius &&
           off(box_z(id), box_z(centre)) <= radius;
  }
  void renumber(const lvector& map);
  void print(FILE* file, const char* title) const;
  void release();
  lvector& items(int id) { return boxes[box_x(id)][box_y(id)][box_z(id)]; }
  const lvector& items(int id) const { return boxes[box_x(id)][box_y(id)][box_z(id)]; }

  int32_t radius = 0;
  int32_t nx = 0, ny = 0, nz = 0;
  double delta = 0;
  dpoint3 origin;
  std::vector<lvector*> result;
  std::vector<int> result_ids;
  lvector4 boxes;

 private:
  int box_index(int x, int y, int z) const { return ((x - 1) * ny + (y - 1)) * nz + z; }
  void gather(int x, int y, int z);

  // Which boxes the current query has gathered: their stamp equals the query's.
  std::vector<uint32_t> stamps_;
  uint32_t query_ = 0;
};

// The box ids of items 1..n, three bytes (x, y, z) per item.
class boxitemlist {
 public:
  boxitemlist() = default;
  boxitemlist(int n, int c) { bytes.create(3 * n, 3 * c); }
  int count() const { return bytes.length() / 3; }
  void resize(int n) { bytes.resize(3 * n, bytes.capacity() < 3 * n ? 3 * n + 3 * n / 4 + 24 : -1); }
  int get(int k) const { return pack_box(bytes[3 * k - 2], bytes[3 * k - 1], bytes[3 * k]); }
  void set(int k, int id) {
    bytes[3 * k - 2] = static_cast<uint8_t>(box_x(id));
    bytes[3 * k - 1] = static_cast<uint8_t>(box_y(id));
    bytes[3 * k] = static_cast<uint8_t>(box_z(id));
  }
  void print(FILE* file, const char* title) const;

  bvector bytes;
};
