// Status panels of a run page and the elapsed-time line.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/record/mesh_status.h"
#include "engine/record/pderec.h"
#include "support/problem_stand_ins.h"

namespace {

// Gives each test a preset record of stage 2 whose owner has a panel that records what is written
// to it. The record is declared last so that it is destroyed first, while the owner and the panel
// it points to still exist.
class StatusPanels : public ::testing::Test {
 protected:
  StatusPanels() {
    owner.panel = &panel;
    owner.threads = 3;
    rec = std::make_unique<pderec>(&owner, bstring("p"), bstring("."), 2, false);
    rec->preset();
    // The panels are read with stand-in meshes only.
    delete rec->mesh;
    // Each test puts in a mesh of its own with known counts. Tests that leave this null show that
    // the status calls accept a record without a mesh.
    rec->mesh = nullptr;
  }
  // The tests leave the pointer on a local mesh that is gone by now. This body runs before the
  // members are destroyed, so the record's destructor finds null instead of a dead stack object.
  ~StatusPanels() override { rec->mesh = nullptr; }

  test_owner owner;
  recording_panel panel;
  std::unique_ptr<pderec> rec;
};

}  // namespace

TEST_F(StatusPanels, ASteadyProblemWithResolveMeasuresShowsTheirError) {
  count_mesh mesh(10, 12);
  rec->mesh = &mesh;
  rec->n_fieldvars = 1;
  rec->resolve_error = 0.25;
  pdedat::ss_status(rec.get());
  EXPECT_EQ(panel.text_of("Resolve Error"), "<none>");
  rec->phase_lists[pderec::kResolveFits].push(1);
  pdedat::ss_status(rec.get());
  const std::vector<std::string> labels = panel.labels();
  ASSERT_GE(labels.size(), 2u);
  // The line is placed just before the last one, which is kept for the name of the equation set.
  EXPECT_EQ(labels[labels.size() - 2], "Resolve Error");
  EXPECT_EQ(panel.text_of("Resolve Error"), "0.25");
}

TEST_F(StatusPanels, ConstructionClearsTheFourStatusPlots) {
  for (const recording_plot& p : panel.status) EXPECT_EQ(p.clears, 1);
}

TEST_F(StatusPanels, SteadyStateLayoutWithAndWithoutStages) {
  count_mesh mesh(1200, 2300);
  rec->mesh = &mesh;
  rec->n_fieldvars = 2;
  rec->n_globalvars = 1;
  pdedat::ss_status(rec.get());
  std::vector<std::string> plain = {"Elapsed Time", "Grid",      "Nodes",     "Cells", "Unknowns",
                                    "Mem(K)",       "RMS Error", "Max Error", ""};
  EXPECT_EQ(panel.labels(), plain);
  // 1200 nodes with two field variables, plus one global variable: 1200 * 2 + 1 = 2401.
  EXPECT_EQ(panel.text_of("Unknowns"), "2401");
  // Nothing has been solved, so this is the 1.0 that preset stores, written without decimals.
  EXPECT_EQ(panel.text_of("RMS Error"), "1");
  EXPECT_EQ(panel.marks, 3);
  EXPECT_EQ(panel.resizes, 1);
  // Panel lines count from 1: Elapsed Time is 1, Grid is 2, Nodes is 3.
  EXPECT_EQ(rec->status_lines[pderec::line_nodes], 3);

  rec->STAGES = 3;
  // The value -1 stands for the final set and gives the last line its label; with the preset value
  // above that label was empty.
  rec->pde_set = -1;
  pdedat::do_status(rec.get(), 1);
  EXPECT_EQ(panel.labels()[1], "Stage");
  // The number comes from the record's own stage, given as 2 at construction, not from the STAGES
  // count of 3.
  EXPECT_EQ(panel.text_of("Stage"), "2");
  EXPECT_EQ(panel.labels().back(), "Final set");
  // Switching to a layout with one more line costs one further resize, not one for each line.
  EXPECT_EQ(panel.resizes, 2);
}

TEST_F(StatusPanels, TimeDependentAndEigenvalueLayouts) {
  count_mesh mesh(10, 12);
  rec->mesh = &mesh;
  // Unlike the steady run, a set number of 2 labels the last line "PDE set".
  rec->pde_set = 2;
  rec->time = 0.125;
  pdedat::do_status(rec.get(), 2);
  std::vector<std::string> transient = {"Elapsed Time", "Cycle",      "Time",       "Dt",         "Nodes",
                                        "Cells",        "Unknowns",   "Mem(K)",     "RMS XError", "Max XError",
                                        "RMS TError",   "Max TError", "PDE set"};
  EXPECT_EQ(panel.labels(), transient);
  EXPECT_EQ(panel.text_of("Time"), "0.125");
  EXPECT_EQ(panel.status[SidePanel::timestep_plot].shown, 1);

  // The same record now changes from the time-dependent to the eigenvalue layout. The last line
  // reads "Mode" although pde_set is still 2, its line number drops from 13 to 9, and the
  // time-step plot is hidden again.
  pdedat::do_status(rec.get(), 3);
  std::vector<std::string> eigen = {"Elapsed Time", "Grid",   "Nodes",     "Cells",     "Unknowns",
                                    "Mem(K)",       "RMS Error", "Max Error", "Mode"};
  EXPECT_EQ(panel.labels(), eigen);
  EXPECT_EQ(rec->status_lines[pderec::line_set], 9);
  EXPECT_EQ(panel.status[SidePanel::timestep_plot].shown, 0);

  // Kinds outside 1 to 3 must not touch the panel, so the count of writes stays where the last
  // layout left it.
  int writes = panel.writes;
  pdedat::do_status(rec.get(), 0);
  pdedat::do_status(rec.get(), 4);
  EXPECT_EQ(panel.writes, writes);
}

