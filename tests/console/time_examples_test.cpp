// Time-dependent examples run by the console program to their end: the history of the
// heat plate's middle, printed at every step, follows its closed form, also when the run
// goes on from a TRANSFER file written halfway; travelling and spreading pulses follow
// theirs while the mesh joins the cells they no longer need; a standing wave keeps its
// phase and its energy, and a rod cooled at one end follows its Fourier series; a path
// set by the time is drawn where each plot time puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/path_print.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The numbers of a print-file block that starts right after `head`.
std::vector<double> block(const std::string& text, size_t head, size_t count) {
  std::istringstream in(text.substr(head));
  std::vector<double> out(count);
  for (double& v : out) in >> v;
  if (!in) out.clear();
  return out;
}

// Runs the example of examples/ silently in work, with home as HOME (on the threads a
// -T switch gives, when given); it must end done.
program_run run_example(const TempFolder& home, TempFolder& work, const std::string& name,
                        const std::string& threads = "") {
  work.write(name + ".pde", read_test_source("../examples/" + name + ".pde"));
  std::vector<std::string> args{"-S", name};
  if (!threads.empty()) args.insert(args.begin(), threads);
  program_run r = run_program(MORVANE6C, args, home.path(), work.path());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
  return r;
}

// A printed history of one point: the times and the values under `head`, which must hold
// at least ten values.
void printed_history(const std::string& print, const std::string& head, std::vector<double>& times,
                     std::vector<double>& values) {
  // The time axis: " T  <count>", then the times.
  const size_t axis = print.find("\n T  ");
  ASSERT_NE(axis, std::string::npos) << print;
  size_t count = 0;
  std::istringstream(print.substr(axis + 5)) >> count;
  ASSERT_GE(count, 10u) << print;
  times = block(print, print.find('\n', axis + 1), count);
  const size_t data = print.find(head);
  ASSERT_NE(data, std::string::npos) << print;
  values = block(print, data + head.size(), count);
  ASSERT_EQ(times.size(), count);
  ASSERT_EQ(values.size(), count);
}

}  // namespace

// Starts given exactly, the decays keep within ERRLIM of the range of u (0 to 1) at
// every printed time and meet the middle value each script states at t = 0.1.
TEST(TimeExamples, TheSineStartsDecayAsTheirClosedFormsWithinErrlim) {
  struct row {
    const char* name;
    const char* print;
    const char* head;
    double rate;    // u = exp(-rate t) in the middle
    double errlim;
    double stated;  // the middle at t = 0.1, as the script states it
  } rows[] = {
      {"heat_history", "heat_history.p01", "\n DATA { u : u AT (0.5,0.5) }\n", 2 * kPi * kPi, 1e-3, 0.13891},
      {"diffusion", "diffusion.p02", "\n DATA { u : u AT (0.5) }\n", kPi * kPi, 0.002, 0.372708},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    TempFolder home, work;
    run_example(home, work, w.name);
    std::vector<double> times, values;
    printed_history(work.read(w.print), w.head, times, values);
    if (HasFatalFailure()) return;
    EXPECT_EQ(times.front(), 0.0);
    EXPECT_NEAR(times.back(), 0.1, 1e-12);
    EXPECT_NEAR(std::exp(-w.rate * 0.1), w.stated, 5e-6);  // as far as the script's digits go
    for (size_t i = 0; i < times.size(); ++i)
      EXPECT_NEAR(values[i], std::exp(-w.rate * times[i]), w.errlim) << "t = " << times[i];
    EXPECT_NEAR(values.back(), w.stated, w.errlim);
  }
}

namespace {

// The heat example with its TIME range and output sections replaced, on the default
// step error (the example's tight TERRLIM makes a restart's first step, of first order,
// retry at half the step it resumes with).
std::string heat_variant(const std::string& definitions, const std::string& initial, const std::string& time,
                         const std::string& outputs) {
  std::string s = read_test_source("../examples/heat_history.pde");
  const size_t terrlim = s.find("  terrlim = ");
  if (terrlim != std::string::npos) s.erase(terrlim, s.find('\n', terrlim) + 1 - terrlim);
  auto swap = [&s](const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return at != std::string::npos;
  };
  EXPECT_TRUE(swap("INITIAL VALUES\n  u = sin(pi*x)*sin(pi*y)\n", definitions + "INITIAL VALUES\n  u = " + initial + "\n"));
  EXPECT_TRUE(swap("TIME 0 TO 0.1\n", time));
  EXPECT_TRUE(swap("HISTORIES\n  HISTORY(u) AT (0.5,0.5) PRINT\n", outputs));
  return s;
}

}  // namespace

