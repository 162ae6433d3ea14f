// Linearisation of high-order meshes into straight cells, and graded node spacing on a line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/record/program_switches.h"
#include "support/capture_log.h"
#include "support/mesh_builders.h"
#include "support/raised.h"
#include "support/recording_mesh.h"

using testing::HasSubstr;

namespace {

struct linear_case {
  int basis;
  int per_cell;  // straight cells per old cell
  bool parents_go;
};

const linear_case kCases[] = {{lin3, 2, false}, {lin4, 3, false}, {tri6, 4, false},
                              {tri9, 9, true},  {tet10, 8, true}, {tet20, 23, true}};

void build(recording_mesh& m, int basis) {
  switch (basisinfo.dim[basis]) {
    case 1:
      meshes::line(m, 6, 3.0, basis);
      break;
    case 2:
      meshes::tri_grid(m, 3, 3);
      meshes::raise(m, basis);
      break;
    default:
      meshes::tet_grid(m, 2, 2, 1);
      meshes::raise(m, basis);
  }
  for (int c = 1; c <= m.NCELLS; ++c) {
    m.CELLREG[c] = 1 + c % 2;
    m.CELLMAT[c] = 10 + c;
  }
}

double straight_measure(coremesh& m, int c) { return m.cell_measure(c, m.straight_basis); }

class Linearize : public ::testing::TestWithParam<linear_case> {
 protected:
  void SetUp() override { meshes::startup_tables(); }
};

}  // namespace

