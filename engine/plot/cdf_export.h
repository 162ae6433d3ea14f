// The content of a netCDF export: items sampled on a regular grid over the plot box, one
// record per export of a time-dependent, staged or eigenvalue run, in one open dataset.
#pragma once
#include <cstdint>

#include "baselib/numerics/dpoint.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"

class CDFdataset;

// Values of the exported items at grid points of the plot box.
class cdf_sampler {
 public:
  virtual ~cdf_sampler() = default;
  // Item j's value at p; false when p lies in no cell.
  virtual bool value(int item, const dpoint3& p, double& out) = 0;
};

struct cdf_layout {
  bstring title;
  bstringvector coordnames;  // one per dimension
  // Name of the record dimension (time, "Stage" or "Mode"); empty: no records.
  bstring record_name;
  bstringvector names;
  uint8_t doubles = 0;  // values as doubles, else floats
  int32_t count[3] = {1, 1, 1};
  dpoint3 low;
  dpoint3 high;
};

namespace exporter {

// The missing value, as a float holds it.
double cdf_missing();
// Grid step of an axis of n points over [low, high]: 0 for a single point.
double cdf_step(double low, double high, int n);
// Creates the file and writes the header and the coordinate values; false when the
// file cannot be made or the header not written.
bool cdf_init(CDFdataset& cdf, const cdf_layout& layout, const char* path);
// Writes one export (the record's coordinate first when the file has records) and
// rewrites the header with `records` and each item's range so far.
bool cdf_record(CDFdataset& cdf, const cdf_layout& layout, double record_value, int records, cdf_sampler& sampler);

}  // namespace exporter
