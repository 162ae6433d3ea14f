// Display lists in plot-file streams: exact bytes, byte order, round trips and damaged files.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

#include "baselib/containers/lpointvector.h"
#include "baselib/containers/spointvector.h"
#include "drawing/playlist.h"
#include "eps_render.h"
#include "page_streams.h"
#include "support/drawlist_decoder.h"
#include "support/raised.h"
#include "task_loop.h"

namespace {
// Checks plot pages as they travel from a drawing to a stream, back into a page and on to EPS.
// Pages are compared as hex text grouped into four-byte words, as in-memory chains, or as whole
// byte strings. A page holds three lists that are read in the order they were written, and swap
// comes between filling or reading a page and using its dhead chains. The last test feeds broken
// streams through the same path and requires a clean error or the end of the file.
std::string hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The cast matters: a negative char would widen to an int such as FFFFFFE4, and the four-byte
    // buffer would keep only "FFF".
    std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(bytes[i]));
    out += b;
    out += (i % 4 == 3) ? (i + 1 < bytes.size() ? " | " : "") : " ";
  }
  return out;
}

// Plot 3 of the small page, word by word: header, view id, commands, end word.
const char* const kSmallPage =
    "25 00 01 00 | 0C 00 00 00 | 01 00 01 00 | 07 00 00 01 | 04 00 02 00 | 00 00 00 3F | 00 00 80 3E | 00 00 00 00 | "
    "25 00 01 00 | 0D 00 00 00 | 00 00 00 00 | "
    "25 00 01 00 | 0E 00 00 00 | 1E 00 01 00 | 61 62 00 00 | 00 00 00 00";

// Every emitter, with point lists long enough to take the page past 40,000 words.
void fill_every_emitter(drawing& d) {
  // Each vector holds 17,000 points of two coordinates, so one point list carries 34,000 values.
  spointvector f;
  lpointvector p;
  for (int i = 1; i <= 17000; ++i) {
    f.push(spoint{i / 17000.0f, 0.5f});
    p.push(i, 2 * i);
  }
  for (int k = 0; k < 3; ++k) {
    // uselist picks the list that d.list() returns, so it has to come first.
    d.uselist(k);
    drawlist& l = *d.list();
    // The colour index differs from list to list, so lists exchanged on the way through a stream
    // would show up in the comparisons.
    l.color(k, 2, 1);
    l.moveto({0.1f, 0.2f});
    l.drawto({0.3f, 0.4f});
    l.line({0, 0}, {1, 1});
    for (int op : {DLrect, DLrectfill, DLellipse, DLellipsefill}) l.rect(srect{{0.1f, 0.1f, 0.9f, 0.9f}}, op);
    l.clipwin(srect{{0, 0, 1, 1}});
    l.arc(srect{{0, 0, 1, 1}}, 0, 1, DLarcfill);
    // List 1 gets the filled form and the others the outline, so both opcodes appear on the page.
    l.poly(f, k == 1 ? DLpolyfill : DLpoly);
    l.flood(3, {0.5f, 0.5f});
    l.unclip();
    l.txfont(1, 40, 2, 270);
    l.txcenter(0.5f, 1);
    l.txcolor(9);
    l.text("every emitter (with parentheses) \\ and a long tail of text");
    l.movetop({1, 2});
    l.drawtop({3, 4});
    l.linep({1, 2}, {3, 4});
    l.rectp(lrect{{1, 2, 3, 4}}, DLrectfillp);
    l.clipwinp(lrect{{0, 0, 100, 100}});
    l.arcp(lrect{{1, 2, 3, 4}}, 0.25f, 0.75f, DLarcp);
    l.polyp(p, DLpolyfillp);
    l.floodp(4, {5, 6});
  }
  d.page->swap();
}
}  // namespace

TEST(PlotStream, SmallPageHasTheseBytes) {
  TempFolder dir;
  drawing d;
  fill_small_page(d);
  // The three view ids of plot 3 are 12, 13 and 14 (0C, 0D, 0E); the list in the middle is empty
  // and consists of header, id and end word.
  EXPECT_EQ(hex(write_stream(dir, "page.pg6", [&](bfilio& s) { d.writeplot(s, 3); })), kSmallPage);
}

