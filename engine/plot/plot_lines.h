// Line plots: the frame and curves of values against a coordinate or time, as HISTORY
// and array plots draw them.
#pragma once

class bstring;
class dvector;
class dvector2;
class plotrec;
struct rangeinfo;

namespace plot {

// The frame of the window (xmin, ymin, xmax, ymax) with axes, and the curves tagged
// with "1" at position p and the curve letter at position q (0: left out).
void line_plot(plotrec& r, const rangeinfo& window, const dvector& x, const dvector2& curves, const char* xname, int p,
               int q, int colours);
// More curves in the current frame, tagged with the set character at position p;
// curve i takes colour first + i of `colours`.
void add_line_plot(plotrec& r, const dvector& x, const dvector2& curves, char set, int p, int q, int first,
                   int colours);

}  // namespace plot
