// Result files of a run: the plot-file header with the plots' pane numbers, the
// eigenvalue file, and the restart dump handed to the TRANSFER writer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/program.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"
#include "engine/record/tree.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"
#include "engine/solve/steady_display.h"
#include "support/capture_log.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"

namespace {

// The three slots take, in order, extra SELECT lines, the source term of the equation and the
// MONITORS or PLOTS sections. The first and last stand directly before the next keyword, so a
// non-empty fragment must end with its own newline.
const char* const kPlate =
    "TITLE 'plate'\nSELECT\n%sVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) + %s = 0\nBOUNDARIES\n  REGION 1\n"
    "    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n%sEND\n";

class ResultFiles : public testing::Test {
 protected:
  ResultFiles() { set_program_identity("10:11:12", "Dec 16 2026", true); }

  // Reads the script into a fresh record whose plot file is `name`.pg6.
  std::unique_ptr<pderec> read(const std::string& select, const std::string& source, const std::string& items,
                               int stage = 1) {
    // The record keeps pointing at the fixture's owner, so it must not outlive the fixture. The
    // folder is passed with its trailing slash because file names are appended to it as they are.
    auto rec = std::make_unique<pderec>(&owner, bstring("plate"), bstring((folder.path() + "/").c_str()), stage, true);
    pderec& p = *rec;
    p.parser = new parse_pde(&p);
    const std::string path =
        folder.write("plate.pde", format_text(kPlate, select.c_str(), source.c_str(), items.c_str()));
    // A parse error becomes a test failure with its text instead of ending the test by an
    // exception. The check is an EXPECT because a gtest ASSERT cannot be used in a function that
    // returns a value.
    const rt_exception error = raised([&] {
      control::build_header(&p);
      control::preset(&p);
      control::parse_file(&p, path.c_str());
    });
    EXPECT_EQ(error.kind, 0) << error.what();
    return rec;
  }

  // initialize_plots into a new plot file; the file's bytes.
  std::vector<uint8_t> header_of(pderec& p) {
    // The stream is local, so the record's pointer to it is cleared before returning. Closing
    // comes before the read so that buffered bytes have reached the file. When nothing was written
    // the result is an empty vector, which the later-stage test relies on.
    bfilio stream;
    stream.openput(32768, folder.file("plate.pg6").c_str());
    p.pg_stream = &stream;
    control::initialize_plots(&p);
    stream.closeput();
    p.pg_stream = nullptr;
    const std::string bytes = folder.read("plate.pg6");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }

  CaptureLog quiet;
  RecordingFrontend front_end;
  test_owner owner;
  TempFolder folder;
};

// A counted string at `at`: its text; `at` moves past it.
std::string counted_text(const std::vector<uint8_t>& b, size_t& at) {
  // The length is two bytes, low byte first, and does not count itself. For "Morvane 6.50" the
  // bytes are 12 and 0, the text is 12 characters, and `at` goes from 0 to 14.
  const size_t n = b.at(at) | b.at(at + 1) << 8;
  std::string s(b.begin() + static_cast<long>(at) + 2, b.begin() + static_cast<long>(at + 2 + n));
  at += 2 + n;
  return s;
}

// Reads a signed 16-bit value, low byte first; the cast makes the bytes FF FF come out as -1
// rather than 65535.
int word(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(b.at(at) | b.at(at + 1) << 8); }

// Panes are numbered through the monitors first, so the two monitors get 1 and 2 and the three
// plots 3 to 5.
const char* const kThreePlotsTwoMonitors =
    "MONITORS\n  CONTOUR(u)\n  ELEVATION(u) FROM (0, 0.5) TO (1, 0.5)\n"
    "PLOTS\n  CONTOUR(u)\n  SURFACE(u)\n  ELEVATION(u) FROM (0, 0.5) TO (1, 0.5)\n";

}  // namespace