TEST(PlotStream, WritingFromAnEngineThreadGoesThroughTask24) {
  TempFolder dir;
  // Must be alive during the write: it serves the task that the worker's call posts and records
  // its code.
  DrawingTaskFrontend fe;
  drawing d;
  fill_small_page(d);
  // The worker's call hands the writing over as a task, and the loop in run_off_task_thread runs
  // that task on the test's own thread.
  std::string bytes = write_stream(dir, "page.pg6", [&](bfilio& s) { run_off_task_thread([&] { d.writeplot(s, 3); }); });
  EXPECT_EQ(hex(bytes), kSmallPage);
  EXPECT_EQ(fe.tasks, std::vector<int>{24});
}

TEST(PlotStream, OtherByteOrderReadsBackEqual) {
  TempFolder dir;
  drawing d;
  fill_every_emitter(d);
  // Byte orders are numbered 0 and 1, so this picks the one the machine does not use.
  int other = 1 - bfilio::kMachineOrder;
  std::string bytes = write_stream(dir, "swapped.pg6", [&](bfilio& s) { d.GUIwriteplot(s, 0); }, other);
  ASSERT_GE(bytes.size(), 4u);
  // Order 1 stores the high byte first: the header word 0x00010025 becomes 00 01 00 25.
  EXPECT_EQ(hex(bytes.substr(0, 4)), other == 1 ? "00 01 00 25" : "25 00 01 00");
  bfilio in;
  ASSERT_TRUE(in.openget(4096, dir.file("swapped.pg6").c_str()));
  // Set before the first read; otherwise the header word would arrive with its bytes reversed and
  // be refused.
  in.set_byteorder(other);
  PageList back;
  std::string error;
  ASSERT_EQ(read_page(back, in, 0, error), 0) << error;
  back.swap();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(chain_words(back.list(k)->dhead), chain_words(d.page->list(k)->dhead)) << k;
}

TEST(PlotStream, EveryEmitterRoundTripsByteForByte) {
  TempFolder dir;
  drawing d;
  fill_every_emitter(d);
  std::string first = write_stream(dir, "a.pg6", [&](bfilio& s) { d.GUIwriteplot(s, 5); });
  // Four bytes a word: the page exceeds 160,000 bytes, so the round trip covers long point lists
  // too.
  EXPECT_GT(first.size(), 4u * 40000);
  drawing again;
  bfilio in;
  ASSERT_TRUE(in.openget(4096, dir.file("a.pg6").c_str()));
  std::string error;
  ASSERT_EQ(read_page(*again.page, in, 5, error), 0) << error;
  again.page->swap();
  std::string second = write_stream(dir, "b.pg6", [&](bfilio& s) { again.GUIwriteplot(s, 5); });
  // Comparing through EXPECT_TRUE keeps a failure from printing both long byte strings.
  EXPECT_TRUE(first == second);
}

TEST(PlotStream, EmptyListsAreThreeWordsAndAHeaderCountIsNotChecked) {
  TempFolder dir;
  std::string bytes = write_stream(dir, "e.pg6", [&](bfilio& s) {
    // A null list is written as an empty one: header, id 9 and the end word.
    drawlist::write(nullptr, s, 9);
    s.putint(0x00050025);  // opcode 37 with a count other than 1
    s.putint(2);
    s.putint(0);
  });
  EXPECT_EQ(hex(bytes.substr(0, 12)), "25 00 01 00 | 09 00 00 00 | 00 00 00 00");
  bfilio in;
  ASSERT_TRUE(in.openget(4096, dir.file("e.pg6").c_str()));
  drawlist a, b;
  // Both lists share one stream, so they are read in the order written, with the matching ids 9
  // and 2.
  drawlist::read(&a, in, 9);
  drawlist::read(&b, in, 2);
  EXPECT_EQ(a.lhead, nullptr);
  EXPECT_EQ(b.lhead, nullptr);
}

