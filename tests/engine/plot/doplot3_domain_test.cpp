// The wire view of 3-D domains on small extrusions: each surface's face edges in that
// surface's colour, the vertical edges of each layer with the surface below it, faces the
// build left dead unseen, and the layouts' own edges before the build made its faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drawing/drawlist.h"
#include "drawing/fdrawing.h"
#include "drawing/palette.h"
#include "drawing/plotattr.h"
#include "engine/domain/domainspec.h"
#include "engine/plot/doplot3.h"
#include "engine/solve/control.h"
#include "production_fixture.h"
#include "support/capture_log.h"
#include "support/drawlist_decoder.h"
#include "support/raised.h"

namespace {

const char* const kTwoLayerBox =
    "TITLE 'box'\nCOORDINATES cartesian3\nSELECT ngrid=2\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) = 0\n"
    "EXTRUSION z = 0, 0.5, 1\nBOUNDARIES\n  REGION 1\n"
    "    START(0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n";
const char* const kDisk =
    "TITLE 'disk'\nCOORDINATES cartesian3\nSELECT ngrid=2\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) = 0\n"
    "EXTRUSION z = 0, 2\nBOUNDARIES\n  REGION 1\n    START(1,0) VALUE(u) = 0 ARC(CENTER=0,0) ANGLE=360\nEND\n";

// A straight or curved plane edge is drawn as 21 pieces; a vertical edge as one line.
constexpr int kPieces = 21;

// What one colour drew: the pen index (the low half of its word) and the lines after it.
struct stroke {
  int pen = 0;
  int lines = 0;
  std::vector<std::string> texts;
};

std::vector<stroke> strokes(const drawlist& list) {
  std::vector<stroke> out(1);
  for (const dlcommand& c : decode_display(list)) {
    if (c.op == DLcolorop) out.push_back(stroke{static_cast<int>(c.words.at(0) & 0xFFFF), 0, {}});
    if (c.op == DLline || c.op == DLlinep) ++out.back().lines;
    if (c.op == DLprint) out.back().texts.push_back(c.text());
  }
  return out;
}

class DomainViewTest : public ProductionTest {
 protected:
  // The record with its 3-D domain built and meshed.
  pderec& gridded(const std::string& name, const char* script) {
    pderec& p = read(name, script);
    CaptureLog log;
    const rt_exception error = raised([&] { EXPECT_EQ(control::do_gridgen(&p), control::state_analyze); });
    EXPECT_EQ(error.kind, 0) << error.what();
    attr.setcolormap(plotattr::kSpectrum, 0, 0);
    return p;
  }
  // The view drawn on a fresh drawing, as its strokes after the box's.
  std::vector<stroke> view(pderec& p) {
    fdrawing d;
    d.setattr(&attr);
    d.uselist(1);
    doplot3::domain_view(*p.domain, d, p.views[1]);
    d.swap();
    std::vector<stroke> all = strokes(*d.page->list(1));
    box_texts = all.size() > 1 ? all[1].texts : std::vector<std::string>{};
    return std::vector<stroke>(all.begin() + 2, all.end());
  }

  plotattr attr;
  std::vector<std::string> box_texts;
};

}  // namespace

TEST_F(DomainViewTest, EachSurfaceDrawsItsFacesInItsColourAndEachLayerItsVerticalEdges) {
  pderec& p = gridded("box", kTwoLayerBox);
  ASSERT_NE(p.domainspec, nullptr);
  ASSERT_EQ(p.domainspec->surface_domains.count, 3);
  const std::vector<stroke> s = view(p);
  // The box carries the coordinate names.
  EXPECT_NE(std::find(box_texts.begin(), box_texts.end(), "X"), box_texts.end());
  EXPECT_NE(std::find(box_texts.begin(), box_texts.end(), "Z"), box_texts.end());
  ASSERT_EQ(s.size(), 3u);
  // Four sides per surface; four vertical edges above each surface but the top one.
  const int expected[3] = {4 * kPieces + 4, 4 * kPieces + 4, 4 * kPieces};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(s[k].pen, attr.levelcolor(k + 1, 3)) << "surface " << k + 1;
    EXPECT_EQ(s[k].lines, expected[k]) << "surface " << k + 1;
  }
  EXPECT_NE(s[0].pen, s[1].pen);
  EXPECT_NE(s[1].pen, s[2].pen);
}

TEST_F(DomainViewTest, DeadFacesAreUnseenAndTheLayoutsDrawBeforeTheBuild) {
  pderec& p = gridded("box", kTwoLayerBox);
  domainspec& spec = *p.domainspec;
  domain& d3 = *spec.domain3d;
  // A face the build left dead draws nothing; the layer below still shows its verticals.
  const int top = spec.face_map[3][1];
  ASSERT_GT(top, 0);
  d3.faces(top).live = 0;
  std::vector<stroke> s = view(p);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1].lines, 4 * kPieces + 4);
  EXPECT_EQ(s[2].lines, 0);
  d3.faces(top).live = 1;

  // Before the build made its faces each surface draws its layout's own edges, and no
  // layer has vertical edges yet.
  lvector2 built;
  built.copy(spec.face_map);
  for (int k = 1; k <= spec.face_map.length(); ++k) spec.face_map[k].resize(0, -1);
  s = view(p);
  spec.face_map.copy(built);
  ASSERT_EQ(s.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(s[k].lines, 4 * kPieces) << "surface " << k + 1;
}

TEST_F(DomainViewTest, AnExtrudedDiskJoinsItsTwoCirclesAtTheirJoints) {
  pderec& p = gridded("disk", kDisk);
  domainspec& spec = *p.domainspec;
  ASSERT_EQ(spec.surface_domains.count, 2);
  const std::vector<stroke> s = view(p);
  ASSERT_EQ(s.size(), 2u);
  // Both circles are made of the same edges; the bottom one adds one vertical edge per
  // live joint of the layout.
  int joints = 0;
  const domain& layout = *spec.surface_domains[1];
  for (int j = 1; j <= layout.joints.used; ++j) joints += layout.joints(j).live ? 1 : 0;
  ASSERT_GT(joints, 0);
  EXPECT_GT(s[1].lines, 0);
  EXPECT_EQ(s[1].lines % kPieces, 0);
  EXPECT_EQ(s[0].lines, s[1].lines + joints);
  EXPECT_NE(s[0].pen, s[1].pen);
}