TEST_F(ResultFiles, HeaderBytesCountTheStoredPlotsAndNumberThePanes) {
  struct row {
    const char* what;
    const char* select;
    const char* source;
    const char* items;
    // The header's counts: plots given a place in the file, eigenvalue modes, and stages, with 0
    // for a run that has no modes or stages.
    int stored, modes, stages;
    std::vector<int> monitor_panes, plot_panes;
  };
  // HARDMONITOR adds the two monitors to the three stored plots, giving 5, and leaves the panes
  // alone. With MODES the eigenvalue pane is number 1 and appears in both lists; it takes one
  // stored place beside the two plots, so the count is 3 and is not multiplied by the 4 modes.
  const row rows[] = {
      {"3 plots and 2 monitors", "", "1", kThreePlotsTwoMonitors, 3, 0, 0, {1, 2}, {3, 4, 5}},
      {"with HARDMONITOR", "  hardmonitor\n", "1", kThreePlotsTwoMonitors, 5, 0, 0, {1, 2}, {3, 4, 5}},
      {"staged", "  stages = 3\n", "stage", "PLOTS\n  CONTOUR(u)\n", 1, 0, 3, {}, {1}},
      {"MODES 4 and 2 plots", "  modes = 4\n", "lambda*u", "PLOTS\n  CONTOUR(u)\n  SURFACE(u)\n", 3, 4, 0, {1},
       {1, 2, 3}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    auto rec = read(r.select, r.source, r.items);
    const std::vector<uint8_t> b = header_of(*rec);
    size_t at = 0;
    EXPECT_EQ(counted_text(b, at), "Morvane 6.50");
    EXPECT_EQ(counted_text(b, at), rec->header.c_str());
    EXPECT_THAT(rec->header.c_str(), testing::StartsWith("plate.pde  "));
    // Five two-byte words follow the strings: stored plots, modes, a zero, stages and another
    // zero. The size is asserted first because the reads below would throw on a shorter header.
    ASSERT_EQ(b.size(), at + 10);
    EXPECT_EQ(word(b, at), r.stored);
    EXPECT_EQ(word(b, at + 2), r.modes);
    EXPECT_EQ(word(b, at + 4), 0);
    EXPECT_EQ(word(b, at + 6), r.stages);
    EXPECT_EQ(word(b, at + 8), 0);
    // The computed size must match the bytes really written: 14 for the counted program name, 2
    // plus the length of the header text, and 10 for the words.
    EXPECT_EQ(control::plot_header_size(rec.get()), static_cast<int64_t>(b.size()));
    const nvector& m = rec->plot_lists[pderec::kMonitorPanes];
    const nvector& p = rec->plot_lists[pderec::kPlotPanes];
    // The lists count from 1, so the first entry is at buf + 1.
    EXPECT_EQ(std::vector<int>(m.buf + 1, m.buf + 1 + m.length()), r.monitor_panes);
    EXPECT_EQ(std::vector<int>(p.buf + 1, p.buf + 1 + p.length()), r.plot_panes);
  }
}

// The modes of an item share its pane and its stored place (the file holds a group per
// mode); every mode keeps its record.
TEST_F(ResultFiles, TheModesOfAnItemShareItsPaneAndHardMonitorIsTurnedOffForEigenvalues) {
  auto rec = read("  modes = 3\n  hardmonitor\n", "lambda*u", "MONITORS\n  CONTOUR(u)\nPLOTS\n  SURFACE(u)\n");
  // Called for its effect on the record, which is numbering the panes and turning HARDMONITOR off;
  // the bytes are not needed.
  header_of(*rec);
  EXPECT_EQ(rec->HARDMONITOR, 0);
  EXPECT_EQ(rec->eig_pane, 1);
  // One place for the eigenvalue pane and one for SURFACE; the three modes add none.
  EXPECT_EQ(rec->stored_plots, 2);
  std::set<int> monitor_panes, plot_panes, stored, monitor_modes, plot_modes;
  // Sets fold the records of all modes together: a shared pane leaves a single number, while the
  // modes must still show up as 1, 2 and 3. No record here may carry pane 1, which belongs to the
  // eigenvalues.
  for (int i = 1; i <= rec->plots.used; ++i) {
    const plotrec& r = *rec->plots[i];
    if (r.monitor) {
      monitor_panes.insert(r.pane);
      monitor_modes.insert(r.mode);
      // With HARDMONITOR off a monitor has no place in the file, which is marked by 0.
      EXPECT_EQ(r.stored, 0);
    } else {
      plot_panes.insert(r.pane);
      plot_modes.insert(r.mode);
      stored.insert(r.stored);
    }
  }
  EXPECT_EQ(monitor_panes, (std::set<int>{2}));
  EXPECT_EQ(plot_panes, (std::set<int>{3}));
  EXPECT_EQ(stored, (std::set<int>{2}));
  EXPECT_EQ(monitor_modes, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(plot_modes, (std::set<int>{1, 2, 3}));
  const auto messages = front_end.messages_copy();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "HARDMONITOR is not supported in Eigenvalue problems.");
}

TEST_F(ResultFiles, ALaterStageRenumbersWithoutASecondHeader) {
  auto rec = read("  stages = 2\n", "stage", kThreePlotsTwoMonitors, 2);
  EXPECT_TRUE(header_of(*rec).empty());
  EXPECT_EQ(rec->plot_lists[pderec::kPlotPanes].length(), 3);
  // The item list gives the index into plots for the same position in the pane list; the first
  // plot comes after two monitors, hence pane 3.
  EXPECT_EQ(rec->plots[rec->plot_lists[pderec::kPlotItems][1]]->pane, 3);
}

TEST_F(ResultFiles, TheEigenvalueFileListsTheModesInExponentForm) {
  auto rec = read("  modes = 4\n", "lambda*u", "");
  // Five values for MODES = 4: the fifth, 123.0, must not be listed. The second and third differ
  // by 1e-7, which shows only if enough digits are printed.
  const double values[] = {19.7392088, 49.348022, 49.3480221, 78.956835, 123.0};
  rec->eigvalues.resize(5);
  for (int i = 1; i <= 5; ++i) rec->eigvalues[i] = values[i - 1];
  control::eig_write(rec.get());
  EXPECT_EQ(folder.read("plate.eig"), std::string(rec->header.c_str()) +
                                          "\n\nEIGENVALUES\n   1: 1.973920880e+01\n   2: 4.934802200e+01\n"
                                          "   3: 4.934802210e+01\n   4: 7.895683500e+01\n");
  // A folder that cannot take the file is said with the file and the reason; the run
  // goes on to end as failed.
  rec->folder.assign((folder.path() + "/no such folder/").c_str());
  // The complaint goes to standard output, so capturing starts before the call.
  testing::internal::CaptureStdout();
  EXPECT_EQ(raised_text([&] { control::eig_write(rec.get()); }), "<none>");
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              testing::HasSubstr("Can't open Eigenvalue File " + folder.path() +
                                 "/no such folder/plate.eig\nNo such file or directory\n"));
}

