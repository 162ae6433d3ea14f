// The 3-D front on curved and layered shapes: a 32-gon disk extruded, a box of two
// layers sharing their middle face, and a disk under a spherical cap, each grown with
// the link check on and checked for closed, positive, conforming tetrahedra.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/record/program_switches.h"
#include "tests/support/capture_log.h"
#include "tests/support/front3_shapes.h"
#include "tests/support/recording_frontend.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Grows with the link check on; the log it leaves.
class LinkChecked {
 public:
  LinkChecked() { program_switches.LINKCHECK = 1; }
  ~LinkChecked() { program_switches.LINKCHECK = 0; }
  std::string text() const { return log_.text(); }

 private:
  CaptureLog log_;
};

// The tetrahedra of one region fill it: positive, adding up to its volume, and every
// bounding triangle of its listed faces is a face of exactly one of them, carrying the
// face's number, while every other face is shared with a tetrahedron of the region.
void expect_region_filled(front3::shape& s, int region, const std::vector<int>& face_list, double volume) {
  front3::quiet_mesh& t = *s.target;
  double sum = 0;
  for (int c = 1; c <= t.NCELLS; ++c) {
    if (!t.cell_in_use(c) || t.CELLREG[c] != region) continue;
    const double v = t.cell_volume(c);
    EXPECT_GT(v, 0) << "cell " << c;
    sum += v;
  }
  EXPECT_NEAR(sum, volume, 1e-12 * volume);
  std::map<std::array<int, 3>, int> bounding;
  for (int k : face_list) {
    front3::quiet_mesh& m = *s.faces[k - 1];
    for (int c = 1; c <= m.NCELLS; ++c) {
      std::array<int, 3> key;
      for (int j = 0; j < 3; ++j) {
        key[j] = s.target_at(m.POS[m.NODIX(c, j + 1)]);
        // Boundary nodes keep their places, one target node each.
        ASSERT_GT(key[j], 0) << "face " << k << " cell " << c;
      }
      std::sort(key.begin(), key.end());
      bounding[key] = k;
    }
  }
  int open_faces = 0;
  for (int c = 1; c <= t.NCELLS; ++c) {
    if (!t.cell_in_use(c) || t.CELLREG[c] != region) continue;
    for (int f = 1; f <= 4; ++f) {
      const uint8_t* fn = tet_face_nodes[1][f];
      std::array<int, 3> key = {t.NODIX(c, fn[1]), t.NODIX(c, fn[2]), t.NODIX(c, fn[3])};
      std::sort(key.begin(), key.end());
      auto it = bounding.find(key);
      const int n = t.NABOR(c, f);
      if (n == 0 || t.CELLREG[n] != region) {
        ++open_faces;
        ASSERT_NE(it, bounding.end()) << "cell " << c << " face " << f << " is open inside";
        EXPECT_EQ(t.BDID(c, f), it->second) << "cell " << c << " face " << f;
      } else {
        EXPECT_EQ(it, bounding.end()) << "cell " << c << " face " << f << " lies on a bounding face twice";
      }
    }
  }
  EXPECT_EQ(open_faces, static_cast<int>(bounding.size()));
}

void expect_checked(front3::shape& s) {
  front3::quiet_mesh& t = *s.target;
  t.resolve_nabors3(0);
  t.check_mesh(tet4, check_shared_sides | check_areas | check_sides);
  EXPECT_TRUE(t.pauses.empty()) << t.pauses[0];
}

void report(const char* name, front3::shape& s) {
  const front3::quality q = front3::measure(*s.target);
  std::printf("%s: %d tetrahedra, worst dihedral %.2f deg, radius ratio quartiles %.3f %.3f %.3f %.3f %.3f\n", name,
              s.target->NCELLS, q.worst_dihedral, q.ratio[0], q.ratio[1], q.ratio[2], q.ratio[3], q.ratio[4]);
  EXPECT_GT(q.worst_dihedral, 0);
}