TEST(TimeExamples, ARunContinuedFromItsTransferFileReachesTheClosedForm) {
  TempFolder home, work;
  // The first half writes its state at t = 0.05; a copy of the script goes on from it.
  work.write("first.pde", heat_variant("", "sin(pi*x)*sin(pi*y)", "TIME 0 TO 0.05\n",
                                       "PLOTS\n  FOR t = 0.05\n    TRANSFER(u) FILE 'half.rst'\n"));
  work.write("second.pde", heat_variant("DEFINITIONS\n  TRANSFERMESHTIME('half_1.rst', u0)\n", "u0", "TIME 0 TO 0.1\n",
                                        "HISTORIES\n  HISTORY(u) AT (0.5,0.5) PRINT\n"));
  program_run r = run_program(MORVANE6C, {"-S", "first"}, home.path(), work.path());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string dump = work.read("half_1.rst");
  const size_t at = dump.find("\nDELTAT = ");
  ASSERT_NE(at, std::string::npos) << dump.substr(0, 400);
  EXPECT_NE(dump.find("\nTIME = 0.05 \n"), std::string::npos) << dump.substr(0, 400);
  const double step = std::stod(dump.substr(at + 10));
  r = run_program(MORVANE6C, {"-S", "second"}, home.path(), work.path());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
  const std::string print = work.read("second.p01");
  const size_t axis = print.find("\n T  ");
  ASSERT_NE(axis, std::string::npos) << print;
  size_t count = 0;
  std::istringstream(print.substr(axis + 5)) >> count;
  const std::vector<double> times = block(print, print.find('\n', axis + 1), count);
  const std::string head = "\n DATA { u : u AT (0.5,0.5) }\n";
  const std::vector<double> values = block(print, print.find(head) + head.size(), count);
  ASSERT_GE(times.size(), 3u) << print;
  ASSERT_EQ(values.size(), times.size());
  // It starts at the dump's time with the dump's step and ends on the closed form.
  EXPECT_NEAR(times[0], 0.05, 1e-12);
  const std::string log = work.read("second.log");
  const size_t dt = log.find(" Dt= ");
  ASSERT_NE(dt, std::string::npos) << log;
  EXPECT_NEAR(std::stod(log.substr(dt + 5)), step, 1e-6) << log;
  EXPECT_NEAR(times.back(), 0.1, 1e-12);
  EXPECT_NEAR(values.back(), std::exp(-0.2 * kPi * kPi), 10 * 1e-3);
  for (size_t i = 0; i < times.size(); ++i)
    EXPECT_NEAR(values[i], std::exp(-2 * kPi * kPi * times[i]), 10 * 1e-3) << "t = " << times[i];
}

namespace {

// The nodes and cells of every step that the problem log reports.
struct step_size {
  int nodes = 0, cells = 0;
};

std::vector<step_size> step_sizes(const std::string& log) {
  std::vector<step_size> out;
  for (size_t at = log.find("| Step "); at != std::string::npos; at = log.find("| Step ", at + 1)) {
    const size_t end = log.find('\n', at), n = log.find(" Nodes=", at), c = log.find(" Cells=", at);
    if (n > end || c > end) continue;
    out.push_back({std::stoi(log.substr(n + 7)), std::stoi(log.substr(c + 7))});
  }
  return out;
}

// The number of steps whose cell count fell, and the most cells of any step.
struct cell_trend {
  int falls = 0, most = 0;
};

cell_trend trend(const std::vector<step_size>& steps) {
  cell_trend t;
  for (size_t i = 0; i < steps.size(); ++i) {
    t.most = std::max(t.most, steps[i].cells);
    if (i > 0 && steps[i].cells < steps[i - 1].cells) ++t.falls;
  }
  return t;
}

// A run of a travelling-pulse example: its steps and the printed history of u.
struct pulse_run {
  std::string output, log;
  std::vector<step_size> steps;
  std::vector<double> times, values;
};

// The example run with `edits` (text to find, text to put in its place) made to it.
pulse_run run_pulse(const std::string& name, const std::string& head,
                    const std::vector<std::pair<std::string, std::string>>& edits = {}) {
  TempFolder home, work;
  std::string script = read_test_source("../examples/" + name + ".pde");
  for (const auto& [from, to] : edits) {
    const size_t at = script.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) script.replace(at, from.size(), to);
  }
  work.write(name + ".pde", script);
  pulse_run run;
  const program_run r = run_program(MORVANE6C, {"-S", name}, home.path(), work.path(), {}, false, 300);
  run.output = r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
  run.log = work.read(name + ".log");
  run.steps = step_sizes(run.log);
  const std::string print = work.read(name + ".p01");
  const size_t axis = print.find("\n T  ");
  const size_t data = print.find(head);
  if (axis == std::string::npos || data == std::string::npos) {
    ADD_FAILURE() << print;
    return run;
  }
  size_t count = 0;
  std::istringstream(print.substr(axis + 5)) >> count;
  run.times = block(print, print.find('\n', axis + 1), count);
  run.values = block(print, data + head.size(), count);
  return run;
}