// Damaged files: each read raises with nothing appended to the list it was reading, or
// stops at the end of the file; whatever was read then goes to EPS, which finishes or
// raises an internal error, and Ghostscript renders every file written.
TEST(PlotStream, DamagedStreamsFailCleanlyAndWhatWasReadStillExports) {
  TempFolder dir;
  drawing d;
  fill_small_page(d);
  std::string page = write_stream(dir, "page.pg6", [&](bfilio& s) { d.writeplot(s, 3); });

  // Pane 3 is the plot number the page was written with, so a case that leaves it alone fails by
  // its bytes.
  struct Case {
    std::string name, bytes;
    int pane = 3;
    bool drop_grid = false;
  };
  std::vector<Case> cases;
  // The page has 16 words, so this makes 64 cases, from an empty file to one lacking its last
  // byte, with cuts inside words as well.
  for (size_t cut = 0; cut < page.size(); ++cut) cases.push_back({"cut" + std::to_string(cut), page.substr(0, cut)});
  cases.push_back({"wrong view", page, 4});
  std::string bad_header = page;
  bad_header[0] = 0x26;
  cases.push_back({"header opcode 38", bad_header});
  cases.push_back({"absent list", page, 3, true});
  std::string huge = page.substr(0, 8);
  // The length 4 is needed: the second byte is zero, and a plain C string would end there. The
  // word reads as opcode 22 with count 0xFFFF.
  huge += std::string("\x16\x00\xFF\xFF", 4);  // a point list announcing 65535 words, then the end
  cases.push_back({"65535 words at the end", huge});
  // A fixed seed gives the same bytes on each run, so a failing case can be repeated by its name.
  std::mt19937 rng(20240531);
  for (int r = 0; r < 24; ++r) {
    // Rounds 0, 3, 6 and so on start without a header: 8 of the 24. The other 16 get past the
    // header check and reach the commands.
    std::string bytes = r % 3 == 0 ? std::string() : page.substr(0, 8);  // mostly a valid header first
    int n = 16 + static_cast<int>(rng() % 4000);
    for (int i = 0; i < n; ++i) bytes += static_cast<char>(rng() & 255);
    cases.push_back({"random" + std::to_string(r), bytes});
  }

  std::vector<std::string> eps_files;
  int errors = 0, ends = 0;
  for (size_t c = 0; c < cases.size(); ++c) {
    const Case& k = cases[c];
    std::string path = dir.write("damaged.pg6", k.bytes);
    bfilio in;
    ASSERT_TRUE(in.openget(4096, path.c_str()));
    PageList back;
    if (k.drop_grid) {
      delete back.GridList;
      // Cleared after the delete so that nothing later follows a pointer to the freed list.
      back.GridList = nullptr;
    }
    std::string error;
    int failed = read_page(back, in, k.pane, error);
    if (failed) {
      ++errors;
      EXPECT_TRUE(error == "Bad View Header" || error == "Bad Drawlist") << k.name << ": " << error;
      // read_page returns 0 on success and otherwise the number of the failed list counted from 1,
      // hence the minus one. The pointer is null when the grid list was dropped.
      drawlist* l = back.list(failed - 1);
      if (l) {
        EXPECT_EQ(l->lhead, nullptr) << k.name;
      }
    } else {
      ++ends;
      EXPECT_TRUE(in.at_end()) << k.name;
    }
    back.swap();
    std::string eps = dir.file("out" + std::to_string(c));
    playlist replay(6);
    // An error of kind 1 is accepted because random words may form commands that EPS output
    // refuses; kind 0 means nothing was raised.
    rt_exception e = raised([&] { replay.exporteps(eps.c_str(), 640, 480, back.PlotList, back.GridList, back.LabelList); });
    EXPECT_TRUE(e.kind == 0 || e.kind == 1) << k.name << ": " << (e.text() ? e.text() : "");
    eps_files.push_back(eps + ".eps");
  }
  // Both outcomes must have occurred, or one branch of the loop would have gone untested.
  EXPECT_GT(errors, 0);
  EXPECT_GT(ends, 0);
  // A single Ghostscript run takes the whole set; exit code 0 and empty output mean it had nothing
  // to report about the files.
  render_result r = run_ghostscript(eps_files, "/dev/null");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "");
}