// A cylinder of radius 1 over a 32-gon: its bottom disk at z = 0, its wall up to the
// rim at `rim`, and a top over the disk's triangulation at the height top(r).
template <class Top>
void add_cylinder(front3::shape& s, double rim, int wall_rows, Top top) {
  const int n = 32;
  const dpoint3 inside{0, 0, 0.5 * rim};
  // Rim corners on the seam (angle 0) are joints; the rims and the seam are edges.
  auto on = [](double a, double b) { return std::fabs(a - b) < 1e-9; };
  auto kind_of = [&](const dpoint3& p, dpoint3& a, dpoint3& b) -> int {
    const double r = std::hypot(p.x, p.y);
    if (!on(r, 1)) return face_node;
    const bool seam = on(p.y, 0) && p.x > 0;
    if (on(p.z, 0) || on(p.z, rim)) {
      if (seam) return joint_node;
      a = b = dpoint3{1, 0, p.z};
      return edge_node;
    }
    if (!seam) return face_node;
    a = dpoint3{1, 0, 0};
    b = dpoint3{1, 0, rim};
    return edge_node;
  };
  std::vector<dpoint3> points;
  std::vector<std::array<int, 3>> triangles;
  front3::disk(5, n, points, triangles);
  s.add_mesh(points, triangles, inside, kind_of);
  for (dpoint3& p : points) p.z = top(std::hypot(p.x, p.y));
  // Rim points take the rim height exactly.
  for (dpoint3& p : points)
    if (on(std::hypot(p.x, p.y), 1)) p.z = rim;
  s.add_mesh(points, triangles, inside, kind_of);
  std::vector<dpoint3> wall;
  std::vector<std::array<int, 3>> quads;
  for (int i = 0; i <= wall_rows; ++i)
    for (int j = 0; j < n; ++j) {
      const double t = 2 * kPi * j / n;
      wall.push_back(dpoint3{std::cos(t), std::sin(t), i == wall_rows ? rim : rim * i / wall_rows});
    }
  auto at = [&](int i, int j) { return i * n + j % n; };
  for (int i = 0; i < wall_rows; ++i)
    for (int j = 0; j < n; ++j) {
      quads.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
      quads.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  s.add_mesh(wall, quads, inside, kind_of);
}

}  // namespace

TEST(Front3Shapes, AnExtruded32GonDiskIsFilled) {
  RecordingFrontend front_end;
  front3::shape s(0.25);
  add_cylinder(s, 2, 10, [](double) { return 2.0; });
  // The prism over the 32-gon.
  const double volume = 2 * 16 * std::sin(2 * kPi / 32);
  ASSERT_NEAR(front3::enclosed_volume(s), volume, 1e-12);
  LinkChecked check;
  EXPECT_TRUE(s.grow());
  EXPECT_EQ(check.text().find("ILLEGAL LINK!"), std::string::npos) << check.text().substr(0, 3000);
  expect_checked(s);
  expect_region_filled(s, 1, {1, 2, 3}, volume);
  report("32-gon disk", s);
}

TEST(Front3Shapes, ADiskUnderASphericalCapIsFilled) {
  RecordingFrontend front_end;
  front3::shape s(0.2);
  const double rim = std::sqrt(3.0);
  add_cylinder(s, rim, 9, [](double r) { return std::sqrt(4 - r * r); });
  const double volume = front3::enclosed_volume(s);
  // The polyhedron's chords cut the cap by less than the 32-gon cuts the disk.
  const double exact = 2 * kPi * (8 - 3 * std::sqrt(3.0)) / 3;
  EXPECT_NEAR(volume, exact, 0.01 * exact);
  LinkChecked check;
  EXPECT_TRUE(s.grow());
  EXPECT_EQ(check.text().find("ILLEGAL LINK!"), std::string::npos);
  expect_checked(s);
  expect_region_filled(s, 1, {1, 2, 3}, volume);
  report("disk under cap", s);
}

// Two layers of the box [0, 1] x [0, 1] x [0, 2]: the face z = 1 bounds the lower front
// and, entered the other way round, the upper one; its nodes are one target node each.
TEST(Front3Shapes, ATwoLayerBoxSharesItsMiddleFace) {
  RecordingFrontend front_end;
  front3::shape s(0.25);
  s.add_box({0, 0, 0}, {1, 1, 1}, 4);  // faces 1-6, face 2 the middle one
  s.add_box({0, 0, 1}, {1, 1, 2}, 4);  // faces 7-12, face 7 not entered
  LinkChecked check;
  EXPECT_TRUE(s.grow_layer({{1, false}, {2, false}, {3, false}, {4, false}, {5, false}, {6, false}}, 1, 1));
  const int lower_nodes = s.target->NODES;
  EXPECT_TRUE(s.grow_layer({{2, true}, {8, false}, {9, false}, {10, false}, {11, false}, {12, false}}, 2, 2));
  EXPECT_EQ(check.text().find("ILLEGAL LINK!"), std::string::npos);
  EXPECT_GT(s.target->NODES, lower_nodes);
  expect_checked(s);
  expect_region_filled(s, 1, {1, 2, 3, 4, 5, 6}, 1.0);
  expect_region_filled(s, 2, {2, 8, 9, 10, 11, 12}, 1.0);
  // The middle face's tetrahedra meet across it.
  const front3::quiet_mesh& t = *s.target;
  int across = 0;
  for (int c = 1; c <= t.NCELLS; ++c)
    for (int f = 1; f <= 4; ++f) {
      const int n = t.NABOR(c, f);
      if (t.cell_in_use(c) && n > 0 && t.CELLREG[n] != t.CELLREG[c]) ++across;
    }
  EXPECT_EQ(across, 2 * 32);
  report("two-layer box", s);
}