// The ERRLIM that an example's script sets.
double script_errlim(const std::string& name) {
  const std::string script = read_test_source("../examples/" + name + ".pde");
  const size_t at = script.find("\n  errlim = ");
  EXPECT_NE(at, std::string::npos) << name;
  return at == std::string::npos ? 0 : std::stod(script.substr(at + 12));
}

}  // namespace

// A pulse carried by a stream, spreading as it goes, has a closed form; the mesh must
// follow it: cells split ahead of the pulse are joined again behind it, so the cell count
// falls during the run, and without MERGE the run ends with more cells. The answer keeps
// within the run's own ERRLIM of the range of u (0 to 1) at every step.
TEST(TimeExamples, ATravellingPulseLeavesNoRefinedCellsBehind) {
  struct row {
    const char* name;
    const char* head;
    std::function<double(double)> exact;  // u at the history point at time t
  };
  // Line: u = (w/s) exp(-((x - 0.2 - t)/s)^2), s^2 = w^2 + 4 D t, w = 0.05, D = 1e-3, at x = 0.7.
  auto line = [](double t) {
    const double s2 = 0.05 * 0.05 + 4e-3 * t, d = 0.7 - 0.2 - t;
    return std::sqrt(0.05 * 0.05 / s2) * std::exp(-d * d / s2);
  };
  // Strip: u = (w^2/s^2) exp(-((x - 0.2 - t)^2 + (y - 0.2)^2)/s^2), w = 0.06, at (0.8, 0.2).
  auto plane = [](double t) {
    const double s2 = 0.06 * 0.06 + 4e-3 * t, d = 0.8 - 0.2 - t;
    return 0.06 * 0.06 / s2 * std::exp(-d * d / s2);
  };
  const row rows[] = {{"pulse_line", "\n DATA { u : u AT (0.7) }\n", line},
                      {"pulse_plane", "\n DATA { u : u AT (0.8,0.2) }\n", plane}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const double errlim = script_errlim(r.name);
    ASSERT_GT(errlim, 0);
    const pulse_run on = run_pulse(r.name, r.head);
    ASSERT_GE(on.steps.size(), 10u) << on.output;
    ASSERT_GE(on.times.size(), 10u);
    ASSERT_EQ(on.values.size(), on.times.size());
    for (size_t i = 0; i < on.times.size(); ++i)
      EXPECT_NEAR(on.values[i], r.exact(on.times[i]), errlim) << "t = " << on.times[i];
    const cell_trend cells = trend(on.steps);
    EXPECT_GT(cells.falls, 0);
    EXPECT_LT(on.steps.back().cells, cells.most);
    const pulse_run off = run_pulse(r.name, r.head, {{"SELECT\n", "SELECT\n  merge = off\n"}});
    ASSERT_FALSE(off.steps.empty());
    EXPECT_GT(off.steps.back().cells, on.steps.back().cells);
    EXPECT_GT(off.steps.back().nodes, on.steps.back().nodes);
  }
}

