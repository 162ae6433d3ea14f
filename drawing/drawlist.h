// Display lists: blocks of 32-bit command words, their load and display chains, and the page of three lists.
#pragma once
#include <cstdint>
#include <cstdio>

class bfilio;
class bstring;
class spointvector;
class lpointvector;
struct spoint;
struct srect;
struct lpoint;
struct lrect;

// Opcodes of the command words (bits 0-15); bits 16-31 hold the data-word count.
enum DLop : uint16_t {
  DLend = 0,
  DLcolorop,
  DLdot,
  DLdotp,
  DLmove,
  DLmovep,
  DLdraw,
  DLdrawp,
  DLline,
  DLlinep,
  DLrect,
  DLrectp,
  DLrectfill,
  DLrectfillp,
  DLellipse,
  DLellipsep,
  DLellipsefill,
  DLellipsefillp,
  DLarc,
  DLarcp,
  DLarcfill,
  DLarcfillp,
  DLpoly,
  DLpolyp,
  DLpolyfill,
  DLpolyfillp,
  DLflood,
  DLfloodp,
  DLgetimage,
  DLputimage,
  DLprint,
  DLclipwin,
  DLclipwinp,
  DLunclip,
  DLtxfont,
  DLtxcenter,
  DLtxcolor,
  DLstartplot,
  DLlast
};

constexpr uint32_t dl_command(int op, int count) {
  return static_cast<uint32_t>(op & 0xFFFF) | static_cast<uint32_t>(count & 0xFFFF) << 16;
}

struct drawblock {
  static constexpr int kWords = 2048;
  drawblock* next = nullptr;
  drawblock* prior = nullptr;
  uint16_t windex = 0;
  uint16_t rindex = 0;
  uint16_t lindex = 0;
  uint32_t words[kWords];
};

class drawlist {
 public:
  // Longest text a print command carries, and the most points one point command carries.
  static constexpr int kMaxText = 255;
  static constexpr int kMaxPoints = 16383;

  drawlist() = default;
  drawlist(const drawlist&) = delete;
  drawlist& operator=(const drawlist&) = delete;
  // Frees both chains; a list being destroyed is painted no more, busy or not.
  ~drawlist();

  // Appending: put to the load list (drawing thread), put_copy to the display list.
  void put(uint32_t word) {
    if (!ltail || ltail->windex == drawblock::kWords) add_load_block();
    ltail->words[ltail->windex++] = word;
  }
  void put_copy(uint32_t word) {
    if (!dcurrent || dcurrent->windex == drawblock::kWords) add_display_block();
    dcurrent->words[dcurrent->windex++] = word;
  }
  void put_float(float x);

  // Emitters: one command word and its data words on the load list.
  void color(int index, int width, int style);
  void moveto(const spoint& p);
  void drawto(const spoint& p);
  void line(const spoint& p, const spoint& q);
  void rect(const srect& r, int opcode);
  void clipwin(const srect& r);
  void arc(const srect& r, float start, float end, int opcode);
  void poly(const spointvector& points, int opcode);
  void flood(int color, const spoint& p);
  void unclip();
  void txfont(int family, int size, int style, int angle);
  void txcenter(float fx, float fy);
  void txcolor(int index);
  void text(const char* text);
  void text(const bstring& text);
  void movetop(const lpoint& p);
  void drawtop(const lpoint& p);
  void linep(const lpoint& p, const lpoint& q);
  void rectp(const lrect& r, int opcode);
  void clipwinp(const lrect& r);
  void arcp(const lrect& r, float start, float end, int opcode);
  void polyp(const lpointvector& points, int opcode);
  void floodp(int color, const lpoint& p);

  // Moving and erasing (GUI thread).
  void swap();
  void merge();
  void erase_display();
  void erase_load();

  // Reading the display list, one reader at a time.
  void rewind();
  uint32_t get();
  float get_float();
  // Opcode of the next command word (0 at the end) and its data-word count.
  int get_command(int& count);
  void get_rect(srect& r);
  void get_rectp(lrect& r);
  void get_points(int n, spointvector& points);
  void get_pointsp(int n, lpointvector& points);
  void get_text(int n, bstring& text);
  // A reader that stops before the end puts the cursor back on the last block.
  void end_read();

  static bool empty(const drawlist* list) { return !list || !list->dhead; }

  // Plot-file streams: header, view id, commands, end word.
  static void write(drawlist* list, bfilio& stream, int view);
  static void read(drawlist* list, bfilio& stream, int view);
  void outline(FILE* file, const char* name) const;

  drawblock* dhead = nullptr;
  drawblock* dcurrent = nullptr;
  drawblock* lhead = nullptr;
  drawblock* ltail = nullptr;
  drawblock* lread = nullptr;
  uint16_t dcount = 0;
  uint16_t lcount = 0;
  const void* busy = nullptr;

 private:
  void add_load_block();
  void add_display_block();
  static void free_chain(drawblock* head);
};

// The three display lists of one plot page.
class PageList {
 public:
  PageList();
  ~PageList();
  PageList(const PageList&) = delete;
  PageList& operator=(const PageList&) = delete;

  void swap();
  void merge();
  void erase_display();
  // Destroys the three lists (GUI thread).
  void release();
  // release on the GUI thread, from elsewhere through the task queue.
  void destroy();
  void outline(FILE* file, const char* name) const;

  drawlist* list(int kind) const { return kind == 0 ? PlotList : kind == 1 ? GridList : kind == 2 ? LabelList : nullptr; }

  drawlist* PlotList = nullptr;
  drawlist* GridList = nullptr;
  drawlist* LabelList = nullptr;
};
