// The box grid: laying it over the bounds, putting items into boxes, moving them,
// the neighbourhood query, renumbering and the debug prints.
#include "engine/mesh/boxarray.h"

#include <algorithm>
#include <cmath>

namespace {

// Per-axis box count of the extent at box size d.
double axis_count(double lo, double hi, double d) { return std::trunc((hi - lo + 0.002 * d) / d) + 1; }

// Box index of a coordinate, clamped into 1..n.
int clamp_index(double x, double origin, double delta, int n) {
  double c = std::trunc((x - origin) / delta) + 1;
  if (!(c >= 1)) return 1;
  if (c > n) return n;
  return static_cast<int>(c);
}

}  // namespace

double boxarray::init(const dpoint3& lo, const dpoint3& hi, double delta0, int reach) {
  double d = delta0;
  // A grid needs a positive box size: without one, one box spans the bounds.
  if (!(d > 0) || !std::isfinite(d)) d = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 0.0});
  if (!(d > 0) || !std::isfinite(d)) d = 1;
  double cx, cy, cz;
  for (;;) {
    origin = dpoint3{lo.x - 0.001 * d, lo.y - 0.001 * d, lo.z - 0.001 * d};
    cx = axis_count(lo.x, hi.x, d), cy = axis_count(lo.y, hi.y, d), cz = axis_count(lo.z, hi.z, d);
    double m = std::max({cx, cy, cz});
    if (m <= kMaxBoxes) break;
    // The growth factor is formed in single precision, as the grids have always been laid.
    float factor = m < 16777216.0 ? static_cast<float>(m) / 50.0f : static_cast<float>(m / 50);
    d *= static_cast<double>(factor);
  }
  delta = d;
  nx = static_cast<int>(cx), ny = static_cast<int>(cy), nz = static_cast<int>(cz);
  boxes.resize(nx);
  for (int x = 1; x <= nx; ++x) {
    boxes[x].resize(ny);
    for (int y = 1; y <= ny; ++y) {
      boxes[x][y].resize(nz);
      for (int z = 1; z <= nz; ++z) boxes[x][y][z].resize(0);
    }
  }
  stamps_.assign(static_cast<size_t>(nx) * ny * nz + 1, 0);
  query_ = 0;
  result.clear();
  result_ids.clear();
  radius = reach;
  return delta;
}

int boxarray::box_of(const dpoint3& p) const {
  auto axis = [&](double x, double o) { return static_cast<int>(std::trunc((x - o) / delta)) + 1; };
  return pack_box(axis(p.x, origin.x), axis(p.y, origin.y), axis(p.z, origin.z));
}

int boxarray::clamped_box(const dpoint3& p) const {
  return pack_box(clamp_index(p.x, origin.x, delta, nx), clamp_index(p.y, origin.y, delta, ny),
                  clamp_index(p.z, origin.z, delta, nz));
}

// Items are stored in the clamped box: a point a rounding outside the bounds still
// lands in the grid, where the clamped neighbourhood query finds it.
int boxarray::insert(int item, const dpoint3& p) {
  int id = clamped_box(p);
  items(id).push(item);
  return id;
}

int boxarray::insert_unique(int item, const dpoint3& p) {
  int id = clamped_box(p);
  items(id).push_unique(item);
  return id;
}

int boxarray::move(int item, int old_box, const dpoint3& p) {
  int id = clamped_box(p);
  if (id == old_box) return id;
  items(old_box).remove(item);
  items(id).push(item);
  return id;
}

void boxarray::gather(int x, int y, int z) {
  uint32_t& stamp = stamps_[box_index(x, y, z)];
  if (stamp == query_) return;
  stamp = query_;
  result.push_back(&boxes[x][y][z]);
  result_ids.push_back(pack_box(x, y, z));
}

int boxarray::neighbourhood(const dpoint3& p, bool reset) {
  const int cx = clamp_index(p.x, origin.x, delta, nx), cy = clamp_index(p.y, origin.y, delta, ny),
            cz = clamp_index(p.z, origin.z, delta, nz);
  if (reset || query_ == 0) {
    result.clear();
    result_ids.clear();
    if (++query_ == 0) {
      // The stamp counter wrapped: forget every old stamp.
      std::fill(stamps_.begin(), stamps_.end(), 0);
      query_ = 1;
    }
  }
  gather(cx, cy, cz);
  // Along z a run of boxes is one row of lists and of stamps: each is looked up once.
  const int z0 = std::max(1, cz - radius), z1 = std::min(cz + radius, nz);
  for (int x = std::max(1, cx - radius); x <= std::min(cx + radius, nx); ++x)
    for (int y = std::max(1, cy - radius); y <= std::min(cy + radius, ny); ++y) {
      lvector2& row = boxes[x][y];
      uint32_t* stamp = stamps_.data() + box_index(x, y, 0);
      for (int z = z0; z <= z1; ++z) {
        if (stamp[z] == query_) continue;
        stamp[z] = query_;
        result.push_back(&row[z]);
        result_ids.push_back(pack_box(x, y, z));
      }
    }
  return pack_box(cx, cy, cz);
}

void boxarray::renumber(const lvector& map) {
  for (int x = 1; x <= nx; ++x)
    for (int y = 1; y <= ny; ++y)
      for (int z = 1; z <= nz; ++z) {
        lvector& list = boxes[x][y][z];
        int kept = 0;
        for (int i = 1; i <= list.length(); ++i) {
          int item = list[i];
          int to = item >= 1 && item <= map.length() ? map[item] : 0;
          if (to > 0) list[++kept] = to;
        }
        list.resize(kept);
      }
}

void boxarray::print(FILE* file, const char* title) const {
  std::fprintf(file, "%s (%d,%d,%d) DELTA=%g\n", title, nx, ny, nz, delta);
  boxes.print_labelled(file, "BOXES", 6, 10);
}

void boxarray::release() {
  if (boxes.capacity() > 0) boxes.Release(true);
  std::vector<lvector*>().swap(result);
  std::vector<int>().swap(result_ids);
  std::vector<uint32_t>().swap(stamps_);
  query_ = 0;
  nx = 0;
}

void boxitemlist::print(FILE* file, const char* title) const {
  std::fprintf(file, "%s", title);
  const int n = count();
  for (int k = 1; k <= n; ++k) {
    if (k % 10 == 1) std::fprintf(file, "\n %d|", k);
    std::fprintf(file, " (%d,%d,%d)", bytes[3 * k - 2], bytes[3 * k - 1], bytes[3 * k]);
  }
  std::fprintf(file, "\n");
}
