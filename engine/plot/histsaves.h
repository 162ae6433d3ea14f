// History tables kept from one stage to the next, so that HISTORY curves of a staged
// run whose grid is rebuilt continue across its stages, and so do the netCDF files
// that gain a record per stage.
#pragma once
#include <vector>

#include "baselib/containers/dvector.h"
#include "baselib/containers/dvector2.h"
#include "baselib/containers/lvector.h"
#include "baselib/numerics/dpoint.h"
#include "baselib/runtime/bstring.h"

class CDFdataset;
class plotrecvector;

class histsaves {
 public:
  // One saved series per entry, with the record, row and column it belongs to.
  dvector2 values;
  lvector records;
  lvector rows;
  lvector columns;
  // Per record: its VS values and its output counter.
  dvector2 vsvalues;
  lvector frames;
  dvector times;
  // The open datasets of the CDF exports, handed from their records to the same
  // records of the next stage, with their file names and grid boxes.
  struct open_dataset {
    int record = 0;
    CDFdataset* cdf = nullptr;
    bstring name;
    dpoint3 low;
    dpoint3 high;
  };
  std::vector<open_dataset> datasets;
};

namespace plot {

// Saves the history axis, every HISTORY series and VS series, and every output counter;
// takes the open datasets of the CDF exports out of their records.
void save_histories(const plotrecvector& plots, histsaves& saved, const dvector& times);
// Puts the saved tables into the new stage's records and empties the saves (nothing
// is pending while `frames` is empty); a saved
// series whose record, row or column the new stage lacks is "Inconsistent History
// Restore".
void restore_histories(plotrecvector& plots, histsaves& saved, dvector& times);
// Empties saves that no stage will take (a run ended before its next stage restored them),
// dropping their open datasets: their files are not the run's exports.
void drop_histories(histsaves& saved);

}  // namespace plot
