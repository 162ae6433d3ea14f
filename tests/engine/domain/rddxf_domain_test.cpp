// Drawings end to end: the scripts of the tutorial drawings are read and their 2-D domains
// built, and every drawn curve lies on the domain's edges.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "baselib/numerics/segment2.h"
#include "engine/domain/domain.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/solve/parse_stage.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "tests/engine/domain/dxf_conversion.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Points along a drawn segment: lines, arcs with their sweep or the short way, and
// ellipse pieces counter-clockwise from their start to their end.
std::vector<dpoint3> samples(const linerec& s, int n) {
  std::vector<dpoint3> out;
  if (s.type == 0) {
    for (int k = 0; k <= n; ++k) out.push_back(s.start + (double(k) / n) * (s.end - s.start));
    return out;
  }
  const double c = std::cos(s.angle * kPi / 180), sn = std::sin(s.angle * kPi / 180);
  const double a = s.radius, b = s.type == 1 ? s.radius : s.radius * s.ratio;
  // The parametric angle of a point in the curve's own frame.
  auto param = [&](const dpoint3& p) {
    double dx = p.x - s.centre.x, dy = p.y - s.centre.y;
    if (s.type == 1) return std::atan2(dy, dx);
    return std::atan2((dy * c - dx * sn) / b, (dx * c + dy * sn) / a);
  };
  double t0 = param(s.start), t1 = param(s.end), sweep;
  if (s.type == 1 && s.angle != 0) {
    sweep = s.angle * kPi / 180;
  } else {
    sweep = t1 - t0;
    if (s.type == 1) sweep = std::remainder(sweep, 2 * kPi);
    else if (sweep <= 0) sweep += 2 * kPi;
  }
  for (int k = 0; k <= n; ++k) {
    double t = t0 + sweep * k / n;
    if (s.type == 1) {
      out.push_back({s.centre.x + a * std::cos(t), s.centre.y + a * std::sin(t), 0});
    } else {
      double u = a * std::cos(t), v = b * std::sin(t);
      out.push_back({s.centre.x + c * u - sn * v, s.centre.y + sn * u + c * v, 0});
    }
  }
  return out;
}

// A converted script read and its 2-D domain built, beside the log and folder the run needs.
struct BuiltDomain {
  explicit BuiltDomain(const std::string& script) : path(folder.write("plate.pde", script)) {}
  CaptureLog log;
  TempFolder folder;
  std::string path;
  pderec rec{nullptr, bstring("plate"), bstring((folder.path() + "/").c_str()), 1, false};
  rt_exception error = raised([this] {
    rec.parser = new parse_pde(&rec);
    control::parse_file(&rec, path.c_str());
    rec.domain->phoney_sheets();
    rec.domain->build_2d_domain();
  });
};

class DrawingDomains : public testing::TestWithParam<std::string> {};

TEST_P(DrawingDomains, ScriptsAreReadAndEveryDrawnCurveLiesOnTheDomainsEdges) {
  const std::string bytes = drawing(GetParam());
  Conversion c = convert(bytes);
  ASSERT_TRUE(c.written);
  // The drawing's region text redefines k, which a script must declare first.
  std::string script = c.script;
  if (GetParam() == "conditions.dxf") script.insert(script.find("EQUATIONS"), "DEFINITIONS\n  k = 1\n");
  // The plots have no actions yet, so what they read would be left unowned.
  size_t plots = script.find("PLOTS\n");
  if (plots != std::string::npos) script.erase(plots, script.rfind("END") - plots);
  const BuiltDomain built(script);
  ASSERT_EQ(built.error.kind, 0) << (built.error.text() ? built.error.text() : "") << "\n" << script;
  const domain& d = *built.rec.domain;

  dxf drawn;
  ASSERT_TRUE(read_drawing(drawn, bytes));
  const double tolerance = 1e-6 * drawn.size;
  int checked = 0;
  for (int k = 1; k <= drawn.segment_count; ++k) {
    for (const dpoint3& p : samples(drawn.segment(k), 64)) {
      double nearest = 1e300;
      for (int i = 1; i <= d.edges.used; ++i) {
        if (!d.edges(i).live()) continue;
        dpoint3 q = p;
        nearest = std::fmin(nearest, edges::edge_distance(d.edges(i), d.joints, p, q, 0));
      }
      EXPECT_LE(nearest, tolerance) << "segment " << k << " at (" << p.x << "," << p.y << ")";
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

// A hole whose layer the LAYER table lists before the plate's is still a hole of the
// built domain: its centre lies in the region of its own name, not under the plate.
TEST(DrawingDomainRegions, HoleListedBeforeThePlateStaysOnTop) {
  Conversion c = convert(drawing("plate_hole_first.dxf"));
  ASSERT_TRUE(c.written);
  std::string script = c.script;
  script.erase(script.find("PLOTS\n"), script.rfind("END") - script.find("PLOTS\n"));
  const BuiltDomain built(script);
  ASSERT_EQ(built.error.kind, 0) << (built.error.text() ? built.error.text() : "") << "\n" << script;
  const domain& d = *built.rec.domain;
  auto name_at = [&](double x, double y) {
    int r = d.find_region_1(x, y);
    return r > 0 ? std::string(d.regions(r).name.c_str()) : std::string("none");
  };
  EXPECT_EQ(name_at(5, 3), "HOLE");
  EXPECT_EQ(name_at(2, 3), "PLATE");
}

// The tutorial drawings whose scripts the conversion tests check.
INSTANTIATE_TEST_SUITE_P(Drawings, DrawingDomains,
                         testing::Values("plate.dxf", "mixed_directions.dxf", "ellipse_arc.dxf",
                                         "polyline_major.dxf", "conditions.dxf"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param.substr(0, info.param.size() - 4);
                           for (char& ch : n)
                             if (ch == '.' || ch == '-') ch = '_';
                           return n;
                         });

}  // namespace
