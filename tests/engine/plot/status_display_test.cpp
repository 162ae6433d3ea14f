// The status displays of pane 0 on solved problems: a mesh or the domain drawn with its
// caption and remembered, drawn again by the solvers' redraw, the pane's rotatable mark,
// the console that has no status pane, and the redraw of a rotated plot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drawing/drawlist.h"
#include "drawing/fdrawing.h"
#include "engine/domain/domainspec.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/doplot.h"
#include "engine/plot/status_display.h"
#include "engine/record/plotkind.h"
#include "engine/record/plotrec.h"
#include "engine/record/runpage.h"
#include "engine/solve/plot_display.h"
#include "engine/solve/time_display.h"
#include "production_fixture.h"
#include "support/drawlist_decoder.h"

namespace {

const char* const kPlate =
    "TITLE 'plate'\nSELECT\n  errlim = 1e-2\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) + 1 = 0\n"
    "BOUNDARIES\n  REGION 'plate'\n    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
    "PLOTS\n  CONTOUR(u)\nEND\n";
const char* const kBox =
    "TITLE 'box'\nCOORDINATES cartesian3\nSELECT ngrid=2\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) = 0\n"
    "EXTRUSION z = 0, 1\nBOUNDARIES\n  REGION 1\n"
    "    START(0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n  GRID(x, y, z)\nEND\n";

// The panel of the page: records the rotatable marks it is given.
class RecordingPanel : public PDEPanel {
 public:
  void set_problem(pderec*) override {}
  void setrotate(int pane, int flag) override { marks.emplace_back(pane, flag); }
  std::vector<std::pair<int, int>> marks;
};

std::vector<std::string> texts(const drawlist& list) {
  std::vector<std::string> out;
  for (const dlcommand& c : decode_display(list))
    if (c.op == DLprint) out.push_back(c.text());
  return out;
}

bool has(const std::vector<std::string>& t, const std::string& s) {
  for (const std::string& x : t)
    if (x == s) return true;
  return false;
}

class StatusTest : public ProductionTest {
 protected:
  // The solved record with a status pane on the recording panel.
  pderec& with_pane(const std::string& name, const char* script) {
    pderec& p = solve(name, script);
    p.status_drawing = &pane;
    p.plotpanel = &panel;
    return p;
  }
  void TearDown() override {
    if (rec) {
      rec->status_drawing = nullptr;
      rec->plotpanel = nullptr;
    }
    ProductionTest::TearDown();
  }
  // What the pane shows after the last swap.
  size_t shown() const { return pane.page ? decode_display(*pane.page->list(1)).size() : 0; }
  std::vector<std::string> shown_texts() const {
    return pane.page ? texts(*pane.page->list(1)) : std::vector<std::string>{};
  }
  // Empties the shown list, so that a redraw proves itself.
  void blank() {
    pane.uselist(1);
    pane.swap();
    ASSERT_EQ(shown(), 0u);
  }

  // Domain Review of the script read, answered Edit at its first pause; the messages the
  // review asked with, that first one at least.
  std::vector<RecordingFrontend::Message> review_to_first_pause(const std::string& name, const char* script) {
    pderec& p = read(name, script);
    p.status_drawing = &pane;
    p.plotpanel = &panel;
    p.domain_only = 1;
    p.batch = false;
    front.pause_answer = 0;  // Edit: the run ends at its first review pause
    CaptureLog log;
    raised([&] { control::do_gridgen(&p); });
    return front.messages_copy();
  }

  fdrawing pane;
  RecordingPanel panel;
};

}  // namespace

TEST_F(StatusTest, AMeshDisplayIsRememberedAndDrawnAgainWithItsCaption) {
  pderec& p = with_pane("plate", kPlate);
  const compmesh* m = dynamic_cast<compmesh*>(p.mesh);
  ASSERT_NE(m, nullptr);
  doplot::status_mesh(m, 0, "Final Mesh", 0, 0, 0, 0);
  EXPECT_GT(shown(), 0u);
  EXPECT_TRUE(has(shown_texts(), "Final Mesh"));
  ASSERT_EQ(panel.marks.size(), 1u);
  EXPECT_EQ(panel.marks[0], std::make_pair(0, 0));  // a 2-D mesh is not rotatable

  // The solvers' redraw, through the display that plot production installs.
  blank();
  doplot::production_display().redo_status(&p);
  EXPECT_GT(shown(), 0u);
  EXPECT_TRUE(has(shown_texts(), "Final Mesh"));
  EXPECT_EQ(panel.marks.size(), 1u);  // the redraw leaves the mark alone

  // A mesh the run no longer holds is not drawn again.
  meshview* held = p.mesh;
  p.mesh = nullptr;
  blank();
  doplot::redo_status(&p);
  EXPECT_EQ(shown(), 0u);
  p.mesh = held;

  // Without a caption the caption area stays empty, also when drawn again.
  doplot::status_mesh(m, 2, nullptr, 0, 0, 0, 0);
  EXPECT_FALSE(has(shown_texts(), "Final Mesh"));
  blank();
  doplot::redo_status(&p);
  EXPECT_GT(shown(), 0u);
  EXPECT_FALSE(has(shown_texts(), "Final Mesh"));
}

