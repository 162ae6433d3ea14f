// Plot production: the entry points through which the run stages and the solvers
// show monitors and plots and run exports, the one dispatcher of an item by its
// kind, and the drawers that need no plotting mesh (summaries, labels, histories).
#pragma once
#include <cstdint>

class bstring;
class drawing;
class dvector;
class dvector2;
class nvector;
class pderec;
class plotattr;
class plotrec;
struct rangeinfo;

namespace doplot {

// Attribute records of the problem, by the kinds that use them.
enum attribute { kGridAttr, kElevationAttr, kContourAttr, kSurfaceAttr, kHistoryAttr, kSummaryAttr };

// Shows the items as monitors unless less than `interval` ms passed since the last
// display (BUSYMON shows always); the ms the display took, 0 when none was shown.
int show_monitors(pderec* p, const nvector& list, uint32_t interval);
// Shows the items of a plot event and stores them as one group in the plot file.
void show_plots(pderec* p, const nvector& list);
// The eigenvalue forms: the mode list, then every mode's items, then those of no mode.
// The plot file gets one group per mode (the mode list, that mode's items and those of
// no mode), so that a group fills the panes once; monitors go there only under HARDMONITOR.
void show_eig_plots(pderec* p);
void show_eig_monitors(pderec* p);
// Runs the export items of a plot event.
void do_exports(pderec* p, const nvector& list);
// Produces one item: with `write` a graphic item goes into the plot file, with
// `frame` its output counter advances and its pictures are exported.
void do_plot(plotrec& r, bool write, bool frame);
// Stores an item as last drawn in the plot file again (an item of no mode in each mode's group).
void write_plot(plotrec& r);

// Centred message frames in place of a plot.
void empty_frame(drawing& d, plotattr* attr);
void message_frame(drawing& d, plotattr* attr, const char* message);
void error_frame(drawing& d);
void export_pictures(plotrec& r);
// The colour map of the item on its attribute record.
void colour_map(plotrec& r, pderec* p, plotattr& attr);
// The caption block, the swap of the new lists into view and, with `frame`, the pictures.
void finish(plotrec& r, pderec* p, bool frame);
// The kinds drawn on a plot mesh or a path, and array plots; false for any other kind.
bool draw_item(plotrec& r, rangeinfo& second, bool frame);
// An ELEVATION of ARRAY values over the base array or the index.
void array_plot(plotrec& r, pderec* p, const rangeinfo& range);

// SUMMARY pages, the caption block of every graphic plot and its status line.
void summary_plot(plotrec& r, pderec* p);
void plot_labels(plotrec& r, pderec* p, bool with_reports);
void status_string(pderec* p, bstring& text, bstring& scratch);

// Histories: one point per time step or stage, thinning past HISTORY_LIMIT, drawing.
void history_point(pderec* p, dvector2& solution, double axis);
void compress_history(pderec* p);
void time_plot(plotrec& r, pderec* p, const rangeinfo& range);
// The integral of y over x from index first for n points (piecewise quadratic).
double integrate_series(const dvector& x, const dvector& y, int first, int n);

}  // namespace doplot
