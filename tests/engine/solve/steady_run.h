// Test fixture of steady runs: a script read, gridded, analysed and solved through the
// run stages, on the caller alone or on a worker pool, its problem record kept.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/expr/basisfun.h"
#include "engine/mesh/compmesh.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"
#include "pool_owner.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"

inline compmesh& mesh_of(pderec& p) { return *dynamic_cast<compmesh*>(p.mesh); }

class SteadyRun : public testing::Test {
 protected:
  // The reference coordinates the program fills at start-up.
  void SetUp() override { basisfun::node_coords(); }

  // Reads the script and runs it to the end of the solution stage; `gridded` sees the
  // first grid before the solution starts. The owner, when given, lends its pool.
  template <class Gridded>
  std::unique_ptr<pderec> solve(const std::string& text, pdeowner* owner, Gridded gridded) {
    auto rec = std::make_unique<pderec>(owner, bstring("steady"), bstring((folder.path() + "/").c_str()), 1, true);
    pderec& p = *rec;
    p.parser = new parse_pde(&p);
    const std::string path = folder.write("steady.pde", text);
    CaptureLog log;
    const rt_exception error = raised([&] {
      control::preset(&p);
      control::parse_file(&p, path.c_str());
      control::error_limits(&p);
      EXPECT_EQ(control::do_gridgen(&p), control::state_analyze);
      gridded(mesh_of(p));
      EXPECT_EQ(control::do_analyze(&p), control::state_solve);
      EXPECT_EQ(control::do_runjob(&p), control::state_final_plots);
    });
    if (must_succeed) {
      EXPECT_EQ(error.kind, 0) << error.what();
    }
    failure = error;
    return rec;
  }
  std::unique_ptr<pderec> solve(const std::string& text, pdeowner* owner = nullptr) {
    return solve(text, owner, [](compmesh&) {});
  }

  RecordingFrontend front_end;
  TempFolder folder;
  // A run that is meant to fail clears this and reads `failure`.
  bool must_succeed = true;
  rt_exception failure;
};