namespace {

// Records what the restart dump hands to the writer.
class recording_writer : public steady_display {
 public:
  bool transfer_export(plotrec* r) override {
    file = r->filename.c_str();
    kind = r->kind;
    base = r->base;
    for (int j = 1; j <= r->args.length(); ++j) {
      names.push_back(r->argnames[j].c_str());
      // A plain variable is recorded by its index; a null argument or another kind of tree gives
      // -1.
      globals.push_back(r->args[j] && r->args[j]->op == varble ? r->args[j]->ivalue : -1);
      std::vector<int> own;
      // The length test on regiontrees lets an argument without region trees through, recorded as
      // an empty list.
      for (int c = 1; j <= r->regiontrees.length() && c <= r->regiontrees[j].length(); ++c) {
        const tree* t = r->regiontrees[j][c];
        own.push_back(t && t->op == varble ? t->ivalue : -1);
      }
      regions.push_back(own);
    }
    // A writer that could not write says so and counts it, as the export writers do.
    if (fails && r->owner && r->owner->owner) r->owner->owner->failed_outputs.fetch_add(1);
    return written;
  }
  // Stays true even when `fails` is set, so the owner's counter is then the one sign of failure
  // that the writer gives.
  bool written = true;
  bool fails = false;
  std::string file;
  int kind = 0;
  // Starts at -1 so that the expected 0 proves the writer was called.
  int base = -1;
  std::vector<std::string> names;
  std::vector<int> globals;
  std::vector<std::vector<int>> regions;
};

}  // namespace