// Quadratic tetrahedra follow a heat pulse spreading from a corner of a box: split small
// around the corner at the start, joined again as the pulse flattens, the log telling the
// cells merged. The corner's history keeps within the script's ERRLIM of the heat kernel,
// and without MERGE the run ends with more cells. A run of straight ones with MERGE on
// ends done as well.
TEST(TimeExamples, ASpreadingPulseInABoxIsFollowedByTetrahedraJoinedAgain) {
  const std::string head = "\n DATA { u : u AT (0,0,0) }\n";
  // The heat kernel at its centre: u = (t0/(t + t0))^1.5 with t0 = 0.01.
  auto corner = [](double t) { return std::pow(0.01 / (t + 0.01), 1.5); };
  const double errlim = script_errlim("pulse_box");
  ASSERT_GT(errlim, 0);
  const pulse_run quadratic = run_pulse("pulse_box", head);
  ASSERT_GE(quadratic.steps.size(), 10u) << quadratic.output;
  ASSERT_GE(quadratic.times.size(), 10u);
  ASSERT_EQ(quadratic.values.size(), quadratic.times.size());
  EXPECT_NEAR(quadratic.times.back(), 0.3, 1e-9);
  for (size_t i = 0; i < quadratic.times.size(); ++i)
    EXPECT_NEAR(quadratic.values[i], corner(quadratic.times[i]), errlim) << "t = " << quadratic.times[i];
  // Only joins make the cell count fall.
  const cell_trend cells = trend(quadratic.steps);
  EXPECT_GT(cells.falls, 0);
  EXPECT_LT(quadratic.steps.back().cells, cells.most);
  // The log tells the joins after the step they follow.
  const std::regex refined(R"(\| Step \d+ [^\n]*\n[^\n]*\| Refine: (\d+) cells split, (\d+) cells merged\n)");
  int merged = 0;
  for (auto it = std::sregex_iterator(quadratic.log.begin(), quadratic.log.end(), refined); it != std::sregex_iterator(); ++it)
    merged += std::stoi((*it)[2]);
  EXPECT_GT(merged, 0) << quadratic.log;
  const pulse_run kept = run_pulse("pulse_box", head, {{"SELECT\n", "SELECT\n  merge = off\n"}});
  ASSERT_FALSE(kept.steps.empty());
  EXPECT_GT(kept.steps.back().cells, quadratic.steps.back().cells);

  // Straight ones, on limits that suit them (their first join once ended the run).
  const pulse_run straight = run_pulse(
      "pulse_box", head,
      {{"errlim = 1e-2", "order = 1\n  errlim = 1e-2"}, {"xerrlim = 1e-3", "xerrlim = 1e-2"},
       {"terrlim = 1e-3", "terrlim = 1e-2"}, {"TIME 0 TO 0.3", "TIME 0 TO 0.1"}});
  ASSERT_GE(straight.steps.size(), 10u) << straight.output;
  EXPECT_GT(straight.steps.back().cells, straight.steps.front().cells);
  EXPECT_EQ(straight.log.find("Merge_tet4"), std::string::npos);
}