TEST_P(Linearize, EveryCellBecomesStraightCellsOfItsOwnNodes) {
  const linear_case& lc = GetParam();
  recording_mesh m(basisinfo.linear_basis[lc.basis]);
  build(m, lc.basis);
  ASSERT_EQ(m.basis, lc.basis);
  const int cells = m.NCELLS, nodes = m.NODES;
  std::vector<double> measure(cells + 1);
  std::vector<int> region(cells + 1), material(cells + 1);
  double total = 0;
  for (int c = 1; c <= cells; ++c) {
    total += measure[c] = straight_measure(m, c);
    region[c] = m.CELLREG[c];
    material[c] = m.CELLMAT[c];
  }
  m.linearize();
  EXPECT_EQ(m.basis, basisinfo.linear_basis[lc.basis]);
  EXPECT_EQ(m.NCELLS, cells * lc.per_cell);
  EXPECT_EQ(m.NODES, nodes + (lc.basis == tri9 ? cells : 0));
  ASSERT_EQ(static_cast<int>(m.subcells.size()), lc.per_cell - (lc.parents_go ? 0 : 1));
  // The cells that came from each old cell, numbered as they are now.
  const std::vector<int>* last_map = lc.parents_go ? &m.cell_maps.back() : nullptr;
  double sum_all = 0;
  for (int c = 1; c <= cells; ++c) {
    std::vector<int> parts;
    if (!lc.parents_go) parts.push_back(c);
    for (const auto& list : m.subcells) parts.push_back(last_map ? (*last_map)[list[c - 1] - 1] : list[c - 1]);
    double sum = 0;
    for (int p : parts) {
      ASSERT_GT(p, 0);
      EXPECT_EQ(m.CELLREG[p], region[c]);
      EXPECT_EQ(m.CELLMAT[p], material[c]);
      EXPECT_EQ(m.XBASIS[p], m.straight_basis);
      double v = straight_measure(m, p);
      if (m.dim == 1) {
        EXPECT_GT(m.POS[m.NODIX(p, 2)].x, m.POS[m.NODIX(p, 1)].x);
      } else if (m.dim == 3) {
        EXPECT_GT(v, 0) << "sub-cell " << p;
      } else {
        const dpoint3 &a = m.POS[m.NODIX(p, 1)], &b = m.POS[m.NODIX(p, 2)], &d = m.POS[m.NODIX(p, 3)];
        EXPECT_GT((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x), 0) << "sub-cell " << p;
      }
      sum += v;
    }
    EXPECT_NEAR(sum, measure[c], 1e-12) << "old cell " << c;
    sum_all += sum;
  }
  EXPECT_NEAR(sum_all, total, 1e-12);
  m.check_mesh(m.basis, check_shared_sides | check_areas | check_sides);
  EXPECT_TRUE(m.pauses.empty()) << m.pauses[0];
  // Boundary sides keep their ids. Inside, only tet20 cells leave faces unlinked: their
  // pattern cuts the face opposite its fourth vertex its own way, so two neighbours
  // rotated differently cut a shared face differently.
  int open = 0, inside = 0;
  for (int c = 1; c <= m.NCELLS; ++c)
    for (int k = 1; k <= m.dim + 1; ++k) {
      if (m.NABOR(c, k) != 0) continue;
      std::vector<dpoint3> pts;
      for (int v = 1; v <= m.dim + 1; ++v)
        if (v != k) pts.push_back(m.POS[m.NODIX(c, v)]);
      int id = m.dim == 1 ? (pts[0].x == 0 ? 1 : (pts[0].x == 3.0 ? 2 : 0))
                          : meshes::box_face(pts, 1, 1, m.dim == 3 ? 1 : 0);
      if (id == 0) {
        ++inside;
        continue;
      }
      ++open;
      EXPECT_EQ(m.BDID(c, k), id) << "cell " << c << " side " << k;
    }
  const int order = basisinfo.order[lc.basis];
  const int expected_open[4] = {0, 2, 4 * 3 * order, 2 * (4 + 2 + 2) * 2 * order * order};
  EXPECT_EQ(open, expected_open[m.dim]);
  if (lc.basis != tet20) {
    EXPECT_EQ(inside, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Bases, Linearize, ::testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<linear_case>& info) {
                           return std::string(basisinfo.name[info.param.basis]);
                         });

TEST(LinearizeCases, CentresCutsPeriodicLinksAndTheTimingLine) {
  meshes::startup_tables();
  // One tri9 cell gains one node, at the centroid of its straight cell.
  recording_mesh t(tri3);
  int a = t.new_node(0.0, 0.0, 0), b = t.new_node(3.0, 0.0, 0), c = t.new_node(0.0, 3.0, 0);
  t.new_tri(a, b, c, 4);
  meshes::raise(t, tri9);
  t.linearize();
  EXPECT_EQ(t.NCELLS, 9);
  EXPECT_EQ(t.NODES, 10);
  EXPECT_NEAR(distance(t.POS[10], dpoint3{1, 1, 0}), 0, 1e-15);
  EXPECT_EQ(t.KINDEX[10], 4);
  EXPECT_EQ(t.NODECELLS[10].length(), 6);

  // A regular tet10 is cut along 7-10 (ties go to the later diagonal).
  recording_mesh r(tet4);
  const double s = std::sqrt(2.0);
  int p1 = r.new_node(1.0, 0.0, -1 / s, 0), p2 = r.new_node(-1.0, 0.0, -1 / s, 0);
  int p3 = r.new_node(0.0, 1.0, 1 / s, 0), p4 = r.new_node(0.0, -1.0, 1 / s, 0);
  if (r.tet_volume(p1, p2, p3, p4) < 0) std::swap(p3, p4);
  r.new_tet(p1, p2, p3, p4, 1);
  meshes::raise(r, tet10);
  int n7 = r.NODIX(1, 7), n10 = r.NODIX(1, 10), n5 = r.NODIX(1, 5), n8 = r.NODIX(1, 8);
  r.linearize();
  int along = 0, across = 0;
  for (int c = 1; c <= r.NCELLS; ++c) {
    along += r.nodix_index(c, n7) && r.nodix_index(c, n10);
    across += r.nodix_index(c, n5) && r.nodix_index(c, n8);
  }
  EXPECT_EQ(along, 4);
  EXPECT_EQ(across, 0);

  // lin3: the chain runs through every half in node order; a periodic link at the far end
  // moves to the second half, negated.
  recording_mesh l(lin2);
  meshes::line(l, 4, 4.0, lin3);
  l.NABOR(4, 1) = -1;
  l.NABOR(1, 2) = -4;
  l.linearize();
  ASSERT_EQ(l.NCELLS, 8);
  int cell = 1;
  for (int i = 1; i < 8; ++i) {
    int next = l.NABOR(cell, 1);
    ASSERT_GT(next, 0);
    EXPECT_EQ(l.NODIX(next, 1), l.NODIX(cell, 2));
    EXPECT_EQ(l.NABOR(next, 2), cell);
    cell = next;
  }
  EXPECT_EQ(l.NABOR(cell, 1), -1);
  EXPECT_EQ(l.NABOR(1, 2), -cell);

  // The timing line only with the GRID switch.
  for (uint8_t on : {0, 1}) {
    recording_mesh g(tri3);
    meshes::tri_grid(g, 2, 2);
    meshes::raise(g, tri6);
    CaptureLog log;
    program_switches.GRID[0] = on;
    g.linearize();
    program_switches.GRID[0] = 0;
    EXPECT_EQ(log.text().find("LINEARIZE TIME: COMPRESS ") != std::string::npos, on == 1);
  }
  recording_mesh bad(tri3);
  bad.set_basis(tri10);
  EXPECT_THAT(raised_text([&] { bad.linearize(); }), HasSubstr("BAD ORDER"));
}

namespace {

std::vector<double> run(double h0, double hmax, double h1, double L, double g, int m, std::vector<double>* sizes = nullptr) {
  dvector X, H;
  const double given[3] = {h0, hmax, h1};
  coremesh::spreadout(X, H, given, L, g, m);
  if (sizes) sizes->assign(H.buf + 1, H.buf + 1 + H.length());
  return std::vector<double>(X.buf + 1, X.buf + 1 + X.length());
}

}  // namespace

TEST(Spreadout, TheGradedSpacingCases) {
  std::vector<double> H;
  // Uniform sizes, or end sizes 0 (taken as the largest): eleven nodes s apart.
  for (double end : {0.25, 0.0}) {
    std::vector<double> X = run(end, 0.25, end, 2.5, 1.2, 1, &H);
    ASSERT_EQ(X.size(), 11u);
    for (size_t i = 0; i < X.size(); ++i) {
      EXPECT_NEAR(X[i], 0.25 * i, 1e-12);
      EXPECT_NEAR(H[i], 0.25, 1e-12);
    }
  }
  // A run shorter than the smallest size: two nodes, sizes clipped to the run.
  std::vector<double> X = run(1, 1, 1, 0.4, 1.2, 1, &H);
  EXPECT_EQ(X, (std::vector<double>{0, 0.4}));
  EXPECT_EQ(H, (std::vector<double>{0.4, 0.4}));
  // More cells than the law asks for: equal steps of the integral, still graded.
  X = run(0.05, 1, 0.05, 3, 1.2, 40);
  ASSERT_EQ(X.size(), 41u);
  EXPECT_NEAR(X.back(), 3, 1e-12);
  EXPECT_LT(X[1] - X[0], X[21] - X[20]);
  EXPECT_NEAR(X[1] - X[0], X[40] - X[39], 1e-12);
  // From a small start size the spacing grows with the grading until the largest size.
  X = run(0.01, 0.5, 0.5, 4, 1.0, 1, &H);
  for (size_t i = 1; i + 1 < X.size(); ++i) {
    double expected = std::min(0.01 + 1.0 * X[i], 0.5);
    EXPECT_NEAR((X[i + 1] - X[i - 1]) / 2, expected, 0.3 * expected) << "node " << i;
  }
  EXPECT_NEAR(X.back(), 4, 1e-12);
  // No length: one node at 0 of size 0.
  X = run(1, 1, 1, 0, 1.2, 1, &H);
  EXPECT_EQ(X, std::vector<double>{0});
  EXPECT_EQ(H, std::vector<double>{0});
}

TEST(Spreadout, ALargestSizeThatIsNoLengthIsAnErrorNamingTheSizes) {
  CaptureLog log;
  for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL})
    EXPECT_THAT(raised_text([&] { run(0.1, bad, 0.1, 2, 1.2, 1); }), HasSubstr("SPREADOUT SIZES (0.1, "));
  EXPECT_THAT(raised_text([&] { run(0.1, 1, 0.1, HUGE_VAL, 1.2, 1); }), HasSubstr("LENGTH inf"));
  EXPECT_THAT(raised_text([&] { run(1e-300, 1, 1, 1, 1.2, 1); }), HasSubstr("SPREADOUT SIZES (1e-300, 1, 1)"));
}
