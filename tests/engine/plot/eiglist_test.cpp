// The eigenvalue mode list on a recording canvas: its lines, columns and REPORTs,
// and its entry in the plot file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/program.h"
#include "drawing/drawlist.h"
#include "drawing/fdrawing.h"
#include "engine/plot/eiglist.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"
#include "engine/record/tree.h"
#include "support/capture_log.h"
#include "support/drawlist_decoder.h"
#include "support/temp_folder.h"

namespace {

struct placed_text {
  float x, y;
  std::string text;
};

// The texts of the mode list as shown (it is drawn on the whole pane's list, the plot list),
// with the unit-square point of the move before each. The plot area's list stays empty.
std::vector<placed_text> shown_texts(const pderec& p) {
  std::vector<placed_text> out;
  float x = -1, y = -1;
  EXPECT_TRUE(decode_display(*p.eig_drawing->page->list(1)).empty());
  for (const dlcommand& c : decode_display(*p.eig_drawing->page->list(0))) {
    if (c.op == DLmove) x = c.f(0), y = c.f(1);
    if (c.op == DLprint) out.push_back({x, y, c.text()});
  }
  return out;
}

class ModeList : public testing::Test {
 protected:
  ModeList() : rec(nullptr, bstring("drum"), bstring((folder.path() + "/").c_str()), 1, false) {
    set_program_identity("10:11:12", "Dec 16 2026", true);
    rec.title.assign("drum");
    rec.datetime.assign("12:00:00 12/17/26");
  }
  void modes(int n) {
    rec.MODES = n;
    rec.eigvalues.resize(n);
    for (int i = 1; i <= n; ++i) rec.eigvalues[i] = 9.869604401089358 * i * i;
  }

  CaptureLog log;
  TempFolder folder;
  pderec rec;
};

// The lines that start with "Mode".
std::vector<placed_text> mode_lines(const std::vector<placed_text>& all) {
  std::vector<placed_text> out;
  for (const placed_text& t : all)
    if (t.text.rfind("Mode", 0) == 0) out.push_back(t);
  return out;
}

}  // namespace

TEST_F(ModeList, EachModeHasALineOfItsEigenvalueDownTheFirstColumn) {
  modes(3);
  doplot::eig_list(&rec, 0);
  const std::vector<placed_text> all = shown_texts(rec);
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(all[0].text, "drum");
  const std::vector<placed_text> lines = mode_lines(all);
  const char* const expected[] = {"Mode   1: 9.8696044", "Mode   2: 39.478418", "Mode   3: 88.82644"};
  ASSERT_EQ(lines.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].text, expected[i]);
    EXPECT_NEAR(lines[i].x, 0.05, 1e-6);
    EXPECT_NEAR(lines[i].y, 0.784 - 0.033 * i, 1e-6);
  }
  bool heading = false;
  for (const placed_text& t : all) heading = heading || (t.text == "Eigenvalues:" && std::fabs(t.y - 0.85) < 1e-6);
  EXPECT_TRUE(heading);
  // Without the write flag nothing goes to the log or a plot file.
  EXPECT_EQ(log.text().find("DUMP PLOT"), std::string::npos);
}

TEST_F(ModeList, ModesBelowTheBottomContinueInASecondColumn) {
  modes(30);
  doplot::eig_list(&rec, 0);
  const std::vector<placed_text> lines = mode_lines(shown_texts(rec));
  ASSERT_EQ(lines.size(), 30u);
  // 0.784 down by 0.033 stays at or above 0.1 for 21 lines.
  for (int i = 0; i < 30; ++i) {
    const bool second = i >= 21;
    EXPECT_NEAR(lines[i].x, second ? 0.55 : 0.05, 1e-6) << i;
    EXPECT_NEAR(lines[i].y, 0.784 - 0.033 * (second ? i - 21 : i), 1e-6) << i;
  }
}

TEST_F(ModeList, AConstantReportIsWrittenOnceAboveTheModes) {
  modes(2);
  rec.summary = new plotrec();
  rec.summary->captions.append("Drum summary");
  rec.summary->reportlabels.append("area");
  rec.summary->reports.push(new tree(2.5, rec.problem_loc));
  rec.summary->reportlabels.append("lambda");
  rec.summary->reports.push(new tree(lambda, static_cast<short>(0)));
  doplot::eig_list(&rec, 0);
  const std::vector<placed_text> all = shown_texts(rec);
  int constants = 0;
  for (const placed_text& t : all)
    if (t.text == "area=2.5") {
      ++constants;
      EXPECT_NEAR(t.y, 0.784, 1e-6);
    }
  EXPECT_EQ(constants, 1);
  const std::vector<placed_text> lines = mode_lines(all);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Mode   1: lambda=9.8696044  ");
  EXPECT_EQ(lines[1].text, "Mode   2: lambda=39.478418  ");
  // One more step below the constants.
  EXPECT_NEAR(lines[0].y, 0.784 - 2 * 0.033, 1e-6);
}

TEST_F(ModeList, WithTheWriteFlagTheListIsTheFirstEntryOfThePlotFile) {
  modes(1);
  bfilio stream;
  ASSERT_TRUE(stream.openput(32768, folder.file("drum.pg6").c_str()));
  rec.pg_stream = &stream;
  doplot::eig_list(&rec, 1);
  stream.closeput();
  rec.pg_stream = nullptr;
  EXPECT_NE(log.text().find("DUMP PLOT 1 Eigenvalues:\n"), std::string::npos);
  const std::string b = folder.read("drum.pg6");
  const std::string head("\1\0\1\0\0\0\1\0\x0c\0Eigenvalues:\0\0", 24);
  ASSERT_GT(b.size(), head.size());
  EXPECT_EQ(b.substr(0, head.size()), head);
}