// Pulses spreading from a periodic wall and from both faces of a CONTACT wall: the cells
// split on the wall are joined again in step on its two faces (the engine test of the
// regrids checks the faces), and the answer keeps within ERRLIM of the heat kernel with
// its images at every printed time: on both faces of the wall and half way to the next.
TEST(TimeExamples, PulsesOnAPeriodicAndAContactWallKeepTheirClosedForm) {
  // u = k sqrt(t0/(t + t0)) sum of exp(-(x - c)^2/(4 (t + t0))) over the centres c.
  auto kernel = [](double x, double t, const std::vector<double>& centres) {
    const double t0 = 0.005, s = 4 * (t + t0);
    double sum = 0;
    for (double c : centres) sum += std::exp(-(x - c) * (x - c) / s);
    return std::sqrt(t0 / (t + t0)) * sum;
  };
  struct point {
    const char* head;
    double x, k;
  };
  struct row {
    const char* name;
    std::vector<double> centres;
    std::vector<point> points;
    const char* threads;
  };
  const std::vector<point> contact_points{
      {"u AT (0.999,0.1,0.1)", 0.999, 1}, {"u AT (1.001,0.1,0.1)", 1.001, 2}, {"u AT (0.5,0.1,0.1)", 0.5, 1}};
  const row rows[] = {
      {"periodic_pulse", {-1, 0, 1, 2}, {{"u AT (0,0.1,0.1)", 0, 1}, {"u AT (0.5,0.1,0.1)", 0.5, 1}}, ""},
      {"contact_pulse", {-1, 1, 3}, contact_points, ""},
      // On two threads the first regrid placed its nodes on the wall through an evaluator
      // the workers had never given a point: "Memory Protection Fault".
      {"contact_pulse", {-1, 1, 3}, contact_points, "-T2"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " " + r.threads);
    TempFolder home, work;
    run_example(home, work, r.name, r.threads);
    const double errlim = script_errlim(r.name);
    ASSERT_GT(errlim, 0);
    const std::string print = work.read(std::string(r.name) + ".p01");
    const size_t axis = print.find("\n T  ");
    ASSERT_NE(axis, std::string::npos) << print;
    size_t count = 0;
    std::istringstream(print.substr(axis + 5)) >> count;
    const std::vector<double> times = block(print, print.find('\n', axis + 1), count);
    ASSERT_GE(times.size(), 10u);
    EXPECT_NEAR(times.back(), 0.05, 1e-9);
    for (const point& q : r.points) {
      const std::string head = std::string("\n DATA { u : ") + q.head + " }\n";
      const size_t data = print.find(head);
      ASSERT_NE(data, std::string::npos) << head << print;
      const std::vector<double> values = block(print, data + head.size(), count);
      ASSERT_EQ(values.size(), times.size()) << head;
      for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(values[i], q.k * kernel(q.x, times[i], r.centres), errlim) << q.head << " at t = " << times[i];
    }
  }
}

// A start that jumps to the held edge value, smoothed as SMOOTHINIT does by default: the
// first grids refine the jump at the edges until the smoothing fit with the boundary flux
// free had no stable solution, and the run ended in the internal error "FIT Solve Failed".
TEST(TimeExamples, AWarmPlateCooledAtItsEdgesFollowsTheSineSeries) {
  TempFolder home, work;
  const program_run r = run_example(home, work, "cooling_plate");
  EXPECT_EQ(r.output.find("internal processing error"), std::string::npos) << r.output;
  const std::string print = work.read("cooling_plate_1.p01");
  const size_t at = print.find(" middle=");
  ASSERT_NE(at, std::string::npos) << print;
  const double middle = std::stod(print.substr(at + 8));
  double series = 0;
  for (int m = 1; m < 60; m += 2)
    for (int n = 1; n < 60; n += 2)
      series +=
          16 / (kPi * kPi * m * n) * (((m + n) / 2 - 1) % 2 ? -1 : 1) * std::exp(-(m * m + n * n) * kPi * kPi * 0.1);
  EXPECT_NEAR(series, 0.22514, 1e-5);
  // Within ERRLIM (0.002 unset) of the range of u, the smoothing's loss at the edges too.
  EXPECT_NEAR(middle, 0.22514, 0.002);
}

// A wave as a pair of first-order equations: the middle of the string follows cos(pi t)
// and the energy stays near pi^2/4 without ever growing. The smoothed start once lost
// the held value at the string's lower end, and the jump put a fifth more energy in.
TEST(TimeExamples, AStandingWaveKeepsItsPhaseAndItsEnergy) {
  TempFolder home, work;
  run_example(home, work, "standing_wave");
  double last = kPi * kPi / 4;
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(testing::Message() << "t = " << k);
    const std::string print = work.read("standing_wave_" + std::to_string(k) + ".p01");
    const size_t middle = print.find(" middle=");
    const size_t energy = print.find(" energy=");
    ASSERT_NE(middle, std::string::npos) << print;
    ASSERT_NE(energy, std::string::npos) << print;
    EXPECT_NEAR(std::stod(print.substr(middle + 8)), k % 2 ? -1 : 1, 0.015);
    const double e = std::stod(print.substr(energy + 8));
    EXPECT_NEAR(e, kPi * kPi / 4, 0.03 * kPi * kPi / 4);
    EXPECT_LE(e, last);
    last = e;
  }
}

