// Display-list emitters: each appends one command word and its data words to the load list.
#include <bit>
#include <cstring>

#include "baselib/containers/lpointvector.h"
#include "baselib/containers/spointvector.h"
#include "baselib/runtime/bstring.h"
#include "drawing/drawlist.h"

// Encodes drawing calls as a command word, which holds the opcode and a data-word count, followed
// by exactly that many data words. Readers step from command to command by that count, so a count
// that disagrees with the words put after it would make them take data for opcodes. Everything
// goes through put, which opens a new block when the last is full, so a command may straddle two
// blocks. Float coordinates travel as their bit patterns and integer ones as 32-bit values.
// Nothing reaches the display list until swap or merge.
void drawlist::color(int index, int width, int style) {
  put(dl_command(DLcolorop, 1));
  // Width takes bits 24-31, style 16-23 and index 0-7: index 3, width 2, style 1 gives 0x02010003.
  // The masks keep an oversized value out of its neighbour's bits, so a width of 256 becomes 0.
  put(static_cast<uint32_t>(width & 255) << 24 | static_cast<uint32_t>(style & 255) << 16 |
      static_cast<uint32_t>(index & 255));
}

void drawlist::moveto(const spoint& p) {
  put(dl_command(DLmove, 2));
  put_float(p.x);
  put_float(p.y);
}

void drawlist::drawto(const spoint& p) {
  put(dl_command(DLdraw, 2));
  put_float(p.x);
  put_float(p.y);
}

void drawlist::line(const spoint& p, const spoint& q) {
  put(dl_command(DLline, 4));
  put_float(p.x);
  put_float(p.y);
  put_float(q.x);
  put_float(q.y);
}

void drawlist::rect(const srect& r, int opcode) {
  // The caller picks the opcode, which must be one with four float words; clipwin reuses this
  // layout.
  put(dl_command(opcode, 4));
  put_float(r.xmin);
  put_float(r.ymin);
  put_float(r.xmax);
  put_float(r.ymax);
}

void drawlist::clipwin(const srect& r) { rect(r, DLclipwin); }

void drawlist::arc(const srect& r, float start, float end, int opcode) {
  // Four words for the rectangle and two for the angles.
  put(dl_command(opcode, 6));
  put_float(r.xmin);
  put_float(r.ymin);
  put_float(r.xmax);
  put_float(r.ymax);
  put_float(start);
  put_float(end);
}

namespace {
// Runs of at most 16383 points per command, each continuing after the last.
template <class Points, class Word>
void put_points(drawlist& l, const Points& points, int opcode, Word word) {
  int n = points.len;
  // Points are stored from index 1. i is not reset between runs, so each run picks up at the next
  // point.
  int i = 1;
  while (n > 0) {
    // The count field has 16 bits, and 16383 points need 32766 words, which fits. 20000 points
    // become runs of 16383 and 3617; an empty vector emits no command.
    int k = n > drawlist::kMaxPoints - 1 ? drawlist::kMaxPoints : n;
    l.put(dl_command(opcode, 2 * k));
    for (int j = 0; j < k; ++j, ++i) {
      l.put(word(points.buf[i].x));
      l.put(word(points.buf[i].y));
    }
    n -= k;
  }
}
}  // namespace

void drawlist::poly(const spointvector& points, int opcode) {
  put_points(*this, points, opcode, [](float v) { return std::bit_cast<uint32_t>(v); });
}

void drawlist::polyp(const lpointvector& points, int opcode) {
  put_points(*this, points, opcode, [](int32_t v) { return static_cast<uint32_t>(v); });
}

void drawlist::flood(int color, const spoint& p) {
  put(dl_command(DLflood, 3));
  // The colour word comes before the point, so this command mixes an integer with floats.
  put(static_cast<uint32_t>(color & 255));
  put_float(p.x);
  put_float(p.y);
}

void drawlist::unclip() { put(dl_command(DLunclip, 0)); }

void drawlist::txfont(int family, int size, int style, int angle) {
  put(dl_command(DLtxfont, 1));
  // Family takes bits 24-31, size 16-23, style 12-14 and angle 0-11: family 1, size 12, style 2,
  // angle 900 gives 0x010C2384.
  put(static_cast<uint32_t>(family & 255) << 24 | static_cast<uint32_t>(size & 255) << 16 |
      static_cast<uint32_t>(style & 7) << 12 | static_cast<uint32_t>(angle & 4095));
}

void drawlist::txcenter(float fx, float fy) {
  put(dl_command(DLtxcenter, 2));
  put_float(fx);
  put_float(fy);
}

void drawlist::txcolor(int index) {
  put(dl_command(DLtxcolor, 1));
  put(static_cast<uint32_t>(index & 255));
}

void drawlist::text(const char* s) {
  // Null or empty text emits no command at all.
  if (!s || !*s) return;
  int n = static_cast<int>(strnlen(s, kMaxText));
  // One word more than the full groups of four, so the last word always has a zero byte for
  // get_text to find: 4 or 5 characters take 2 words, 255 take 64.
  put(dl_command(DLprint, n / 4 + 1));
  uint32_t w = 0;
  for (int k = 0; k < n; ++k) {
    // The first character goes into the lowest byte. Without the unsigned char cast, a character
    // above 127 could be sign-extended over the other bytes of the word.
    w |= static_cast<uint32_t>(static_cast<unsigned char>(s[k])) << (8 * (k % 4));
    if (k % 4 == 3) {
      put(w);
      w = 0;
    }
  }
  put(w);  // the rest, or a zero word after a multiple of four
}

void drawlist::text(const bstring& s) { text(s.c_str()); }

void drawlist::movetop(const lpoint& p) {
  put(dl_command(DLmovep, 2));
  // The cast keeps the bits of a negative coordinate, so -5 is stored as 0xFFFFFFFB and
  // get_rectp's kind of cast back restores it.
  put(static_cast<uint32_t>(p.x));
  put(static_cast<uint32_t>(p.y));
}

void drawlist::drawtop(const lpoint& p) {
  put(dl_command(DLdrawp, 2));
  put(static_cast<uint32_t>(p.x));
  put(static_cast<uint32_t>(p.y));
}

void drawlist::linep(const lpoint& p, const lpoint& q) {
  put(dl_command(DLlinep, 4));
  put(static_cast<uint32_t>(p.x));
  put(static_cast<uint32_t>(p.y));
  put(static_cast<uint32_t>(q.x));
  put(static_cast<uint32_t>(q.y));
}

void drawlist::rectp(const lrect& r, int opcode) {
  put(dl_command(opcode, 4));
  put(static_cast<uint32_t>(r.xmin));
  put(static_cast<uint32_t>(r.ymin));
  put(static_cast<uint32_t>(r.xmax));
  put(static_cast<uint32_t>(r.ymax));
}

void drawlist::clipwinp(const lrect& r) { rectp(r, DLclipwinp); }

void drawlist::arcp(const lrect& r, float start, float end, int opcode) {
  put(dl_command(opcode, 6));
  put(static_cast<uint32_t>(r.xmin));
  put(static_cast<uint32_t>(r.ymin));
  put(static_cast<uint32_t>(r.xmax));
  put(static_cast<uint32_t>(r.ymax));
  // The angles stay floats even though the rectangle is in integers, so a reader has to switch to
  // get_float after four words.
  put_float(start);
  put_float(end);
}

void drawlist::floodp(int color, const lpoint& p) {
  put(dl_command(DLfloodp, 3));
  put(static_cast<uint32_t>(color & 255));
  put(static_cast<uint32_t>(p.x));
  put(static_cast<uint32_t>(p.y));
}
