// Test fixture of plot production: a script read, meshed, analysed and solved in a
// private folder on the test's own thread, which stands in for the GUI thread so that
// drawings swap and write in place, with a front end that records messages.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/threadrec.h"
#include "engine/expr/basisfun.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"

// Reads a plot group's header up to its grid number: node and cell counts, RMS error,
// time, cycle, shown counter and stage.
inline void skip_to_group_grid(bfilio& in) {
  in.getint();
  in.getint();
  in.getdouble();
  in.getdouble();
  in.getint();
  in.getint();
  in.getshort();
}

class ProductionTest : public testing::Test {
 protected:
  void SetUp() override {
    basisfun::node_coords();
    gui_slot_ = gui_thread_slot;
    gui_thread_slot = current_thread_slot();
  }
  void TearDown() override {
    rec.reset();
    gui_thread_slot = gui_slot_;
  }

  // A record of the script `name`.pde in the folder, read but not yet meshed.
  pderec& read(const std::string& name, const std::string& text) {
    rec = std::make_unique<pderec>(nullptr, bstring(name.c_str()), bstring((folder.path() + "/").c_str()), 1, true);
    pderec& p = *rec;
    p.parser = new parse_pde(&p);
    const std::string path = folder.write(name + ".pde", text);
    const rt_exception error = raised([&] {
      control::build_header(&p);
      control::preset(&p);
      control::parse_file(&p, path.c_str());
      control::error_limits(&p);
      control::aliases(&p);
    });
    EXPECT_EQ(error.kind, 0) << error.what();
    return p;
  }

  // The record of the script solved to the end of its solution stage.
  pderec& solve(const std::string& name, const std::string& text) {
    pderec& p = read(name, text);
    CaptureLog log;
    const rt_exception error = raised([&] {
      EXPECT_EQ(control::do_gridgen(&p), control::state_analyze);
      EXPECT_EQ(control::do_analyze(&p), control::state_solve);
      EXPECT_EQ(control::do_runjob(&p), control::state_final_plots);
    });
    EXPECT_EQ(error.kind, 0) << error.what();
    return p;
  }

  RecordingFrontend front;
  TempFolder folder;
  std::unique_ptr<pderec> rec;

 private:
  int gui_slot_ = 0;
};
