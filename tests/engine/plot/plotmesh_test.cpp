// Operations of the plotting mesh: contour lines (boundary, interface and closed ones),
// interface doubling, trimming to a window, the plot integral, the matrix grid and the
// drawing of labels and boundaries on a recording canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baselib/runtime/threadrec.h"
#include "drawing/drawing.h"
#include "drawing/drawlist.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "support/drawlist_decoder.h"
#include "support/mesh_builders.h"

namespace {

// A canvas over the unit square that keeps what is drawn on it, with text units of one tenth.
struct RecordingCanvas : drawing {
  RecordingCanvas() {
    setlimits(0, 0, 2, 2, false);
    textunitx = textunity = 0.1;
  }
  std::vector<dlcommand> cmds() const { return decode_load(*list()); }
  int count(int op) const {
    int n = 0;
    for (auto& c : cmds()) n += c.op == op;
    return n;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> t;
    for (auto& c : cmds())
      if (c.op == DLprint) t.push_back(c.text());
    return t;
  }
};

// The contour lines of one level as their print file shows them.
struct Lines {
  std::vector<std::vector<dpoint>> lines;
  std::vector<std::string> headers;
};

Lines contour(plotmesh& m, const dvector& v, double level, const char* label = "a") {
  RecordingCanvas d;
  dpointvector labels;
  FILE* f = std::tmpfile();
  m.start_contour(d, v, level, labels, label, f);
  std::rewind(f);
  Lines out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, f)) {
    std::string s(buf);
    s.erase(0, s.find_first_not_of(' '));
    if (s.rfind("CONTOUR", 0) == 0) {
      out.headers.push_back(s);
      out.lines.emplace_back();
      continue;
    }
    unsigned i;
    double x, y;
    if (!out.lines.empty() && std::sscanf(buf, "%u (%lf, %lf)", &i, &x, &y) == 3)
      out.lines.back().push_back(dpoint{x, y});
  }
  std::fclose(f);
  return out;
}

// Node values of f at each node's place, given the material of its first cell.
std::unique_ptr<dvector> field(const plotmesh& m, const std::function<double(const dpoint3&, int)>& f) {
  auto out = std::make_unique<dvector>();
  dvector& v = *out;
  v.resize(m.NODES);
  for (int n = 1; n <= m.NODES; ++n) {
    const int cell = m.NODECELLS[n].length() ? m.NODECELLS[n][1] : 0;
    v[n] = f(m.POS[n], cell ? m.CELLMAT[cell] : 0);
  }
  return out;
}

class PlotMesh : public testing::Test {
 protected:
  void SetUp() override { meshes::startup_tables(); }
};

TEST_F(PlotMesh, ContoursFromTheBoundaryAndClosedOnes) {
  plotmesh m(tri3, nullptr);
  meshes::tri_grid(m, 10, 10);
  struct row {
    const char* name;
    std::function<double(const dpoint3&, int)> f;
    double level;
  };
  const row rows[] = {
      {"straight", [](const dpoint3& p, int) { return p.x; }, 0.45},
      // The level equals the values of a row of nodes: they count above it.
      {"on nodes", [](const dpoint3& p, int) { return p.x; }, 0.5},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    Lines l = contour(m, *field(m, r.f), r.level);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.headers[0], "CONTOUR a " + std::string(r.level == 0.5 ? "0.5" : "0.45") + "\n");
    // One line from boundary to boundary, its points on x = level.
    const auto& pts = l.lines[0];
    ASSERT_GE(pts.size(), 11u);
    for (const dpoint& p : pts) EXPECT_NEAR(p.x, r.level, 1e-12);
    EXPECT_NEAR(std::fabs(pts.front().y - pts.back().y), 1, 1e-12);
  }
  // A circle closes on its start.
  Lines c = contour(m, *field(m, [](const dpoint3& p, int) { return std::hypot(p.x - 0.5, p.y - 0.5); }), 0.3);
  ASSERT_EQ(c.lines.size(), 1u);
  const auto& pts = c.lines[0];
  EXPECT_EQ(pts.front().x, pts.back().x);
  EXPECT_EQ(pts.front().y, pts.back().y);
  for (const dpoint& p : pts) EXPECT_NEAR(std::hypot(p.x - 0.5, p.y - 0.5), 0.3, 0.01);
  // Without a label text the header takes a blank.
  Lines blank = contour(m, *field(m, [](const dpoint3& p, int) { return p.y; }), 0.25, nullptr);
  ASSERT_EQ(blank.headers.size(), 1u);
  EXPECT_EQ(blank.headers[0], "CONTOUR   0.25\n");
}

