// Plot production of an eigenvalue run: the plot group opens with the mode list and
// holds each mode's copies with their titles numbered, monitors stay out of the file,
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

TEST_F(EigenProduction, TheEigenvaluePlotGroupOpensWithTheModeList) {
  pderec& p = solve_modes(("  MODE_SUMMARY\n    REPORT lambda\n"));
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
  // The group header: grid, count of entries (the mode list's and one per mode of the summary).
  skip_to_group_grid(in);
  EXPECT_EQ(in.getshort(), p.grid);
  int count = 0;
  const std::vector<entry> group = read_group(in, count);
  in.closeget();
  EXPECT_EQ(count, 4);
  ASSERT_EQ(group.size(), 4u);
  std::set<int> places;
  for (const entry& e : group) places.insert(e.number);
  EXPECT_EQ(places.size(), group.size()) << "each mode has its own place in the group";
  EXPECT_EQ(group[0].number, 1);
  EXPECT_EQ(group[0].index, 1);
  EXPECT_EQ(group[0].mode, 0);
  EXPECT_EQ(group[0].frame, 1);
  EXPECT_EQ(group[0].title, "Eigenvalues:");
  for (int m = 1; m <= 3; ++m) {
    SCOPED_TRACE(m);
    const entry& e = group[size_t(m)];
    EXPECT_EQ(e.mode, m);
    EXPECT_EQ(e.number, p.plots[e.index]->stored);
    EXPECT_EQ(e.frame, 1);
    EXPECT_EQ(e.title, std::string(p.plots[e.index]->captions[1].c_str()) + " #" + std::to_string(m));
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
