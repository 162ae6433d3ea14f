// Test fixture of the time integrator: a script read, meshed and analysed in process
// for an owner that keeps the problem log as text, a display that records each plot
// event and a front end that counts the progress dots.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/expr/basisfun.h"
#include "engine/mesh/compmesh.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"
#include "engine/solve/time_display.h"
#include "support/capture_log.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"

// Each plot event with the time, the step and the cycle it came at; the items drawn.
class recording_display : public time_display {
 public:
  struct event {
    double time, dt;
    int cycle;
  };
  recording_display() { previous = set_time_display(this); }
  ~recording_display() override { set_time_display(previous); }
  void plots_stale(pderec* p, bool meshes) override {
    if (!meshes) events.push_back({p->time, p->dt, p->cycle});
  }
  void show_plots(pderec* p, const nvector& items) override {
    for (int i = 1; i <= items.length(); ++i) drawn.push_back({p->time, static_cast<double>(items[i]), p->cycle});
  }
  void show_monitor_items(pderec* p, const nvector& items) override {
    for (int i = 1; i <= items.length(); ++i) monitored.push_back({p->time, static_cast<double>(items[i]), p->cycle});
  }
  void redo_status(pderec* p) override { redone.push_back({p->time, p->dt, p->cycle}); }
  std::vector<event> events;
  // Each redraw of the status display.
  std::vector<event> redone;
  // The time, the item number (as dt) and the cycle of every item drawn.
  std::vector<event> drawn;
  std::vector<event> monitored;
  time_display* previous = nullptr;
};

class dot_frontend : public RecordingFrontend {
 public:
  void progress_dot(int count) override { dots.push_back(count); }
  std::vector<int> dots;
};

class TimeRun : public testing::Test {
 protected:
  void SetUp() override { basisfun::node_coords(); }

  // Reads the script and builds its mesh and equations.
  pderec& prepare(const std::string& text) {
    rec = std::make_unique<pderec>(&owner, bstring("time"), bstring((folder.path() + "/").c_str()), 1, true);
    pderec& p = *rec;
    p.parser = new parse_pde(&p);
    const std::string path = folder.write("time.pde", text);
    CaptureLog log;
    const rt_exception error = raised([&] {
      control::preset(&p);
      control::parse_file(&p, path.c_str());
      control::error_limits(&p);
      EXPECT_EQ(control::do_gridgen(&p), control::state_analyze);
      EXPECT_EQ(control::do_analyze(&p), control::state_solve);
    });
    EXPECT_EQ(error.kind, 0) << error.what();
    return p;
  }
  // The solution stage; its next state, or -kind of the error it raised.
  int solve() {
    CaptureLog log;
    int state = 0;
    const rt_exception error = raised([&] { state = control::do_runjob(rec.get()); });
    if (error.kind != 0) {
      message = error.what();
      return -error.kind;
    }
    return state;
  }
  compmesh& mesh() { return *dynamic_cast<compmesh*>(rec->mesh); }

  test_owner owner;
  dot_frontend front_end;
  recording_display display;
  TempFolder folder;
  std::unique_ptr<pderec> rec;
  std::string message;
};
