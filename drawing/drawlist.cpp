// Display lists: block chains, moving the load list into view, erasing and reading back.
#include "drawing/drawlist.h"

#include <bit>

#include "baselib/containers/lpointvector.h"
#include "baselib/containers/spointvector.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"

// Keeps drawing commands as 32-bit words in two chains of fixed-size blocks: new commands collect
// on the load list, and swap or merge turns them into the display list that readers walk. swap
// hands over the whole chain, while merge copies word by word behind what is already displayed.
// dcurrent is both the read cursor and the tail that put_copy appends to, so a read begins with
// rewind, and one that stops early needs end_read. A non-null busy holds off moving and erasing.
drawlist::~drawlist() {
  free_chain(dhead);
  free_chain(lhead);
}

void drawlist::free_chain(drawblock* b) {
  while (b) {
    // The link is saved first because b is gone after the delete. A caller whose list lives on
    // must reset its own head and tail.
    drawblock* next = b->next;
    delete b;
    b = next;
  }
}

namespace {
// Links a new block after the tail of a chain (or starts the chain) and makes it the tail.
void append_block(drawblock*& head, drawblock*& tail, uint16_t& count) {
  auto* b = new drawblock;
  if (!tail) {
    head = b;
  } else {
    tail->next = b;
    b->prior = tail;
  }
  tail = b;
  ++count;
}
}  // namespace

void drawlist::add_load_block() { append_block(lhead, ltail, lcount); }
void drawlist::add_display_block() { append_block(dhead, dcurrent, dcount); }

void drawlist::put_float(float x) { put(std::bit_cast<uint32_t>(x)); }

void drawlist::erase_display() {
  // A busy list keeps its picture and the call does nothing, unlike erase_load, swap and merge,
  // which raise.
  if (busy) return;
  free_chain(dhead);
  dhead = dcurrent = nullptr;
  dcount = 0;
}

void drawlist::erase_load() {
  TRACE("drawlist::erase_load");
  if (busy) raise_uncle("Erase Busy Drawlist");
  free_chain(lhead);
  lhead = ltail = lread = nullptr;
  lcount = 0;
}

void drawlist::swap() {
  TRACE("drawlist::swap");
  if (busy) raise_uncle("SWAP of busy drawlist!\n");
  drawblock* old = dhead;
  // An empty load list is moved as it stands, so the display list is then empty too.
  dhead = lhead;
  // The cursor lands on the last block, where put_copy can append; a reader has to rewind first.
  dcurrent = ltail;
  dcount = lcount;
  lhead = ltail = old;  // erase_load frees the former display chain
  lread = nullptr;
  erase_load();
}

void drawlist::merge() {
  TRACE("drawlist::merge");
  if (busy) raise_uncle("MERGE of busy drawlist!\n");
  if (!lhead) return;
  lread = lhead;
  lread->lindex = 0;
  // Words of the load list in order; 0 past its end.
  auto next = [this]() -> uint32_t {
    while (lread) {
      if (lread->lindex < lread->windex) return lread->words[lread->lindex++];
      lread = lread->next;
      if (lread) lread->lindex = 0;
    }
    return 0;
  };
  while (lread) {
    uint32_t command = next();
    // An exhausted load list yields 0, which reads as DLend, so this test ends the loop with or
    // without a stored end word. The end word is not copied, because readers would stop there and
    // miss commands merged later.
    if ((command & 0xFFFF) == DLend) break;
    put_copy(command);
    // Data words are copied by count, unexamined, so one whose low half is 0 does not end the
    // merge.
    for (uint32_t k = command >> 16; k > 0; --k) put_copy(next());
  }
  erase_load();
}

void drawlist::rewind() {
  dcurrent = dhead;
  if (dhead) dhead->rindex = 0;
}

