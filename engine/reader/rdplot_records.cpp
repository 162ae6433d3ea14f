// Plot statements: the section starts, the plot and geometry records a statement
// makes, the texts it quotes, REPORT items and the completion of a statement.
#include <cstdio>

#include "baselib/runtime/textfile.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/modifier.h"
#include "engine/plot/plotbase.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/rdplot.h"
#include "engine/reader/truncate.h"
#include "engine/record/plotrec.h"
#include "engine/record/tree.h"

using namespace rdsupport;

// Opens plot sections, makes the plot and geometry records of a statement and completes it.
// plot_state carries the work from one parser action to the next: start_section sets the mode,
// then new_plotrec and new_meshrec aim rec and base at fresh entries, which clause actions reach
// through current and geometry. Those two dereference their pointers unchecked, and reset clears
// both, so the records must be made first. packplot comes last: it lists pending arguments,
// settles the geometry, checks the location and makes one record per mode in eigenvalue problems.
void plot_state::reset() {
  mode = kNoSection;
  rec = nullptr;
  base = nullptr;
  timerec = 0;
  vs_count = 0;
  pending.release(true);
  pending_text.resize(0);
  scratch.resize(0);
  file_loc = textlocator{};
  outputs.clear();
}

namespace {

void start_section(parse_pde& p, int mode) {
  plot_state& s = p.plotting;
  s.mode = mode;
  // Plots stand outside the regions, so the region and compartment left over from earlier sections
  // are cleared.
  p.region = 0;
  p.mod->compartment = 0;
  if (p.problem->domain) p.problem->domain->bound_regions();
  // Zero means that no time list is selected; in a time-dependent problem new_plotrec refuses
  // plots until new_timerec sets it.
  s.timerec = 0;
}

int16_t short_value(int x) { return rdexpr::truncate_to<int16_t>(static_cast<double>(x)); }

}  // namespace