TEST_F(StatusTest, TheDomainIsDrawnAgainWithItsMarkedPoint) {
  pderec& p = with_pane("plate", kPlate);
  ASSERT_NE(p.domain, nullptr);
  const dpoint3 at{0.5, 0.5, 0};
  doplot::status_domain(p.domain, "Domain Review", 0, 0, &at);
  EXPECT_TRUE(has(shown_texts(), "X"));
  EXPECT_TRUE(has(shown_texts(), "Domain Review"));
  const doplot::status_memory& s = doplot::status_state(&p);
  EXPECT_TRUE(s.of_domain);
  EXPECT_EQ(s.mesh, nullptr);
  EXPECT_TRUE(s.has_point);

  blank();
  doplot::redo_status(&p);
  EXPECT_TRUE(has(shown_texts(), "X"));
  EXPECT_TRUE(has(shown_texts(), "Domain Review"));
  // Still the same display remembered, point and caption included.
  EXPECT_TRUE(doplot::status_state(&p).of_domain);
  EXPECT_EQ(doplot::status_state(&p).caption, bstring("Domain Review"));

  // A mesh display replaces it.
  doplot::status_mesh(dynamic_cast<compmesh*>(p.mesh), 0, "Mesh", 0, 0, 0, 0);
  EXPECT_FALSE(doplot::status_state(&p).of_domain);
  EXPECT_TRUE(has(shown_texts(), "Mesh"));
  EXPECT_FALSE(has(shown_texts(), "Domain Review"));
}

TEST_F(StatusTest, NothingIsShownOrRememberedWhereThereIsNoDisplay) {
  pderec& p = with_pane("plate", kPlate);
  const compmesh* m = dynamic_cast<compmesh*>(p.mesh);
  // A new record has nothing remembered: the redraw draws nothing.
  doplot::redo_status(&p);
  EXPECT_EQ(shown(), 0u);
  // The console has no status pane: nothing drawn, nothing remembered.
  p.status_drawing = nullptr;
  doplot::status_mesh(m, 0, "Final Mesh", 0, 0, 0, 0);
  doplot::status_domain(p.domain, "Domain", 0, 0, nullptr);
  doplot::redo_status(&p);
  EXPECT_EQ(doplot::status_state(&p).mesh, nullptr);
  EXPECT_FALSE(doplot::status_state(&p).of_domain);
  EXPECT_TRUE(panel.marks.empty());
}

TEST_F(StatusTest, AThreeDimensionalMeshMakesThePaneRotatableAndRedrawsWithTheNewView) {
  pderec& p = with_pane("box", kBox);
  const compmesh* m = dynamic_cast<compmesh*>(p.mesh);
  ASSERT_NE(m, nullptr);
  doplot::status_mesh(m, 0, "Final 3D Mesh", 0, 0, 0, 0);
  ASSERT_EQ(panel.marks.size(), 1u);
  EXPECT_EQ(panel.marks[0], std::make_pair(0, 1));
  const std::vector<dlcommand> before = decode_display(*pane.page->list(1));
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(doplot::status_state(&p).dimension, 3);

  // The pane's rotation: a new view, the same mesh drawn differently.
  p.views[1].set_viewpoint(-3, 2, 60);
  blank();
  doplot::redo_status(&p);
  const std::vector<dlcommand> after = decode_display(*pane.page->list(1));
  EXPECT_FALSE(after.empty());
  bool differs = before.size() != after.size();
  for (size_t k = 0; !differs && k < before.size(); ++k) differs = before[k].words != after[k].words;
  EXPECT_TRUE(differs);
  EXPECT_TRUE(has(shown_texts(), "Final 3D Mesh"));
  EXPECT_EQ(panel.marks.size(), 1u);
  // A 3-D domain, vertical edges included, keeps the pane rotatable and its "X" mark.
  const dpoint3 at{0.5, 0.5, 0.5};
  doplot::status_domain(p.domain, "Domain", 0, 0, &at);
  ASSERT_EQ(panel.marks.size(), 2u);
  EXPECT_EQ(panel.marks[1], std::make_pair(0, 1));
  EXPECT_TRUE(has(shown_texts(), "X"));
  EXPECT_TRUE(has(shown_texts(), "Domain"));
}

