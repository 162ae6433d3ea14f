// The result files of a run: the plot-file header with the pane and stored-plot
// numbers of the plots, the eigenvalue file and the restart file.
#include <cerrno>
#include <cstdio>
#include <string>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/replaced_file.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "drawing/fdrawing.h"
#include "engine/record/tree.h"
#include "engine/record/plotkind.h"
#include "engine/plot/exporter.h"
#include "engine/record/failed_output.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"
#include "engine/record/plot_file.h"
#include "engine/record/runpage.h"
#include "engine/solve/control.h"
#include "engine/solve/measures.h"
#include "engine/solve/steady_display.h"
#include "engine/mesh/xfer.h"
#include "engine/record/plotrec.h"
#include "engine/record/treevector.h"

namespace control {

namespace {

// The version text of the identity: the leading digits and points of the version.
bstring identity_text() {
  bstring version;
  for (int i = 0; i < product_version.length(); ++i) {
    const char c = product_version[i];
    if ((c < '0' || c > '9') && c != '.') break;
    version.push(c);
  }
  bstring text;
  text.concat(product_name.c_str(), " ", version.c_str());
  return text;
}

const char* title_of(const plotrec* r) { return r && r->captions.length() >= 1 ? r->captions[1].c_str() : ""; }

// Numbers every record of one list. In an eigenvalue run the modes of an item share the
// pane and the stored place of its first mode: the file holds one group per mode.
void number_list(pderec* p, const nvector& items, nvector& panes, int& pane, int& stored, bool store) {
  for (int k = 1; k <= items.length(); ++k) {
    plotrec* r = p->plots[items[k]];
    if (r->parent) {
      r->pane = r->parent->pane;
      r->stored = r->parent->stored;
      continue;
    }
    r->pane = static_cast<int16_t>(++pane);
    r->stored = static_cast<int16_t>(store ? ++stored : 0);
    if (p->eigen) eig_caption(p, r->mode, pane, r);
    else if (p->plotpanel) p->plotpanel->post_setcaption(pane, title_of(r));
    if (p->plotpanel) p->plotpanel->setplot(pane, r);
    panes.push(static_cast<uint16_t>(pane));
  }
}

// The items of a list that have a pane: all but the further modes of an item.
int with_pane(const pderec* p, const nvector& items) {
  int n = 0;
  for (int k = 1; k <= items.length(); ++k) n += p->plots[items[k]]->parent ? 0 : 1;
  return n;
}

}  // namespace

int64_t plot_header_size(const pderec* p) { return 2 + identity_text().length() + 2 + p->header.length() + 10; }

void initialize_plots(pderec* p) {
  TRACE("control::initialize_plots");
  const nvector& monitors = p->plot_lists[pderec::kMonitorItems];
  const nvector& plots = p->plot_lists[pderec::kPlotItems];
  nvector& monitor_panes = p->plot_lists[pderec::kMonitorPanes];
  nvector& plot_panes = p->plot_lists[pderec::kPlotPanes];
  monitor_panes.resize(0);
  plot_panes.resize(0);
  const int n_monitors = with_pane(p, monitors);
  const int n_plots = with_pane(p, plots);
  if (p->stage == 1 && p->plotpanel) p->plotpanel->post_createplotpanel(n_monitors + n_plots + (p->eigen ? 1 : 0));
  int pane = 0, stored = 0;
  p->eig_pane = 0;
  if (p->eigen) {
    // The mode list has the first pane, in front of both lists.
    p->eig_pane = ++pane;
    ++stored;
    monitor_panes.push(1);
    plot_panes.push(1);
    if (p->HARDMONITOR) {
      p->HARDMONITOR = 0;
      frontend().infomsg(product_name.c_str(), "HARDMONITOR is not supported in Eigenvalue problems.");
    }
  }
  number_list(p, monitors, monitor_panes, pane, stored, p->HARDMONITOR != 0);
  number_list(p, plots, plot_panes, pane, stored, true);
  p->stored_plots = stored;
  // The status displays draw on the page's Mesh pane; the console has none.
  if (boundwindow* mesh_pane = p->plotpanel ? p->plotpanel->plotwindow(0) : nullptr) {
    if (!p->status_drawing) p->status_drawing = new fdrawing(mesh_pane, &p->plotattr[0], p->plotpanel);
    p->drawing_ref = p->status_drawing;
  }
  if (p->stage != 1) return;
  plot_file::write(p, [p, stored](bfilio& s) {
    // Every word of the header is written low byte first.
    s.set_byteorder(0);
    s.putstring(identity_text());
    s.putstring(p->header);
    s.putshort(static_cast<int16_t>(stored));
    s.putshort(static_cast<int16_t>(p->eigen ? p->MODES : 0));
    s.putshort(static_cast<int16_t>(p->timedep ? 1 : 0));
    s.putshort(static_cast<int16_t>(p->STAGES));
    s.putshort(0);
  });
  plot_file::mark_whole(p);
}

void eig_caption(pderec* p, int mode, int pane, const plotrec* plot) {
  TRACE("control::eig_caption");
  if (!p->plotpanel) return;
  const std::string caption = mode <= 0 ? std::string(title_of(plot)) : format_text("%s #%d", title_of(plot), mode);
  p->plotpanel->post_setcaption(pane, caption.c_str());
}

void eig_write(pderec* p) {
  TRACE("control::eig_write");
  bstring name;
  name.concat(p->folder.c_str(), p->pdename.c_str(), ".eig");
  // Written beside its name and renamed when whole: a file that did not reach the disk
  // whole is not left as if it had, and the last run's stays.
  std::string temp;
  FILE* f = exporter::open_output(name, "w", temp);
  if (!f) {
    const int error = errno;
    failed_output::say(p, format_text("Can't open Eigenvalue File %s\n%s", name.c_str(), std::strerror(error)).c_str());
    return;
  }
  std::fprintf(f, "%s\n", p->header.c_str());
  std::fputs("\nEIGENVALUES\n", f);
  for (int i = 1; i <= p->MODES && i <= p->eigvalues.length(); ++i) std::fprintf(f, "%4d: %.9e\n", i, p->eigvalues[i]);
  if (!exporter::close_output(f, temp)) {
    const int error = errno;
    failed_output::say(p, (format_text("Can't write Eigenvalue File %s\n%s", name.c_str(), std::strerror(error)) +
                           replaced_file::left_note(temp)).c_str());
  }
}

void restart_dump(pderec* p) {
  TRACE("control::restart_dump");
  if (p->eigen) {
    frontend().infomsg(product_name.c_str(), "Restart Dump is not implemented for Eigenvalue runs.");
    return;
  }
  plotrec r;
  r.init(0, xferexport, 0, p);
  r.filename.concat(p->pdename.c_str(), ".rst");
  r.file_given = 1;
  const int n = p->variables.used;
  const int regions = p->n_regions;
  r.regiontrees.resize(n, n);
  for (int v = 1; v <= n; ++v) {
    r.argnames.append(p->variables[v]->name);
    r.args.push(new tree(varble, static_cast<short>(v)));
    treevector& per_region = r.regiontrees[v];
    for (int c = 1; c <= regions; ++c) per_region.push(new tree(varble, static_cast<short>(v)));
  }
  const int failed = p->owner ? p->owner->failed_outputs.load() : 0;
  if (!display().transfer_export(&r)) {
    frontend().infomsg(product_name.c_str(), "Plots and exports are not available in this version.");
    return;
  }
  // The writer said why the file could not be written.
  if (p->owner && p->owner->failed_outputs.load() > failed) return;
  bstring path;
  path.concat(p->folder.c_str(), r.filename.c_str());
  frontend().infomsg(product_name.c_str(),
                     format_text("A restart file has been written to\n%s\nUse TRANSFERMESH or TRANSFERMESHTIME\nin a copy "
                                 "of your original script\nto restart from this file.",
                                 path.c_str())
                         .c_str());
}

}  // namespace control
