// History tables kept from one stage to the next, so that HISTORY curves of a staged
// run whose grid is rebuilt continue across its stages.
#pragma once
#include "baselib/containers/dvector.h"
#include "baselib/containers/dvector2.h"
#include "baselib/containers/lvector.h"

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
};

namespace plot {

// Saves the history axis, every HISTORY series and VS series, and every output counter.
void save_histories(const plotrecvector& plots, histsaves& saved, const dvector& times);
// Puts the saved tables into the new stage's records and empties the saves (nothing
// is pending while `frames` is empty); a saved
// series whose record, row or column the new stage lacks is "Inconsistent History
// Restore".
void restore_histories(plotrecvector& plots, histsaves& saved, dvector& times);

}  // namespace plot
