// Display lists: emitted words, blocks, swap and merge, and the busy mark.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "baselib/containers/lpointvector.h"
#include "baselib/containers/spointvector.h"
#include "drawing/drawing.h"
#include "drawing/drawlist.h"
#include "support/drawlist_decoder.h"
#include "support/raised.h"

namespace {
// Builds lists through their emitters and checks the words they store, mostly as bit patterns, so
// that a float compares exactly. New words go to the load list at lhead; swap and merge move them
// to the display list at dhead, which the list's own readers walk after a rewind. Each command
// word carries a count, and a reader must take exactly that many data words before asking for the
// next command.
uint32_t fw(float x) { return std::bit_cast<uint32_t>(x); }

// The x values equal the 1-based position of each point, so a lost or repeated point shows up as a
// wrong number.
void ramp(spointvector& v, int n) {
  for (int i = 1; i <= n; ++i) v.push(spoint{static_cast<float>(i), 0.5f});
}
}  // namespace

TEST(DrawList, EmittersWriteTheirCommandAndDataWords) {
  struct Case {
    const char* what;
    void (*emit)(drawlist&);
    std::vector<uint32_t> words;
  };
  // The upper 16 bits of a command word count its data words, the lower 16 name the command:
  // 0x00020004 is command 4 with two words. A pen packs its second argument into the top byte, the
  // third below it and the first into the lowest, so 7, 3, 2 gives 0x03020007. Text puts its first
  // character in the lowest byte and ends with a zero, so four characters need a second word.
  const std::vector<Case> cases = {
      {"pen", [](drawlist& l) { l.color(7, 3, 2); }, {0x00010001, 0x03020007}},
      {"pen fields cut to 8 bits", [](drawlist& l) { l.color(0x1FF, 0x102, 0); }, {0x00010001, 0x020000FF}},
      {"font", [](drawlist& l) { l.txfont(2, 40, 7, 90); }, {0x00010022, 0x0228705A}},
      {"move", [](drawlist& l) { l.moveto({0.25f, 1.0f}); }, {0x00020004, fw(0.25f), fw(1.0f)}},
      {"rect fill", [](drawlist& l) { l.rect(srect{{0, 0.5f, 1, 0.75f}}, DLrectfill); },
       {0x0004000C, 0, fw(0.5f), fw(1), fw(0.75f)}},
      {"arc keeps float angles", [](drawlist& l) { l.arcp(lrect{{1, 2, 3, 4}}, 0.5f, 1.5f, DLarcp); },
       {0x00060013, 1, 2, 3, 4, fw(0.5f), fw(1.5f)}},
      {"text of 3", [](drawlist& l) { l.text("abc"); }, {0x0001001E, 0x00636261}},
      {"text of 4", [](drawlist& l) { l.text("abcd"); }, {0x0002001E, 0x64636261, 0}},
      {"empty text", [](drawlist& l) { l.text(""); }, {}},
      {"unclip", [](drawlist& l) { l.unclip(); }, {0x00000021}},
      {"text colour", [](drawlist& l) { l.txcolor(300); }, {0x00010024, 44}},
      {"centre", [](drawlist& l) { l.txcenter(0.5f, -1); }, {0x00020023, fw(0.5f), fw(-1)}},
      {"no points", [](drawlist& l) { l.poly(spointvector(), DLpoly); }, {}},
  };
  for (const auto& c : cases) {
    // A fresh list for each case leaves nothing but this emitter's words in the chain. An empty
    // expectation means that not even a command word is written.
    drawlist l;
    c.emit(l);
    EXPECT_EQ(chain_words(l.lhead), c.words) << c.what;
  }
}

TEST(DrawList, FontAngleMinus90BecomesTheWord270) {
  drawing d;
  d.setfont(1, 45, 0, static_cast<int16_t>(-90));
  auto cmds = decode_load(*d.list());
  ASSERT_EQ(cmds.size(), 1u);
  // The word reads 0x01 for the family, 0x2D for 45, then 0x10E for 270, which is -90 brought into
  // the positive range.
  EXPECT_EQ(cmds[0].words[0], 0x012D010Eu);
}

TEST(DrawList, LongTextsAreCutTo255CharactersIn64Words) {
  drawlist l;
  std::string s(300, 'x');
  // A running alphabet, unlike a single repeated letter, reveals words that were swapped or
  // written twice.
  for (int k = 0; k < 300; ++k) s[k] = static_cast<char>('A' + k % 26);
  l.text(s.c_str());
  auto cmds = decode_load(l);
  ASSERT_EQ(cmds.size(), 1u);
  // 255 characters and the closing zero make 256 bytes, or 64 words of four.
  EXPECT_EQ(cmds[0].count(), 64);
  EXPECT_EQ(cmds[0].words[63] >> 24, 0u);  // the highest byte of the last word is always zero
  EXPECT_EQ(cmds[0].text(), s.substr(0, 255));
}

