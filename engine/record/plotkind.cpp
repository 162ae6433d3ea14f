// Plot kind names and the export kinds.
#include "engine/record/plotkind.h"

#include <bitset>

namespace {

const char* const kNames[kPlotKinds] = {
    "noplot", "lineout", "gridplot1", "gridplot", "gridplot3", "contourplot", "surfaceplot", "vectorplot", "flowplot",
    "historyplot", "summaryplot", "modesummaryplot", "cdfexport", "tecpexport", "tblexport", "xferexport", "vtkexport",
    "vtklinexport"};

// Built once, so that every export test is one membership test.
const std::bitset<kPlotKinds> kExportKinds = [] {
  std::bitset<kPlotKinds> s;
  for (int k : {cdfexport, tecpexport, tblexport, xferexport, vtkexport, vtklinexport}) s.set(k);
  return s;
}();

}  // namespace

const char* plotkind_name(int kind) { return kind >= 0 && kind < kPlotKinds ? kNames[kind] : kNames[noplot]; }

bool is_export_kind(int kind) { return kind >= 0 && kind < kPlotKinds && kExportKinds.test(kind); }
