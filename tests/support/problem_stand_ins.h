// Test stand-ins around a problem record: the owning solver thread, a status panel
// that records its lines, and a mesh of a few counts.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "baselib/numerics/ranfgen.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/program.h"
#include "engine/record/meshview.h"
#include "engine/record/pdeowner.h"
#include "engine/record/runpage.h"

// The owner with a settable clock and a problem log kept as text.
class test_owner : public pdeowner {
 public:
  // Points at the public field word, so a test that stores into word changes what the holder of
  // this pointer reads.
  std::atomic<int>* control_word() override { return &word; }
  int64_t start_second() const override { return start; }
  int64_t clock_seconds() const override { return now; }
  std::atomic<int64_t>& last_shown() override { return shown; }
  int workers() const override { return threads; }
  // Builds one entry as " +", the elapsed time, "| " and then the texts. With start 1000 and now
  // 1065, 65 seconds go to format_hms. A null text adds nothing, and no line end is appended here.
  void log_elapsed_time(const char* text, const char* text2) override {
    bstring t;
    format_hms(t, static_cast<long>(now - start));
    log += std::string(" +") + t.c_str() + "| ";
    if (text) log += text;
    if (text2) log += text2;
  }
  void log_text(const char* text) override {
    if (text) log += text;
  }
  bfilio* plot_stream() override { return stream; }
  ranfgen& random() override { return generator; }
  SidePanel* side_panel() override { return panel; }

  std::atomic<int> word{0};
  int64_t start = 1000;
  // Equal to start, so the elapsed time is zero until a test moves it; nothing in this class
  // advances it.
  int64_t now = 1000;
  std::atomic<int64_t> shown{0};
  int threads = 1;
  std::string log;
  bfilio* stream = nullptr;
  ranfgen generator;
  SidePanel* panel = nullptr;
};

// Keeps what a plot is told in lists and counters that a test reads afterwards; nothing is drawn.
class recording_plot : public StatusPlot {
 public:
  struct restart_call {
    int traces;
    double ymin, target;
  };
  // Only counts. The points stay, so last_x() still finds those pushed before a clear or restart.
  void clear() override { ++clears; }
  struct point {
    int trace;
    double x, y;
  };
  // Goes through clear(), so clears counts restarts as well as direct calls.
  void restart(int traces, double ymin, double target) override {
    restarts.push_back({traces, ymin, target});
    clear();
  }
  void push_xy(int trace, double x, double y) override { points.push_back({trace, x, y}); }
  // Searches from the newest point back and passes over other traces: after (trace 0, x 1.5) and
  // (trace 1, x 2) it gives 1.5. Without a point on trace 0 it gives 0.
  double last_x() const override {
    for (auto p = points.rbegin(); p != points.rend(); ++p)
      if (p->trace == 0) return p->x;
    return 0;
  }
  void rename(const char* title) override { titles.emplace_back(title); }
  void sync() override { ++syncs; }
  int clears = 0;
  int syncs = 0;
  std::vector<restart_call> restarts;
  std::vector<point> points;
  std::vector<std::string> titles;
};

// Lines as (label, text); counts every write.
class recording_panel : public SidePanel {
 public:
  recording_panel() {
    // The base's plot pointers lead into this object's own status array, so they are good only
    // while the panel lives.
    for (int i = 0; i < kStatusPlots; ++i) plots[i] = &status[i];
  }
  int report(int line, const char* label, const char* text) override {
    ++writes;
    if (line > static_cast<int>(lines.size())) return 0;
    if (line == 0) {
      lines.emplace_back(label ? label : "", text ? text : "");
      return static_cast<int>(lines.size());
    }
    if (label) lines[line - 1].first = label;
    if (text) lines[line - 1].second = text;
    return line;
  }
  void clear_from(int line) override { lines.resize(line > 0 ? line - 1 : 0); }
  int line_count() const override { return static_cast<int>(lines.size()); }
  void post_resize() override { ++resizes; }
  void show_threads(int count) override { marks = count; }

  // The text of the line with this label, "<none>" without one.
  std::string text_of(const std::string& label) const {
    // With duplicate labels the earliest line wins.
    for (const auto& l : lines)
      if (l.first == label) return l.second;
    return "<none>";
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.first);
    return out;
  }

  std::vector<std::pair<std::string, std::string>> lines;
  recording_plot status[kStatusPlots];
  int writes = 0;
  int resizes = 0;
  int marks = 0;
};

// A mesh of given counts that holds no cell a point could be found in.
class count_mesh : public meshview {
 public:
  count_mesh(int nodes, int cells) : nodes_(nodes), cells_(cells) {}
  int basis_id() const override { return 2; }
  int node_count() const override { return nodes_; }
  int cell_count() const override { return cells_; }
  // 0 means no cell, whatever cell_count() reports.
  int find_cell(locator&, double) override { return 0; }
  int cell_compartment(int) const override { return 0; }

 private:
  int nodes_, cells_;
};