TEST(DrawList, PointListsSplitAfter16383Points) {
  for (int n : {16383, 16384}) {
    drawlist l;
    spointvector v;
    ramp(v, n);
    l.poly(v, DLpolyfill);
    auto cmds = decode_load(l);
    std::vector<int> counts;
    for (auto& c : cmds) {
      EXPECT_EQ(c.op, DLpolyfill);
      counts.push_back(c.count() / 2);
    }
    // A point takes two words, so 16383 points give 32766 data words under one command, and one
    // point more opens a second command.
    std::vector<int> expected = {16383};
    if (n == 16384) expected.push_back(1);
    EXPECT_EQ(counts, expected);
    // The second command goes on with the point after the last one of the first.
    EXPECT_EQ(cmds.back().f(cmds.back().count() - 2), static_cast<float>(n));
  }
}

TEST(DrawList, The2049thWordStartsASecondBlock) {
  drawlist l;
  for (int i = 0; i < 2048; ++i) l.put(static_cast<uint32_t>(i));
  // A block that is exactly full does not bring the next one with it; that comes with the next
  // word.
  EXPECT_EQ(l.lcount, 1);
  l.put(2048);
  EXPECT_EQ(l.lcount, 2);
  EXPECT_EQ(l.ltail->prior, l.lhead);
  EXPECT_EQ(l.ltail->windex, 1);
  EXPECT_EQ(chain_words(l.lhead).size(), 2049u);
}

TEST(DrawList, SwapReplacesAndMergeAppendsTheWholeLoadList) {
  drawlist l;
  l.color(0, 0, 0);  // zero data words travel like any other
  l.moveto({0, 0});
  l.swap();
  EXPECT_EQ(l.lhead, nullptr);
  EXPECT_EQ(l.lcount, 0);
  auto first = chain_words(l.dhead);
  // Two words for the pen and three for the move.
  EXPECT_EQ(first.size(), 5u);
  for (int i = 0; i < 1500; ++i) l.line({0, 0}, {1, 1});
  l.merge();
  EXPECT_EQ(l.lhead, nullptr);
  auto merged = chain_words(l.dhead);
  ASSERT_EQ(merged.size(), 5u + 1500 * 5);
  // 7505 words fit into four blocks of 2048. The 7500 load words alone need four, so hanging them
  // behind the display block would make five: the merge has to pack the words together.
  EXPECT_EQ(l.dcount, 4);
  EXPECT_EQ(std::vector<uint32_t>(merged.begin(), merged.begin() + 5), first);
  // The merged display list reads back whole, and its cursor ends on its last block.
  l.rewind();
  size_t n = 0;
  for (int count = 0; l.get_command(count) != DLend; ++n)  // the two first commands and the 1500 lines
    for (int k = 0; k < count; ++k) l.get();
  EXPECT_EQ(n, 1502u);
  EXPECT_EQ(l.dcurrent->next, nullptr);

  l.merge();  // empty load list: nothing changes
  EXPECT_EQ(chain_words(l.dhead), merged);
  l.swap();  // empty load list: the display list goes
  EXPECT_EQ(l.dhead, nullptr);
  EXPECT_EQ(l.dcount, 0);
}

TEST(DrawList, ABusyListRefusesChangesAndStaysUnchanged) {
  drawlist l;
  l.moveto({0.5f, 0.5f});
  l.swap();
  l.drawto({1, 1});
  auto display = chain_words(l.dhead), load = chain_words(l.lhead);
  int marker = 0;
  // Here the address of a local serves as the mark; the refusals below need nothing from its
  // value.
  l.busy = &marker;
  rt_exception e = raised([&] { l.swap(); });
  EXPECT_EQ(e.kind, 1);
  EXPECT_STREQ(e.text(), "SWAP of busy drawlist!\n");
  EXPECT_EQ(raised_text([&] { l.merge(); }), "MERGE of busy drawlist!\n");
  EXPECT_EQ(raised_text([&] { l.erase_load(); }), "Erase Busy Drawlist");
  l.erase_display();  // silently refused
  EXPECT_EQ(chain_words(l.dhead), display);
  EXPECT_EQ(chain_words(l.lhead), load);
  // marker is declared after l and is destroyed first, so the mark is taken off before it could
  // point at a dead variable.
  l.busy = nullptr;
}

TEST(DrawList, ReadersOfTheDisplayListDecodeRectanglesPointsAndTexts) {
  drawlist l;
  l.rect(srect{{0.1f, 0.2f, 0.3f, 0.4f}}, DLrect);
  spointvector three;
  ramp(three, 3);
  l.poly(three, DLpoly);
  l.text("hello");
  l.swap();
  l.rewind();
  int count = 0;
  srect r;
  ASSERT_EQ(l.get_command(count), DLrect);
  l.get_rect(r);
  EXPECT_EQ(r.ymax, 0.4f);
  spointvector pts;
  ASSERT_EQ(l.get_command(count), DLpoly);
  l.get_points(count, pts);
  ASSERT_EQ(pts.len, 3);
  // Point vectors count from 1, so index 3 is the last of three points.
  EXPECT_EQ(pts[3].x, 3.0f);
  bstring t;
  ASSERT_EQ(l.get_command(count), DLprint);
  l.get_text(count, t);
  EXPECT_STREQ(t.c_str(), "hello");
  EXPECT_EQ(t.length(), 5);
  EXPECT_EQ(l.get_command(count), DLend);
  EXPECT_EQ(l.get(), 0u);  // past the end: zeros, cursor stays on the last block
}
