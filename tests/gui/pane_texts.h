// Test helper of the GUI: the texts a plot pane's page prints, each with its font's angle.
#pragma once
#include <string>
#include <vector>

#include "drawing/drawlist.h"
#include "gui/plotpane.h"
#include "gui/plotwindow.h"
#include "support/drawlist_decoder.h"

struct set_text {
  std::string text;
  int angle;  // degrees, 0 .. 359
};

inline std::vector<set_text> page_texts(PlotPane* pane) {
  std::vector<set_text> out;
  PageList* page = pane && pane->window ? pane->window->page() : nullptr;
  if (!page) return out;
  for (drawlist* list : {page->PlotList, page->GridList, page->LabelList}) {
    if (!list) continue;
    for (const auto& chain : {decode_load(*list), decode_display(*list)}) {
      int angle = 0;
      for (const dlcommand& c : chain) {
        if (c.op == DLtxfont && c.count() == 1) angle = static_cast<int>(c.words[0] & 4095) % 360;
        if (c.op == DLprint) out.push_back({c.text(), angle});
      }
    }
  }
  return out;
}

// A text set so that it reads upside down: its baseline runs leftwards (nearly upright
// texts read upwards, as a y axis's name does).
inline bool upside_down(const set_text& t) { return t.angle > 100 && t.angle < 280; }