// A field constant up to round-off (1.5 as interpolation leaves it, a unit in the last
// place above or below here and there) has no contour lines at any level near it.
TEST_F(PlotMesh, AFieldConstantUpToRoundOffHasNoContours) {
  plotmesh m(tri3, nullptr);
  meshes::tri_grid(m, 10, 10);
  auto v = field(m, [](const dpoint3& p, int) {
    const long k = (7 * std::lround(10 * p.x) + 3 * std::lround(10 * p.y)) % 3;
    return k == 0 ? 1.5 : std::nextafter(1.5, k == 1 ? 2.0 : 1.0);
  });
  for (double level : {1.49995, 1.5, 1.50005}) EXPECT_TRUE(contour(m, *v, level).lines.empty()) << level;
  // A level the field really crosses keeps its line.
  (*v)[1] = 1.6;
  EXPECT_EQ(contour(m, *v, 1.55).lines.size(), 1u);
}

// Two materials side by side on [0,2] x [0,1], the right one material 2.
void two_materials(plotmesh& m) {
  meshes::tri_grid(m, 4, 2, 2, 1);
  for (int c = 1; c <= m.NCELLS; ++c) {
    double x = 0;
    for (int j = 1; j <= 3; ++j) x += m.POS[m.NODIX(c, j)].x / 3;
    m.CELLMAT[c] = x > 1 ? 2 : 1;
  }
}

TEST_F(PlotMesh, InterfaceNodesAreDoubledAndLinksNegatedBothWays) {
  plotmesh m(tri3, nullptr);
  two_materials(m);
  const int before = m.NODES;
  m.replicate2();
  // The three nodes on x = 1 get one replica each.
  ASSERT_EQ(m.NODES, before + 3);
  int negative = 0;
  for (int c = 1; c <= m.NCELLS; ++c) {
    for (int k = 1; k <= 3; ++k) {
      const int n = m.NABOR(c, k);
      if (n > 0) {
        EXPECT_EQ(m.CELLMAT[n], m.CELLMAT[c]);
      } else if (n < 0) {
        ++negative;
        EXPECT_NE(m.CELLMAT[-n], m.CELLMAT[c]);
        EXPECT_GT(m.nabor_index(-n, -c), 0);
      }
    }
    // Every cell's nodes lie in its own material only.
    for (int j = 1; j <= 3; ++j) {
      const lvector& cells = m.NODECELLS[m.NODIX(c, j)];
      for (int i = 1; i <= cells.length(); ++i) EXPECT_EQ(m.CELLMAT[cells[i]], m.CELLMAT[c]);
    }
  }
  EXPECT_EQ(negative, 4);
  for (int j = before + 1; j <= m.NODES; ++j) {
    EXPECT_DOUBLE_EQ(m.POS[j].x, 1);
    EXPECT_DOUBLE_EQ(m.MODELPOS[j].x, 1);
  }
  // A line goes on across the interface only where the neighbour straddles the level.
  Lines across = contour(m, *field(m, [](const dpoint3& p, int) { return p.y; }), 0.45);
  ASSERT_EQ(across.lines.size(), 1u);
  EXPECT_NEAR(std::fabs(across.lines[0].front().x - across.lines[0].back().x), 2, 1e-12);
  Lines stops = contour(m, *field(m, [](const dpoint3& p, int mat) { return p.y + (mat == 2 ? 10 : 0); }), 0.45);
  ASSERT_EQ(stops.lines.size(), 1u);
  for (const dpoint& p : stops.lines[0]) EXPECT_LE(p.x, 1 + 1e-12);
}

