// Plot production of an eigenvalue run: a plot group per mode opens with the mode list and
// holds the mode's copies with their titles numbered, monitors stay out of the file,
// and the copies of one export write one file per mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "baselib/runtime/bfilio.h"
#include "drawing/drawlist.h"
#include "engine/plot/doplot.h"
#include "engine/record/plotrec.h"
#include "engine/solve/control.h"
#include "production_fixture.h"
#include "support/problem_stand_ins.h"

namespace {

// The drum of the examples with three modes.
std::string drum_script(const std::string& plots) {
  return "TITLE 'drum'\nSELECT\n  modes = 3\n  errlim = 1e-3\nVARIABLES\n  u\nEQUATIONS\n  u: del2(u) + lambda*u = 0\n"
         "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
         "PLOTS\n" +
         plots + "END\n";
}

// An eigenvalue run solved as the run stages do, with an owner for its pool.
class EigenProduction : public ProductionTest {
 protected:
  pderec& solve_modes(const std::string& plots) {
    rec = std::make_unique<pderec>(&owner, bstring("drum"), bstring((folder.path() + "/").c_str()), 1, true);
    pderec& p = *rec;
    p.parser = new parse_pde(&p);
    const std::string path = folder.write("drum.pde", drum_script(plots));
    CaptureLog quiet;
    const rt_exception error = raised([&] {
      control::build_header(&p);
      control::preset(&p);
      control::parse_file(&p, path.c_str());
      control::error_limits(&p);
      EXPECT_EQ(control::do_gridgen(&p), control::state_analyze);
      EXPECT_EQ(control::do_analyze(&p), control::state_solve);
      EXPECT_EQ(control::do_runjob(&p), control::state_final_plots);
    });
    EXPECT_EQ(error.kind, 0) << error.what();
    return p;
  }
  test_owner owner;
};

struct entry {
  int number, index, mode, frame;
  std::string title;
};

// Reads the group whose count is next in the stream: its entries up to the closing
// word; display lists are skipped by their view ids.
std::vector<entry> read_group(bfilio& in, int& count) {
  count = in.getshort();
  EXPECT_EQ(in.getshort(), 0);
  std::vector<entry> out;
  for (;;) {
    entry e{};
    e.number = in.getshort();
    if (e.number == 0) break;
    e.index = in.getshort();
    e.mode = in.getshort();
    e.frame = in.getshort();
    bstring title;
    in.getstring(title);
    e.title = title.c_str();
    EXPECT_EQ(in.getshort(), 0);
    for (int list = 0; list < 3; ++list) {
      drawlist back;
      drawlist::read(&back, in, 4 * e.number + list);
    }
    out.push_back(e);
    if (out.size() > 20) break;
  }
  return out;
}

// One group per mode, each filling the panes once: the mode list, the mode's copy of each
// item on the item's place, then the items of no mode (a HISTORY), stored in every group.
TEST_F(EigenProduction, EachModeIsAGroupOpenedByTheModeList) {
  pderec& p = solve_modes(("  MODE_SUMMARY\n    REPORT lambda\n  HISTORY(integral(u*u))\n"));
  control::initialize_plots(&p);
  const std::string path = folder.file("drum.pg6");
  bfilio out;
  ASSERT_TRUE(out.openput(4096, path.c_str()));
  p.pg_stream = &out;
  doplot::show_eig_plots(&p);
  // Monitors of an eigenvalue run never reach the plot file.
  doplot::show_eig_monitors(&p);
  out.closeput();
  p.pg_stream = nullptr;

  bfilio in;
  ASSERT_TRUE(in.openget(4096, path.c_str()));
  std::vector<std::vector<entry>> groups;
  for (int g = 1; g <= 3; ++g) {
    SCOPED_TRACE(g);
    skip_to_group_grid(in);
    EXPECT_EQ(in.getshort(), p.grid);
    int count = 0;
    groups.push_back(read_group(in, count));
    EXPECT_EQ(count, 3);
    ASSERT_EQ(groups.back().size(), 3u);
  }
  // Nothing follows the third group.
  in.getint();
  EXPECT_TRUE(in.at_end());
  in.closeget();
  EXPECT_EQ(p.stored_plots, 3);
  for (int m = 1; m <= 3; ++m) {
    SCOPED_TRACE(m);
    const std::vector<entry>& group = groups[size_t(m - 1)];
    EXPECT_EQ(group[0].number, 1);
    EXPECT_EQ(group[0].index, 1);
    EXPECT_EQ(group[0].mode, 0);
    EXPECT_EQ(group[0].title, "Eigenvalues:");
    const entry& e = group[1];
    EXPECT_EQ(e.mode, m);
    EXPECT_EQ(e.number, 2);
    EXPECT_EQ(e.number, p.plots[e.index]->stored);
    EXPECT_EQ(e.frame, 1);
    EXPECT_EQ(e.title, std::string(p.plots[e.index]->captions[1].c_str()) + " #" + std::to_string(m));
    // The history is drawn once and stored again with every mode.
    const entry& h = group[2];
    EXPECT_EQ(h.mode, 0);
    EXPECT_EQ(h.number, 3);
    EXPECT_EQ(h.frame, 1);
    EXPECT_EQ(h.index, groups[0][2].index);
  }
}

TEST_F(EigenProduction, AnEigenvalueExportWritesOneFilePerModeAndCountsThemTogether) {
  pderec& p = solve_modes(("  TABLE(u) POINTS = 3\n"));
  control::initialize_plots(&p);
  doplot::do_exports(&p, p.plot_lists[pderec::kExportItems]);
  // Every copy is the script's first export: its number, then the mode.
  for (int m = 1; m <= 3; ++m)
    EXPECT_TRUE(std::filesystem::exists(folder.file("drum_" + std::to_string(m) + ".tbl01"))) << m;
  EXPECT_FALSE(std::filesystem::exists(folder.file("drum_2.tbl02")));
  // The mode-1 record keeps the count of all its copies.
  for (int k = 1; k <= p.plots.used; ++k) {
    if (p.plots[k]->kind == tblexport && !p.plots[k]->parent) {
      EXPECT_EQ(p.plots[k]->frame, 3);
    }
  }
}

}  // namespace