uint32_t drawlist::get() {
  while (dcurrent) {
    if (dcurrent->rindex < dcurrent->windex) return dcurrent->words[dcurrent->rindex++];
    // The cursor stays on the last block rather than turning null, since put_copy would otherwise
    // start a new chain over the old head.
    if (!dcurrent->next) return 0;
    dcurrent = dcurrent->next;
    // An earlier pass may have left this index at the block's end; resetting it on entry means
    // rewind need only reset the first block.
    dcurrent->rindex = 0;
  }
  return 0;
}

float drawlist::get_float() { return std::bit_cast<float>(get()); }

int drawlist::get_command(int& count) {
  uint32_t w = get();
  // For example, 0x00020004 is opcode 4 (DLmove) with 2 data words.
  count = static_cast<int>(w >> 16);
  return static_cast<int>(w & 0xFFFF);
}

void drawlist::end_read() {
  if (!dcurrent) return;
  while (dcurrent->next) dcurrent = dcurrent->next;
}

void drawlist::get_rect(srect& r) {
  r.xmin = get_float();
  r.ymin = get_float();
  r.xmax = get_float();
  r.ymax = get_float();
}

void drawlist::get_rectp(lrect& r) {
  r.xmin = static_cast<int32_t>(get());
  r.ymin = static_cast<int32_t>(get());
  r.xmax = static_cast<int32_t>(get());
  r.ymax = static_cast<int32_t>(get());
}

void drawlist::get_points(int n, spointvector& points) {
  if (points.capacity() < n) points.resize(0, n);
  points.len = 0;
  // n counts data words, two to a point, so n = 6 gives three points.
  for (int i = 0; i + 1 < n; i += 2) {
    float x = get_float();
    points.push(spoint{x, get_float()});
  }
}

void drawlist::get_pointsp(int n, lpointvector& points) {
  if (points.capacity() < n) points.resize(0, n);
  points.len = 0;
  for (int i = 0; i + 1 < n; i += 2) {
    // x is read in its own statement because the evaluation order of function arguments is not
    // fixed.
    auto x = static_cast<int32_t>(get());
    points.push(x, static_cast<int32_t>(get()));
  }
}

void drawlist::get_text(int n, bstring& text) {
  if (n <= 0) {
    text.resize(0);
    return;
  }
  // No print command carries more than 64 words; more from a damaged file are skipped.
  int keep = n < kMaxText / 4 + 1 ? n : kMaxText / 4 + 1;
  text.resize(0, 4 * keep);
  uint32_t w = 0;
  for (int i = 0; i < keep; ++i) {
    w = get();
    for (int k = 0; k < 4; ++k) text.push(static_cast<char>((w >> (8 * k)) & 0xFF));
  }
  // The surplus words are still consumed, so that the next get_command starts on a command word.
  for (int i = keep; i < n; ++i) get();
  int last = 0;
  while (last < 4 && ((w >> (8 * last)) & 0xFF) != 0) ++last;
  // The first zero byte of the last word ends the text: "abcde" comes as two words, the second
  // with one character, giving 4 * 1 + 1 = 5.
  text.resize(4 * (keep - 1) + last);
}

void drawlist::outline(FILE* file, const char* name) const {
  std::fprintf(file, "OUTLINE %s(%p)\n", name ? name : "", static_cast<const void*>(this));
  std::fprintf(file, "LOAD LIST (%d Buffers):\n", lcount);
  for (const drawblock* b = lhead; b; b = b->next)
    std::fprintf(file, "  LBLOCK(%p) Prior=%p Next=%p windex=%d\n", static_cast<const void*>(b),
                 static_cast<const void*>(b->prior), static_cast<const void*>(b->next), b->windex);
  std::fprintf(file, "DISPLAY LIST (%d Buffers):\n", dcount);
  for (const drawblock* b = dhead; b; b = b->next)
    std::fprintf(file, "  DBLOCK(%p) Prior=%p Next=%p rindex=%d\n", static_cast<const void*>(b),
                 static_cast<const void*>(b->prior), static_cast<const void*>(b->next), b->rindex);
}