TEST_F(PlotMesh, TrimmingToAWindow) {
  const dbox w{{0, 0, 1, 1}};
  struct row {
    const char* name;
    dpoint3 a, b, c;
    bool kept;
    dpoint3 ea, eb, ec;  // the vertices after the trim
  };
  const row rows[] = {
      {"one vertex just outside", {0.2, 0.2, 0}, {0.8, 0.2, 0}, {0.5, 1.05, 0}, true, {0.2, 0.2, 0}, {0.8, 0.2, 0},
       {0.5, 1, 0}},
      {"mostly outside", {0.9, 0.4, 0}, {0.9, 0.6, 0}, {3, 0.5, 0}, false, {1, 0.4 + 0.1 / 21, 0},
       {1, 0.6 - 0.1 / 21, 0}, {3, 0.5, 0}},
      {"spanning a corner", {0.5, 1.2, 0}, {1.2, 0.5, 0}, {3, 3, 0}, true, {0.7, 1, 0}, {1, 0.7, 0}, {1, 1, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    plotmesh m(tri3, nullptr);
    const int a = m.new_node(r.a, 0), b = m.new_node(r.b, 0), c = m.new_node(r.c, 0);
    m.new_tri(a, b, c, 1);
    m.trimbox(w);
    EXPECT_EQ(m.cell_in_use(1), r.kept);
    const dpoint3 expect[3] = {r.ea, r.eb, r.ec};
    for (int n = 1; n <= 3; ++n) {
      EXPECT_NEAR(m.POS[n].x, expect[n - 1].x, 1e-12);
      EXPECT_NEAR(m.POS[n].y, expect[n - 1].y, 1e-12);
      // Places in the problem move with the nodes (along their sides, or at a corner).
      EXPECT_NEAR(m.MODELPOS[n].x, expect[n - 1].x, 1e-12);
      EXPECT_NEAR(m.MODELPOS[n].y, expect[n - 1].y, 1e-12);
    }
  }
}

TEST_F(PlotMesh, IntegralIsMeasuredAtTheProblemPlaces) {
  plotmesh m(tri3, nullptr);
  meshes::tri_grid(m, 4, 4);
  dvector one;
  one.resize(m.NODES);
  one.fill(1.0);
  EXPECT_NEAR(m.plot_integrate(one), 1, 1e-12);
  // Drawn positions stretched; the places in the problem stay on [0,2] x [0,3].
  for (int n = 1; n <= m.NODES; ++n) {
    m.MODELPOS[n] = dpoint3{2 * m.POS[n].x, 3 * m.POS[n].y, 0};
    m.POS[n].x *= 7;
  }
  EXPECT_NEAR(m.plot_integrate(one), 6, 1e-12);
  std::unique_ptr<dvector> y = field(m, [](const dpoint3& p, int) { return p.y; });
  EXPECT_NEAR(m.plot_integrate(*y), 3, 1e-12);  // y over [0,1], area 6
}

TEST_F(PlotMesh, MatrixGridsRowByRow) {
  plotbase b;
  ASSERT_EQ(b.build_matrixgrid(3, 4), 1);
  const plotmesh& m = *b.pmesh;
  ASSERT_EQ(m.NODES, 12);
  EXPECT_EQ(m.NCELLS, 2 * 2 * 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 4; ++j) {
      EXPECT_EQ(m.POS[(i - 1) * 4 + j].x, i);
      EXPECT_EQ(m.POS[(i - 1) * 4 + j].y, j);
    }
  for (int c = 1; c <= m.NCELLS; ++c) {
    const dpoint3 &p = m.POS[m.NODIX(c, 1)], &q = m.POS[m.NODIX(c, 2)], &r = m.POS[m.NODIX(c, 3)];
    EXPECT_GT((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y), 0) << "cell " << c;
  }
  EXPECT_STREQ(b.axlabel.c_str(), "Index 1");
  EXPECT_STREQ(b.aylabel.c_str(), "Index 2");
  EXPECT_EQ(b.zoombox.xmax, 3);
  EXPECT_EQ(b.zoombox.ymax, 4);
  plotbase one;
  one.build_matrixgrid(1, 5);
  EXPECT_EQ(one.pmesh->NODES, 5);
  EXPECT_EQ(one.pmesh->NCELLS, 0);
}

TEST_F(PlotMesh, LabelsAndBoundariesOnTheCanvas) {
  plotbase b;
  b.pmesh = new plotmesh(tri3, nullptr);
  meshes::tri_grid(*b.pmesh, 20, 20, 2, 2);
  std::unique_ptr<dvector> vp = field(*b.pmesh, [](const dpoint3& p, int) { return p.x; });
  dvector levels;
  levels.resize(2);
  levels[1] = 0.5;
  levels[2] = 1.5;
  struct row {
    int tag;
    std::vector<std::string> texts;
  };
  for (const row& r : {row{3, {"3a", "3b"}}, row{0, {"a", "b"}}, row{-1, {}}}) {
    RecordingCanvas d;
    dpointvector labels;
    b.show_contours(d, *vp, levels, labels, r.tag, nullptr);
    EXPECT_EQ(d.texts(), r.texts) << "tag " << r.tag;
  }
  // A tri6 cell's boundary sides are two segments each.
  plotbase q;
  q.pmesh = new plotmesh(tri3, nullptr);
  const int n1 = q.pmesh->new_node(dpoint3{0, 0, 0}, 0), n2 = q.pmesh->new_node(dpoint3{1, 0, 0}, 0),
            n3 = q.pmesh->new_node(dpoint3{0, 1, 0}, 0);
  meshes::ccw_tri(*q.pmesh, n1, n2, n3, 1);
  meshes::finish_tris(*q.pmesh, [](const dpoint3&, const dpoint3&) { return 1; });
  meshes::raise(*q.pmesh, tri6);
  RecordingCanvas d;
  q.show_boundary(d);
  EXPECT_EQ(d.count(DLline), 6);
}

// Colour fill: every plot cell is painted in the bands between the levels from its own
// node values, then the boundary drawn. On u = x over [0, 2] x [0, 2] the band between
// 0.5 and 1.5 covers half the square; with the part below the lowest level, three quarters.
TEST_F(PlotMesh, PaintedBandsCoverTheirShareOfTheMesh) {
  plotbase b;
  b.pmesh = new plotmesh(tri3, nullptr);
  meshes::tri_grid(*b.pmesh, 20, 20, 2, 2);
  std::unique_ptr<dvector> vp = field(*b.pmesh, [](const dpoint3& p, int) { return p.x; });
  auto painted = [&](std::initializer_list<double> list, bool fill) {
    dvector levels;
    for (double v : list) levels.push(v);
    RecordingCanvas d;
    b.paint_contours(d, *vp, levels, fill);
    // 20 boundary sides a side.
    EXPECT_EQ(d.count(DLline), 80);
    double area = 0;
    for (const dlcommand& c : d.cmds()) {
      if (c.op != DLpolyfill) continue;
      // Shoelace over the polygon, closed whether or not it repeats its first point.
      const int k = c.count() / 2;
      double twice = 0;
      for (int i = 0; i < k; ++i) {
        const int j = (i + 1) % k;
        twice += double(c.f(2 * i)) * c.f(2 * j + 1) - double(c.f(2 * j)) * c.f(2 * i + 1);
      }
      area += std::fabs(0.5 * twice);
    }
    return area;
  };
  const double whole = painted({-1, 10}, true);
  ASSERT_GT(whole, 0);
  EXPECT_NEAR(painted({0.5, 1.5}, true) / whole, 0.5, 1e-5);
  EXPECT_NEAR(painted({0.5, 1.5}, false) / whole, 0.75, 1e-5);
}

TEST_F(PlotMesh, NewNodesKeepTheirPlaceAndCellsTheirSource) {
  plotmesh m(tri3, nullptr);
  meshes::tri_grid(m, 2, 2);
  for (int c = 1; c <= m.NCELLS; ++c) m.SOURCECELL[c] = 100 + c;
  const int cells = m.NCELLS;
  for (int c = 1; c <= cells; ++c) m.split_cell(c);
  ASSERT_GT(m.NCELLS, cells);
  for (int c = 1; c <= m.NCELLS; ++c) EXPECT_GT(m.SOURCECELL[c], 100);
  for (int n = 1; n <= m.NODES; ++n) {
    EXPECT_EQ(m.MODELPOS[n].x, m.POS[n].x);
    EXPECT_EQ(m.MODELPOS[n].y, m.POS[n].y);
  }
  // Sub-cells of a linearised tri6 cell come from their parent's computational cell.
  plotmesh q(tri3, nullptr);
  meshes::tri_grid(q, 1, 1);
  meshes::raise(q, tri6);
  q.SOURCECELL[1] = 7;
  q.SOURCECELL[2] = 9;
  q.linearize();
  ASSERT_EQ(q.NCELLS, 8);
  int sevens = 0;
  for (int c = 1; c <= q.NCELLS; ++c) sevens += q.SOURCECELL[c] == 7;
  EXPECT_EQ(sevens, 4);
}

}  // namespace