TEST_F(StatusTest, ARotatedPlotIsRedrawnAndOtherKindsAreRefused) {
  pderec& p = with_pane("box", kBox);
  ASSERT_GE(p.plots.used, 1);
  plotrec& r = *p.plots[1];
  ASSERT_EQ(r.kind, gridplot3);
  doplot::do_plot(r, false, false);
  const int captions = r.captions.length();
  r.view.set_viewpoint(-3, 2, 60);
  doplot::redo_plot(r, nullptr);
  EXPECT_FALSE(decode_display(*r.draw.page->list(1)).empty());
  // The view line is shown in the legend but not kept among the captions.
  bool view_line = false;
  for (const std::string& t : texts(*r.draw.page->list(2))) view_line |= t.rfind("viewpoint(", 0) == 0;
  EXPECT_TRUE(view_line);
  EXPECT_EQ(r.captions.length(), captions);
  EXPECT_TRUE(front.messages.empty());

  r.kind = contourplot;
  doplot::redo_plot(r, nullptr);
  r.kind = gridplot3;
  ASSERT_EQ(front.messages.size(), 1u);
  EXPECT_EQ(front.messages[0].text, "illegal rotation request");
  EXPECT_EQ(front.messages[0].title, "box");
}

TEST_F(StatusTest, TheThreeDimensionalMesherShowsItsFinalMesh) {
  pderec& p = read("box", kBox);
  p.status_drawing = &pane;
  p.plotpanel = &panel;
  CaptureLog log;
  const rt_exception error = raised([&] { EXPECT_EQ(control::do_gridgen(&p), control::state_analyze); });
  ASSERT_EQ(error.kind, 0) << error.what();
  const doplot::status_memory& s = doplot::status_state(&p);
  EXPECT_EQ(s.mesh, dynamic_cast<compmesh*>(p.mesh));
  EXPECT_EQ(s.dimension, 3);
  EXPECT_EQ(s.caption, bstring("Final 3D Mesh"));
  EXPECT_TRUE(has(shown_texts(), "Final 3D Mesh"));
  // The bounding shell of the one region was shown before the final mesh.
  ASSERT_EQ(panel.marks.size(), 2u);
  EXPECT_EQ(panel.marks.back(), std::make_pair(0, 1));
}

TEST_F(StatusTest, TheDomainReviewPicturesDrawOnThePane) {
  pderec& p = with_pane("box", kBox);
  ASSERT_NE(p.domainspec, nullptr);
  // A surface fault shows the 3-D domain with the point marked, and is remembered.
  const dpoint3 at{1, 1, 0};
  p.domainspec->show_sheets(at);
  EXPECT_TRUE(has(shown_texts(), "X"));
  EXPECT_TRUE(has(shown_texts(), "Domain"));
  EXPECT_TRUE(doplot::status_state(&p).of_domain);
  // A layer's plane domain: its frame and boundary, no pause asked for.
  blank();
  p.domainspec->show_dbdomain(*p.domainspec, "Layer", 1, bstring(), false);
  EXPECT_GT(shown(), 0u);
  EXPECT_TRUE(front.messages.empty());
}

TEST_F(StatusTest, ThePlaneDomainReviewShowsTheRegionItPausesOn) {
  const std::vector<RecordingFrontend::Message> seen = review_to_first_pause("plate", kPlate);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].text, "Region 1\nplate");
  EXPECT_TRUE(has(shown_texts(), "Region 1 plate"));
}

// A region without a boundary (a converted drawing's empty layer) is reviewed in a
// frame of the domain: no axis runs to the limits of its empty box.
TEST_F(StatusTest, TheReviewOfARegionWithoutABoundaryFramesTheDomain) {
  const std::vector<RecordingFrontend::Message> seen = review_to_first_pause(
      "plate", "TITLE 'plate'\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) + 1 = 0\nBOUNDARIES\n"
      "  REGION 1 'Defpoints'\n  REGION 2 'plate'\n    START(0, 0)\n    VALUE(u) = 0\n"
      "    LINE TO (2, 0) TO (2, 1) TO (1, 1) TO (1, 2) TO (0, 2) TO CLOSE\nEND\n");
  ASSERT_FALSE(seen.empty());
  ASSERT_EQ(seen[0].text, "Region 1\nDefpoints");
  int labels = 0;
  for (const std::string& t : shown_texts()) {
    const bool exponent = t.size() > 1 && t[0] == 'e' && (t[1] == '-' || (t[1] >= '0' && t[1] <= '9'));
    EXPECT_FALSE(exponent) << "an axis of the empty box: " << t;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str()) continue;
    ++labels;
    EXPECT_LE(std::fabs(v), 3) << t;
  }
  EXPECT_GT(labels, 2);
}
