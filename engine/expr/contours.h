// Level lines of a two-dimensional data table: open lines from boundary to boundary
// and closed lines inside, traced through the bilinear cells of the table.
#pragma once
#include "baselib/containers/bvector.h"
#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dpointvector2.h"
#include "baselib/numerics/dlintab.h"

// A grid node of the table: column i (X), row j (Y).
struct gridnode {
  int i;
  int j;
};

// Every polyline along which the table takes the value c; returns their number.
int contour_lines(dpointvector2& out, dlintab& table, double c);
// Follows one line from the edge A-B (A below c and B not, or the reverse) through
// the cells beyond it, marking each edge it crosses; the number of points, 0 when
// the edge is marked or does not cross the level.
int trace_contour(dpointvector& line, dlintab& table, bvector2& marks, gridnode A, gridnode B, double c);
