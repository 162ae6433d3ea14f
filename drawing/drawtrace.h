// Trace levels of the drawing layer and the lines it writes with them. The engine keeps
// the levels as its DEBUG switches DRAWING (the canvas), DRAWLIST (the display lists of
// each page moved into view) and PLAYLIST (the replays); 0 writes nothing.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/runtime/relaxed.h"

class PageList;
class drawlist;

namespace drawtrace {

extern relaxed<uint8_t> drawing;
extern relaxed<uint8_t> drawlist;
extern relaxed<uint8_t> playlist;

// The opcode's name in the command table ("DLmove"), "DL?" past its end.
const char* opname(int op);
// Words held in the load list of a list (0 for none).
int load_words(const ::drawlist* list);
// After a page moved into view (what: "SWAP" or "MERGE"): its outline, and at level 2 its commands.
void page_moved(FILE* out, const PageList& page, const char* what, int level);
// The commands of a display list, one line each: name, data-word count, and the
// coordinates of the commands that carry list points.
void list_commands(FILE* out, const ::drawlist& list, const char* name);

// PLAYLIST lines of one replay of a list into a view (page fractions): a line as it
// starts, one per command at level 2, and the command count as it ends.
class replay {
 public:
  replay(const ::drawlist& list, const char* where, double x0, double y0, double x1, double y1);
  ~replay();
  replay(const replay&) = delete;
  replay& operator=(const replay&) = delete;
  void command(int op, int count) {
    ++commands_;
    if (level_ >= 2) command_line(op, count);
  }

 private:
  void command_line(int op, int count);
  const ::drawlist& list_;
  FILE* out_ = nullptr;
  int level_;
  int commands_ = 0;
};

}  // namespace drawtrace
