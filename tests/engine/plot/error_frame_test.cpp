// The frame of a plot whose values failed: its message on the grid list, and the DRAWING
// trace raised to level 2 for the drawings that follow (a higher level stays).
#include <gtest/gtest.h>

#include <string>

#include "drawing/drawing.h"
#include "drawing/drawlist.h"
#include "engine/plot/doplot.h"
#include "engine/record/program_switches.h"
#include "support/capture_log.h"
#include "support/drawlist_decoder.h"

namespace {

TEST(ErrorFrame, RaisesTheDrawingTraceForTheDrawingsThatFollow) {
  struct level_case {
    int before;
    int after;
  };
  for (const level_case c : {level_case{0, 2}, level_case{1, 2}, level_case{2, 2}, level_case{3, 3}}) {
    SCOPED_TRACE(c.before);
    program_switches.DRAWING = static_cast<uint8_t>(c.before);
    CaptureLog log;
    drawing d;
    doplot::error_frame(d);
    EXPECT_EQ(static_cast<int>(program_switches.DRAWING), c.after);
    bool shown = false;
    for (const dlcommand& command : decode_load(*d.page->GridList))
      shown |= command.op == DLprint && command.text() == "ARITHMETIC ERROR";
    EXPECT_TRUE(shown);
    d.uselist(2);
    d.textat(0.5, 0.5, "next");
    const std::string trace = log.text();
    EXPECT_NE(trace.find("DRAWING USELIST 2\nDRAWING TEXT list 2: next\n"), std::string::npos) << trace;
    // Below level 2 the frame's own text came before the raise.
    EXPECT_EQ(trace.find("DRAWING TEXT list 1: ARITHMETIC ERROR\n") != std::string::npos, c.before >= 2) << trace;
  }
  program_switches.DRAWING = 0;
}

}  // namespace
