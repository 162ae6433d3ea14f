// The kinds of plot records, their names and the set of export kinds.
#pragma once
#include <cstdint>

enum plotkind : int32_t {
  noplot, lineout, gridplot1, gridplot, gridplot3, contourplot, surfaceplot, vectorplot, flowplot, historyplot,
  summaryplot, modesummaryplot, cdfexport, tecpexport, tblexport, xferexport, vtkexport, vtklinexport,
  kPlotKinds
};

// The kind's name; kinds out of range read "noplot".
const char* plotkind_name(int kind);
// Kinds that write files instead of drawing.
bool is_export_kind(int kind);
