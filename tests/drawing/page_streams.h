// Test helper: pages written to and read from plot-file streams, and the small reference page.
#pragma once
#include <string>

#include "baselib/runtime/bfilio.h"
#include "drawing/drawing.h"
#include "drawing/drawlist.h"
#include "support/temp_folder.h"

// Plot 3 of a small page: a blue pen and a move on the PlotList, nothing on the
// GridList, the text "ab" on the LabelList; swapped into view.
inline void fill_small_page(drawing& d) {
  d.uselist(0);
  d.list()->color(7, 1, 0);
  d.list()->moveto({0.5f, 0.25f});
  d.uselist(2);
  d.list()->text("ab");
  d.page->swap();
}

template <class Write>
std::string write_stream(const TempFolder& dir, const std::string& name, Write&& write, int byteorder = -1) {
  bfilio s;
  s.openput(4096, dir.file(name).c_str());
  if (byteorder >= 0) s.set_byteorder(byteorder);
  write(s);
  s.closeput();
  return dir.read(name);
}

// Reads the three lists of pane n; the index of the list whose read raised, 0 when none did.
inline int read_page(PageList& page, bfilio& s, int n, std::string& error) {
  drawlist* lists[3] = {page.PlotList, page.GridList, page.LabelList};
  for (int k = 0; k < 3; ++k) {
    try {
      drawlist::read(lists[k], s, 4 * n + k);
    } catch (const rt_exception& e) {
      error = e.text() ? e.text() : "";
      return k + 1;
    }
  }
  return 0;
}
