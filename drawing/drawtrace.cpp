// The drawing layer's trace levels, the opcode names and the dumps of pages and lists.
#include "drawing/drawtrace.h"

#include <bit>

#include "baselib/runtime/threadrec.h"
#include "drawing/drawlist.h"

namespace drawtrace {

// Turns display lists and replays into readable trace lines, governed by three levels that start
// at 0. The dumps walk the block chains directly and leave the read cursor alone, so a dump does
// not disturb a replay's place. page_moved prints a page's outline and, from level 2, passes its
// lists to list_commands. A replay object prints its opening line when built, counts commands as
// they are reported and prints the total when destroyed.
relaxed<uint8_t> drawing{0};
// Inside this namespace the name hides the class, which is why the functions below write
// ::drawlist.
relaxed<uint8_t> drawlist{0};
relaxed<uint8_t> playlist{0};

namespace {

// Indexed by opcode, so the order must follow DLop exactly. A new opcode without a name here would
// leave a null entry at the end and shift the names after it.
const char* const kNames[DLlast] = {
    "DLend",        "DLcolorop",      "DLdot",       "DLdotp",      "DLmove",      "DLmovep",
    "DLdraw",       "DLdrawp",        "DLline",      "DLlinep",     "DLrect",      "DLrectp",
    "DLrectfill",   "DLrectfillp",    "DLellipse",   "DLellipsep",  "DLellipsefill", "DLellipsefillp",
    "DLarc",        "DLarcp",         "DLarcfill",   "DLarcfillp",  "DLpoly",      "DLpolyp",
    "DLpolyfill",   "DLpolyfillp",    "DLflood",     "DLfloodp",    "DLgetimage",  "DLputimage",
    "DLprint",      "DLclipwin",      "DLclipwinp",  "DLunclip",    "DLtxfont",    "DLtxcenter",
    "DLtxcolor",    "DLstartplot"};

// The float commands whose data words are all numbers (list coordinates, angles, fractions).
bool carries_points(int op) {
  // DLflood stays out because its first word is a colour index, which would print as a meaningless
  // float.
  switch (op) {
    case DLmove:
    case DLdraw:
    case DLline:
    case DLrect:
    case DLrectfill:
    case DLellipse:
    case DLellipsefill:
    case DLarc:
    case DLarcfill:
    case DLclipwin:
    case DLtxcenter:
      return true;
    default:
      return false;
  }
}

// Walks the display chain word by word without the list's read cursor, which the
// replays own.
class chain_reader {
 public:
  explicit chain_reader(const drawblock* b) : block_(b) {}
  bool next(uint32_t& w) {
    // A loop rather than a single test, so that a block without words is skipped too.
    while (block_ && at_ >= block_->windex) {
      block_ = block_->next;
      at_ = 0;
    }
    // The end is reported apart from the word, so a data word of 0 is not mistaken for it, as it
    // could be with drawlist::get.
    if (!block_) return false;
    w = block_->words[at_++];
    return true;
  }

 private:
  // Borrowed: the chain must not be freed or swapped away while the reader is in use.
  const drawblock* block_;
  int at_ = 0;
};

}  // namespace

const char* opname(int op) { return op >= 0 && op < DLlast ? kNames[op] : "DL?"; }

int load_words(const ::drawlist* list) {
  int n = 0;
  // Command and data words both count, so one moveto and one drawto make 6.
  for (const drawblock* b = list ? list->lhead : nullptr; b; b = b->next) n += b->windex;
  return n;
}

void list_commands(FILE* out, const ::drawlist& list, const char* name) {
  std::fprintf(out, "COMMANDS %s(%p)\n", name, static_cast<const void*>(&list));
  chain_reader r(list.dhead);
  uint32_t w = 0;
  while (r.next(w)) {
    const int op = static_cast<int>(w & 0xFFFF);
    const int count = static_cast<int>(w >> 16);
    if (op == DLend) break;
    std::fprintf(out, "  %s(%d)", opname(op), count);
    // Room for 64 words, the most that drawlist::text emits. Longer commands are still read to
    // their end but not stored, which keeps the walk aligned; the text is printed by length, so it
    // needs no terminator.
    char text[4 * 64 + 1];
    int length = 0;
    bool ended = false;
    for (int i = 0; i < count; ++i) {
      uint32_t d = 0;
      // If the chain ends inside a command, the line is finished with what was read.
      if (!r.next(d)) break;
      // Point lists are named with their count only: a contour's polylines run to thousands.
      if (op == DLprint) {
        for (int k = 0; k < 4 && !ended && length < 4 * 64; ++k) {
          const char c = static_cast<char>((d >> (8 * k)) & 0xFF);
          if (c == 0)
            ended = true;
          else
            text[length++] = c;
        }
      } else if (carries_points(op)) {
        std::fprintf(out, " %g", static_cast<double>(std::bit_cast<float>(d)));
      } else if (op != DLpoly && op != DLpolyfill) {
        // Packed words show as raw hex: index 3, width 2, style 1 prints as 02010003.
        std::fprintf(out, " %08x", d);
      }
    }
    if (op == DLprint) std::fprintf(out, " \"%.*s\"", length, text);
    std::fputc('\n', out);
  }
}

replay::replay(const ::drawlist& list, const char* where, double x0, double y0, double x1, double y1)
    : list_(list), level_(playlist) {
  // The level was copied once, so a switch changed during the replay cannot separate the start
  // line from the end line. Below 1, out_ stays null and the destructor prints nothing.
  if (level_ < 1) return;
  out_ = thread_out();
  std::fprintf(out_, "PLAYLIST %s %p view (%g,%g)-(%g,%g) %d Buffers\n", where, static_cast<const void*>(&list), x0, y0,
               x1, y1, list.dcount);
}

replay::~replay() {
  if (!out_) return;
  std::fprintf(out_, "PLAYLIST END %p: %d commands\n", static_cast<const void*>(&list_), commands_);
  std::fflush(out_);
}

void replay::command_line(int op, int count) {
  if (out_) std::fprintf(out_, "PLAYLIST   %s(%d)\n", opname(op), count);
}

void page_moved(FILE* out, const PageList& page, const char* what, int level) {
  page.outline(out, what);
  if (level >= 2) {
    // The order must match the kinds 0, 1 and 2 of PageList::list.
    const char* names[3] = {"PlotList", "GridList", "LabelList"};
    for (int k = 0; k < 3; ++k)
      if (const ::drawlist* l = page.list(k)) list_commands(out, *l, names[k]);
  }
  std::fflush(out);
}

}  // namespace drawtrace