TEST_F(ResultFiles, ARestartDumpHandsEveryUnknownToTheWriterButNotForEigenvalueRuns) {
  recording_writer writer;
  // The writer is a local object, so the previous display is kept and put back after the dumps.
  steady_display* before = set_display(&writer);
  auto eigen = read("  modes = 2\n", "lambda*u", "");
  control::restart_dump(eigen.get());
  EXPECT_TRUE(writer.file.empty());

  // Two unknowns and two regions, so that a mix-up between variable index and region index would
  // show in the recorded lists.
  const char* const two_regions =
      "TITLE 'warm'\nVARIABLES\n  u\n  v\nEQUATIONS\n  u: dt(u) = div(grad(u))\n  v: dt(v) = div(grad(v)) + u\n"
      "BOUNDARIES\n  REGION 1\n    START(0, 0)\n    VALUE(u) = 0\n    VALUE(v) = 0\n"
      "    LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE\n  REGION 2\n    START(1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) "
      "TO CLOSE\nTIME 0 TO 1\nEND\n";
  auto rec = std::make_unique<pderec>(&owner, bstring("warm"), bstring((folder.path() + "/").c_str()), 1, true);
  rec->parser = new parse_pde(rec.get());
  const std::string path = folder.write("warm.pde", two_regions);
  ASSERT_EQ(raised([&] {
              control::preset(rec.get());
              control::parse_file(rec.get(), path.c_str());
            }).kind,
            0);
  // The region count is set by hand after parsing; the dump is expected to give each unknown one
  // tree per region.
  rec->n_regions = 2;
  control::restart_dump(rec.get());
  set_display(before);
  EXPECT_EQ(writer.file, "warm.rst");
  EXPECT_EQ(writer.base, 0);
  EXPECT_EQ(writer.names, (std::vector<std::string>{"U", "V"}));
  EXPECT_EQ(writer.globals, (std::vector<int>{1, 2}));
  // One inner list per unknown, one entry per region: U is variable 1 in both regions, V is
  // variable 2.
  EXPECT_EQ(writer.regions, (std::vector<std::vector<int>>{{1, 1}, {2, 2}}));
  const auto messages = front_end.messages_copy();
  // Both dumps report to the same front end, so the eigenvalue refusal comes first and the success
  // message second.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "Restart Dump is not implemented for Eigenvalue runs.");
  EXPECT_EQ(messages[1].text, "A restart file has been written to\n" + folder.path() +
                                  "/warm.rst\nUse TRANSFERMESH or TRANSFERMESHTIME\nin a copy of your original "
                                  "script\nto restart from this file.");
  // The recorder writes nothing, so a missing file shows that the dump leaves the writing to the
  // display.
  EXPECT_FALSE(std::filesystem::exists(folder.file("warm.rst")));
}

TEST_F(ResultFiles, ARestartDumpThatCouldNotBeWrittenClaimsNoFile) {
  recording_writer writer;
  writer.fails = true;
  steady_display* before = set_display(&writer);
  auto rec = read("", "4", "");
  control::restart_dump(rec.get());
  set_display(before);
  // The writer was reached and counted its failure, yet no message may claim that a restart file
  // exists.
  EXPECT_EQ(writer.file, "plate.rst");
  EXPECT_EQ(owner.failed_outputs.load(), 1);
  EXPECT_TRUE(front_end.messages_copy().empty());
}