TEST_F(StatusPanels, NodesAtTheLimitAreMarked) {
  rec->set_nodelimit(500);
  // The limit itself already counts as reached: 500 nodes are marked and 499 are not. The line
  // keeps its place, third in the layout, and only the label changes.
  for (int nodes : {499, 500}) {
    count_mesh mesh(nodes, 1);
    rec->mesh = &mesh;
    pdedat::ss_status(rec.get());
    EXPECT_EQ(panel.labels()[2], nodes == 500 ? "Nodes>Limit" : "Nodes");
  }
}

TEST_F(StatusPanels, ElapsedTimeIsWrittenAtMostOnceASecond) {
  // 65 seconds read as 1:05; the hour part appears only when there is one.
  owner.now = owner.start + 65;
  pdedat::ss_status(rec.get());
  EXPECT_EQ(panel.text_of("Elapsed Time"), "1:05");
  int line = rec->status_lines[pderec::line_elapsed];
  owner.now = owner.start + 3725;
  // Both calls fall into the same second. check_interrupt finds a new time and writes it, then
  // elapsed_status finds that second already shown, so the count rises by one and not by two.
  int writes = panel.writes;
  pdedat::check_interrupt(rec.get());
  pdedat::elapsed_status(rec.get(), line);
  EXPECT_EQ(panel.writes, writes + 1);
  // 3725 seconds are 3600 + 2 * 60 + 5. The owner keeps the raw seconds as the time last shown,
  // which is what the next call compares with.
  EXPECT_EQ(panel.text_of("Elapsed Time"), "1:02:05");
  EXPECT_EQ(owner.shown.load(), 3725);
}

// The solvers show the time with line 0 while they work: the panel keeps one time line.
TEST_F(StatusPanels, ElapsedTimeFromTheSolversRewritesTheOneTimeLine) {
  count_mesh mesh(10, 12);
  rec->mesh = &mesh;
  pdedat::tr_status(rec.get());
  const std::vector<std::string> labels = panel.labels();
  owner.now = owner.start + 7;
  pdedat::elapsed_status(rec.get(), 0);
  owner.now = owner.start + 8;
  pdedat::elapsed_status(rec.get(), 0);
  EXPECT_EQ(panel.labels(), labels);
  EXPECT_EQ(panel.text_of("Elapsed Time"), "0:08");
  // A new layout starts its own line again.
  pdedat::ss_status(rec.get());
  const std::vector<std::string> steady = panel.labels();
  EXPECT_EQ(steady[0], "Elapsed Time");
  EXPECT_EQ(std::count(steady.begin(), steady.end(), "Elapsed Time"), 1);
}

// A Domain Review stops at its final mesh: the lines tell that mesh, not the empty one.
TEST_F(StatusPanels, TheMeshLinesFollowTheMeshShown) {
  // Both meshes stay alive to the end of the test because the record holds only the address of the
  // one shown.
  count_mesh none(0, 0);
  rec->mesh = &none;
  rec->n_fieldvars = 1;
  pdedat::ss_status(rec.get());
  EXPECT_EQ(panel.text_of("Nodes"), "0");
  count_mesh final_mesh(1200, 2300);
  rec->mesh = &final_mesh;
  const std::vector<std::string> labels = panel.labels();
  // Only the numbers are rewritten, on the lines that ss_status laid out before. With one field
  // variable the unknowns equal the nodes, 1200.
  pdedat::mesh_status(rec.get());
  EXPECT_EQ(panel.labels(), labels);
  EXPECT_EQ(panel.text_of("Nodes"), "1200");
  EXPECT_EQ(panel.text_of("Cells"), "2300");
  EXPECT_EQ(panel.text_of("Unknowns"), "1200");
}

// Every real line reads in one format: seven characters at most, no trailing zeros, the
// exponent form only for a number the fixed form cannot hold.
TEST_F(StatusPanels, RealValuesReadInOneShortFormat) {
  // The first value fills the seven characters exactly, and its digits are cut, not rounded up:
  // 4.511 gives 4.51. The second would be 1.00e-4 and loses its zeros and the point.
  struct Case {
    double value;
    const char* text;
  } cases[] = {{4.511677e-05, "4.51e-5"}, {0.0001001989, "1e-4"}, {0.125, "0.125"},
               {1.0, "1"},               {20.0, "20"},          {-0.5, "-0.5"}};
  for (const Case& c : cases) {
    rec->rms_error = c.value;
    pdedat::ss_status(rec.get());
    EXPECT_EQ(panel.text_of("RMS Error"), c.text) << c.value;
  }
}

TEST(StatusPanelsWithoutPanel, TheConsoleBuildsNothing) {
  test_owner owner;
  pderec rec(&owner, bstring("p"), bstring("."), 1, false);
  // With no panel to write to, both calls return without laying out a page. The line number
  // staying 0 shows that no time line was assigned.
  pdedat::ss_status(&rec);
  pdedat::elapsed_status(&rec, 0);
  EXPECT_EQ(rec.status_lines[pderec::line_elapsed], 0);
}