// A start that jumps at a held end of a rod: the smoothing fit with the end's flux free
// "solved" to -51 beside it (data between 0 and 1), and the run lost a fifth of its
// heat. The rod's insulated end and middle follow the Fourier series.
TEST(TimeExamples, ARodCooledAtOneEndFollowsItsFourierSeries) {
  TempFolder home, work;
  run_example(home, work, "insulated_rod");
  auto series = [](double x, double t) {
    double u = 0;
    for (int k = 1; k < 400; k += 2)
      u += 4 / (k * kPi) * std::sin(k * kPi * x / 2) * std::exp(-(k * kPi / 2) * (k * kPi / 2) * t);
    return u;
  };
  EXPECT_NEAR(series(1, 0.5), 0.370777, 1e-6);
  const double times[] = {0.1, 0.5};
  // The values the script states, met within its ERRLIM of the range of u (0 to 1).
  const double stated_end[] = {0.949305, 0.370777}, stated_middle[] = {0.735651, 0.262188};
  for (int k = 1; k <= 2; ++k) {
    const double t = times[k - 1];
    SCOPED_TRACE(testing::Message() << "t = " << t);
    const std::string print = work.read("insulated_rod_" + std::to_string(k) + ".p01");
    const size_t end = print.find(" end=");
    const size_t middle = print.find(" middle=");
    ASSERT_NE(end, std::string::npos) << print;
    ASSERT_NE(middle, std::string::npos) << print;
    EXPECT_NEAR(series(1, t), stated_end[k - 1], 5e-7);
    EXPECT_NEAR(series(0.5, t), stated_middle[k - 1], 5e-7);
    EXPECT_NEAR(std::stod(print.substr(end + 5)), stated_end[k - 1], 1e-3);
    EXPECT_NEAR(std::stod(print.substr(middle + 8)), stated_middle[k - 1], 1e-3);
  }
}

TEST(TimeExamples, AFormattedHistoryNamesEachColumnByTheValuesUnderIt) {
  // The coordinates at two points: every column holds the value its header names.
  TempFolder home, work;
  work.write("columns.pde", heat_variant("", "sin(pi*x)*sin(pi*y)", "TIME 0 TO 0.01\n",
                                         "HISTORIES\n  HISTORY(x, y) AT (0.25,0.5) (0.75,0.125) PRINT "
                                         "FORMAT '#t#r #i#e'\n"));
  const program_run r = run_program(MORVANE6C, {"-S", "columns"}, home.path(), work.path());
  ASSERT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
  const std::string print = work.read("columns.p01");
  const size_t head = print.find("\n<Time> ");
  ASSERT_NE(head, std::string::npos) << print;
  const std::string header = print.substr(head + 1, print.find('\n', head + 1) - head - 1);
  const std::regex label(R"(<([xy])\(([-0-9.e]+),([-0-9.e]+)\)>)");
  std::vector<double> expected;
  for (std::sregex_iterator m(header.begin(), header.end(), label), end; m != end; ++m)
    expected.push_back(std::stod((*m)[(*m)[1] == "x" ? 2 : 3]));
  ASSERT_EQ(expected.size(), 4u) << header;
  std::istringstream lines(print.substr(print.find("}\n", head) + 2));
  int rows = 0;
  for (std::string row; std::getline(lines, row) && !row.empty(); ++rows) {
    std::istringstream in(row);
    double t = 0;
    in >> t;
    for (size_t k = 0; k < expected.size(); ++k) {
      double v = NAN;
      in >> v;
      EXPECT_NEAR(v, expected[k], 1e-9) << "column " << k + 1 << " of " << row;
    }
  }
  EXPECT_GE(rows, 2);
}

// Mended: the plots of a time-dependent run kept the geometry of their first plot time,
// so a path whose end follows the time stayed at its first length.
TEST(TimeExamples, APathThatFollowsTheTimeIsDrawnWhereEachPlotTimePutsIt) {
  TempFolder home, work;
  run_example(home, work, "widening_path");
  const struct {
    const char* print;
    double t, end;
  } times[] = {{"widening_path_1.p01", 0, 0.5}, {"widening_path_2.p01", 0.05, 0.75}, {"widening_path_3.p01", 0.1, 1}};
  for (const auto& at : times) {
    SCOPED_TRACE(at.print);
    const double decay = std::exp(-2 * kPi * kPi * at.t);
    expect_path_print(work.read(at.print), 10, at.end, [&](double x) { return decay * std::sin(kPi * x); }, 2e-3);
  }
}
