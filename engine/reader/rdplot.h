// The actions of MONITORS, PLOTS and HISTORIES: plot statements and their clauses,
// exports, histories and plot times, and the reader state they share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/textlocator.h"
#include "engine/record/treevector.h"

class parse_pde;
class parsevalue;
class plotbase;
class plotrec;
class tree;

// What the parse object keeps while it reads plot statements.
struct plot_state {
  enum { kNoSection, kMonitors, kPlots };

  // Back to the state of a new parse.
  void reset();

  int32_t mode = kNoSection;
  // The statement being read and its geometry.
  plotrec* rec = nullptr;
  plotbase* base = nullptr;
  // Index of the plot time record in force (0 none).
  int32_t timerec = 0;
  // Array VS clauses of the statement.
  int32_t vs_count = 0;
  // Arguments split when the statement is complete, with their texts.
  treevector pending;
  bstringvector pending_text;
  bstring scratch;
  // Where the statement's FILE name stands.
  textlocator file_loc;
  // The files the statements read so far write (full names), with their statements' lines
  // and sections: a later statement of the same section may not write over one.
  struct output {
    std::string file;
    int32_t line;
    bool monitor;
  };
  std::vector<output> outputs;
};

namespace rdplot {

// ---- records and statements ----
// The statement being read and its geometry.
plotrec& current(parse_pde& p);
plotbase& geometry(parse_pde& p);
void startplots(parse_pde& p, parsevalue* v, int n);
void startmons(parse_pde& p, parsevalue* v, int n);
void packplot(parse_pde& p, parsevalue* v, int n);
// The completed statement's files: refused where one would replace the script, its
// include or data files, the run's own files, or a file an earlier statement writes.
void check_outputs(parse_pde& p);
void plotreport0(parse_pde& p, parsevalue* v, int n);
void plotreport(parse_pde& p, parsevalue* v, int n);
void stringreport1(parse_pde& p, parsevalue* v, int n);
void stringreport2(parse_pde& p, parsevalue* v, int n);
// A new record of the kind (current from now on), filed in its section and time lists.
void new_plotrec(parse_pde& p, int kind, const textlocator& where, int painted);
// A new geometry (current from now on).
void new_meshrec(parse_pde& p, int density, const textlocator& where, int splittable);
// The record's arguments, captions and labels become the one tree, title and label.
void start_plotlist(parse_pde& p, tree* t, const bstring& title, const bstring& label);
// The script's text between two places: after the token ending at `after` up to
// the end of the token ending at `end`, tabs as blanks, leading blanks removed.
void phrase_text(bstring& out, const textlocator& after, const textlocator& end);
// Appends that text of the script as a caption of the current record.
void append_caption(parse_pde& p, const textlocator& after, const textlocator& end);
// The place where a keyword value's token starts.
textlocator start_of(const parsevalue& keyword);
// out = head "(" text ")".
void component_label(bstring& out, const char* text, const char* head);
// Adds a REPORT item of the current record; its number.
int repstr(parse_pde& p, bstring& text, bool move, bool strip);

// ---- statement forms ----
void onedplot(parse_pde& p, parsevalue* v, int n);
void startctour(parse_pde& p, parsevalue* v, int n);
void startctour2(parse_pde& p, parsevalue* v, int n);
void startsurf(parse_pde& p, parsevalue* v, int n);
void startgrid1(parse_pde& p, parsevalue* v, int n);
void startgrid(parse_pde& p, parsevalue* v, int n);
void startgrid3(parse_pde& p, parsevalue* v, int n);
void startvec2(parse_pde& p, parsevalue* v, int n);
void startvec1(parse_pde& p, parsevalue* v, int n);
void startsummary(parse_pde& p, parsevalue* v, int n);
void labeledsummary(parse_pde& p, parsevalue* v, int n);
void startmodesummary(parse_pde& p, parsevalue* v, int n);
void labeledmodesummary(parse_pde& p, parsevalue* v, int n);
void startelev(parse_pde& p, parsevalue* v, int n);
void firstelev(parse_pde& p, parsevalue* v, int n);
void nextelev(parse_pde& p, parsevalue* v, int n);
// Appends the argument, split into components where its value class asks for it.
void list_plot_arg(parse_pde& p, tree* t, const bstring& text);

// ---- modifiers ----
void plotmods(parse_pde& p, parsevalue* v, int n);
void plotmerge(parse_pde& p, parsevalue* v, int n);
void pplotmods(parse_pde& p, parsevalue* v, int n);
void pplotmods2(parse_pde& p, parsevalue* v, int n);
void plotvals(parse_pde& p, parsevalue* v, int n);
void startlevels(parse_pde& p, parsevalue* v, int n);
void nextlevel(parse_pde& p, parsevalue* v, int n);
void pointspec0(parse_pde& p, parsevalue* v, int n);
void pointspec1(parse_pde& p, parsevalue* v, int n);
void pointspec2(parse_pde& p, parsevalue* v, int n);
void pointspec3(parse_pde& p, parsevalue* v, int n);
void plotrange(parse_pde& p, parsevalue* v, int n);
void ploterange(parse_pde& p, parsevalue* v, int n);
void plotfrange(parse_pde& p, parsevalue* v, int n);
void plotefrange(parse_pde& p, parsevalue* v, int n);
void zoomonly(parse_pde& p, parsevalue* v, int n);
void plotzoom(parse_pde& p, parsevalue* v, int n);
void plotzoom3(parse_pde& p, parsevalue* v, int n);
void plotframe(parse_pde& p, parsevalue* v, int n);
void plotframe3(parse_pde& p, parsevalue* v, int n);
void plotview(parse_pde& p, parsevalue* v, int n);
void plotviewangle2(parse_pde& p, parsevalue* v, int n);
void plotviewangle3(parse_pde& p, parsevalue* v, int n);
void plotview0(parse_pde& p, parsevalue* v, int n);
void plotviewangle0(parse_pde& p, parsevalue* v, int n);
void plotviewangle1(parse_pde& p, parsevalue* v, int n);
void plotas(parse_pde& p, parsevalue* v, int n);
void plotvs(parse_pde& p, parsevalue* v, int n);
void plotat(parse_pde& p, parsevalue* v, int n);

// ---- placement ----
void fromto1d(parse_pde& p, parsevalue* v, int n);
void ploton(parse_pde& p, parsevalue* v, int n);
void onname(parse_pde& p, parsevalue* v, int n);
void plotonregionum(parse_pde& p, parsevalue* v, int n);
void plotonregioname(parse_pde& p, parsevalue* v, int n);
void plotonlayernum(parse_pde& p, parsevalue* v, int n);
void plotonlayername(parse_pde& p, parsevalue* v, int n);
void plotonsurfnum(parse_pde& p, parsevalue* v, int n);
void plotonsurfname(parse_pde& p, parsevalue* v, int n);
void plotonsurfeqn(parse_pde& p, parsevalue* v, int n);
void plotoneqn(parse_pde& p, parsevalue* v, int n);
void contourongrid(parse_pde& p, parsevalue* v, int n);

// ---- histories ----
void starthists(parse_pde& p, parsevalue* v, int n);
void packhist(parse_pde& p, parsevalue* v, int n);
void histarg1(parse_pde& p, parsevalue* v, int n);
void histarg2(parse_pde& p, parsevalue* v, int n);
void histat(parse_pde& p, parsevalue* v, int n);
void nextat1(parse_pde& p, parsevalue* v, int n);
void nextat2(parse_pde& p, parsevalue* v, int n);
void histwindow(parse_pde& p, parsevalue* v, int n);
void histvs(parse_pde& p, parsevalue* v, int n);

// ---- exports and printed output ----
void startexport(parse_pde& p, parsevalue* v, int n);
void startexport0(parse_pde& p, parsevalue* v, int n);
void nextexport(parse_pde& p, parsevalue* v, int n);
void pronly(parse_pde& p, parsevalue* v, int n);
void plotprint(parse_pde& p, parsevalue* v, int n);
void printstar(parse_pde& p, parsevalue* v, int n);
void printnum(parse_pde& p, parsevalue* v, int n);
void printnum2(parse_pde& p, parsevalue* v, int n);
void printfile(parse_pde& p, parsevalue* v, int n);
void printformat(parse_pde& p, parsevalue* v, int n);
// Sets a picture format's width and second value (left as it was when null); true
// when the name is no picture format.
bool exportmods(parse_pde& p, const bstring& name, double width, const double* second);

// ---- plot times ----
void new_timerec(parse_pde& p);
void fortime(parse_pde& p, parsevalue* v, int n);
void fortimet(parse_pde& p, parsevalue* v, int n);
void nextime(parse_pde& p, parsevalue* v, int n);
void bytime(parse_pde& p, parsevalue* v, int n);

}  // namespace rdplot