namespace rdplot {

plotrec& current(parse_pde& p) { return *p.plotting.rec; }
plotbase& geometry(parse_pde& p) { return *p.plotting.base; }

void startplots(parse_pde& p, parsevalue*, int) {
  TRACE("rdplot::startplots");
  start_section(p, plot_state::kPlots);
  // add_time raises this to the latest time listed, so it starts again from 0 here; startmons
  // leaves it alone.
  p.problem->plot_tmax = 0;
}

void startmons(parse_pde& p, parsevalue*, int) {
  TRACE("rdplot::startmons");
  start_section(p, plot_state::kMonitors);
}

// ---- texts ----

textlocator start_of(const parsevalue& keyword) {
  textlocator at = keyword.loc;
  // The locator marks the end of the keyword, so its length is taken off: a four-letter word
  // ending at column 20 starts after column 16. The result is held at 1 or more.
  at.column -= keyword.text.length();
  if (at.column < 1) at.column = 1;
  return at;
}

void phrase_text(bstring& out, const textlocator& after, const textlocator& end) {
  out.resize(0);
  // The text stays empty if there is no file, if the two places lie in different files, or if the
  // end does not come after the start.
  if (!end.file || after.file != end.file) return;
  if (after.line > end.line || (after.line == end.line && after.column >= end.column)) return;
  end.file->extract(out, after.line, after.column, end.line, end.column);
  int lead = 0;
  for (int i = 0; i < out.length(); ++i)
    if (out[i] == '\t') out[i] = ' ';
  while (lead < out.length() && out[lead] == ' ') ++lead;
  // Characters are indexed from 0, but remove counts positions from 1.
  if (lead > 0) out.remove(1, lead);
}

void append_caption(parse_pde& p, const textlocator& after, const textlocator& end) {
  bstring text;
  phrase_text(text, after, end);
  current(p).captions.append(text);
}

void component_label(bstring& out, const char* text, const char* head) { out.concat(head, "(", text, ")"); }

int repstr(parse_pde& p, bstring& text, bool move, bool strip) {
  plotrec& r = current(p);
  int n = r.reportlabels.length() + 1;
  r.reportlabels.resize(n);
  r.reports.resize(n, -1);
  // The slot starts as null and stays so for a plain string; plotreport0 and plotreport put their
  // expression in it afterwards.
  r.reports[n] = nullptr;
  if (strip && text.length() > 1 && text[0] == '(' && text[text.length() - 1] == ')') {
    text.remove(text.length(), 1);
    text.remove(1, 1);
  }
  if (move) r.reportlabels[n].move(text);
  else r.reportlabels[n].assign(text);
  return n;
}

// ---- records ----

void new_plotrec(parse_pde& p, int kind, const textlocator& where, int painted) {
  TRACE("rdplot::new_plotrec");
  pderec& r = problem(p);
  plot_state& s = p.plotting;
  if (r.plots.used >= plotrecvector::kMaxPlots) Thrower::parse_error(where, "Too Many Plots");
  const int i = r.plots.push();
  plotrec& rec = *r.plots[i];
  s.rec = &rec;
  rec.init(i, kind, painted, &r);
  rec.source = where;
  rec.penwidth = short_value(r.PENWIDTH);
  // VS clauses and pending arguments belong to one statement, so leftovers must not reach the new
  // record.
  s.vs_count = 0;
  s.pending.release(true);
  s.pending_text.resize(0);
  const bool exported = is_export_kind(kind);
  nvector* section = nullptr;
  // The monitor section wins over the kind, so an export written there is listed with the
  // monitors.
  if (s.mode == plot_state::kMonitors) {
    section = &r.plot_lists[pderec::kMonitorItems];
    rec.monitor = 1;
  } else {
    section = &r.plot_lists[exported ? pderec::kExportItems : pderec::kPlotItems];
  }
  section->push(static_cast<uint16_t>(i));
  // Taken after the push, so the position counts from 1 within the plot's own section list.
  rec.section_pos = static_cast<uint16_t>(section->length());
  if (kind == historyplot) r.plot_lists[pderec::kHistoryItems].push(static_cast<uint16_t>(i));
  if (r.timedep) {
    if (s.timerec == 0) Thrower::parse_error(where, "No Plot Time Specified");
    plottimerec& t = r.timerecs[s.timerec];
    (exported ? t.exports : t.plots).push(static_cast<uint16_t>(i));
  }
}

void new_meshrec(parse_pde& p, int density, const textlocator& where, int splittable) {
  TRACE("rdplot::new_meshrec");
  pderec& r = problem(p);
  if (r.plotbases.used >= plotbasevector::kMaxBases) Thrower::parse_error(where, "Too Many Plots");
  const int i = plotbase_table::push(r.plotbases);
  plotbase& b = *r.plotbases[i];
  b.init(i, density, splittable, where);
  p.plotting.base = &b;
}

void start_plotlist(parse_pde& p, tree* t, const bstring& title, const bstring& label) {
  plotrec& r = current(p);
  // Starts the list afresh with one argument, which the record now owns; earlier captions and
  // names beyond the first are dropped.
  r.args.release(true);
  r.args.create(0, 5);
  r.args.push(t);
  r.captions.resize(1, 5);
  r.captions[1].assign(title);
  r.argnames.resize(1, 5);
  r.argnames[1].assign(label);
}

// ---- completion ----

void packplot(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::packplot");
  pderec& r = problem(p);
  plot_state& s = p.plotting;
  plotrec& rec = *s.rec;
  for (int k = 1; k <= s.pending.length(); ++k) {
    tree* t = s.pending[k];
    // The slot is emptied before the tree is handed on, so that releasing the pending list below
    // does not free it.
    s.pending[k] = nullptr;
    list_plot_arg(p, t, s.pending_text[k]);
  }
  s.pending.release(true);
  s.pending_text.resize(0);
  check_outputs(p);
  // The eigenvalue summary stands apart: no geometry, no checks, no copies.
  if (&rec == r.summary) return;
  rec.base = static_cast<uint16_t>(plotbase_table::assign_plot_mesh(r.plotbases));
  s.base = r.plotbases[rec.base];
  const plotbase& b = *s.base;
  if (!is_export_kind(rec.kind)) {
    // Above one dimension an elevation needs a path: a boundary, FROM and TO, or an array grid.
    if (r.dimension > 1 && rec.kind == lineout && !b.onloop && !b.fromto && !b.arraygrid) {
      std::fprintf(thread_out(), "ELEVATION has no path specification\n");
      std::fprintf(thread_out(), "plot=%s export=%d dim=%d onloop=%d fromto=%d arraygrid=%d\n", plotkind_name(rec.kind), 0,
                   r.dimension, b.onloop, b.fromto, b.arraygrid);
      fail(v[1], "ELEVATION has no path specification\nGive FROM ... TO, ON a boundary or an ARRAY");
    }
    // In 3-D a plot needs a surface or a cut plane, except for array and matrix plots and the four
    // kinds listed.
    if (r.dimension == 3 && !rec.arrayplot && !rec.matrixplot && !b.onsurface && !b.oncutplane &&
        rec.kind != lineout && rec.kind != gridplot3 && rec.kind != summaryplot && rec.kind != modesummaryplot)
      fail(v[1], "2D Localization Required");
  }
  if (!r.eigen || rec.kind == summaryplot) return;
  rec.mode = 1;
  plotrec* first = &rec;
  for (int m = 2; m <= r.MODES; ++m) {
    // With MODES = 3, the original serves mode 1 and two copies serve modes 2 and 3. new_plotrec
    // enters each copy in the section and time lists, and also moves s.rec.
    new_plotrec(p, first->kind, first->source, first->painted);
    plotrec& copy = *s.rec;
    copy.copy(*first);
    // Set after the copy, which would otherwise be free to overwrite the mode and parent.
    copy.mode = static_cast<uint16_t>(m);
    copy.parent = first;
  }
  // Later uses of current(p) must find the statement's own record, not the last copy.
  s.rec = first;
}

// ---- REPORT items ----

void plotreport0(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotreport0");
  bstring label;
  // Without a label of its own, the item is labelled with the text of its expression.
  phrase_text(label, v[0].loc, v[1].loc);
  int n = repstr(p, label, true, true);
  p.plotting.rec->reports[n] = v[1].tree;
  v[1].tree = nullptr;
}

void plotreport(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::plotreport");
  int n = repstr(p, v[3].text, false, false);
  p.plotting.rec->reports[n] = v[1].tree;
  v[1].tree = nullptr;
}

void stringreport1(parse_pde& p, parsevalue* v, int) { repstr(p, v[1].text, true, false); }
void stringreport2(parse_pde& p, parsevalue* v, int) { repstr(p, v[2].text, true, false); }

}  // namespace rdplot
