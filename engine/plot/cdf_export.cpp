// netCDF exports: dimensions and variables of the grid, sampling along the innermost
// axis with a bounded nudge for lines that miss the domain, and the running ranges.
#include "engine/plot/cdf_export.h"

#include <cfloat>

#include "baselib/containers/dvector.h"
#include "baselib/runtime/trace.h"
#include "engine/plot/cdfdataset.h"

namespace exporter {

namespace {

// A line that misses the domain is moved by a tenth of a step at most this often, one
// whole step in all; then it is written as missing (a ZOOM box partly beside the
// domain would otherwise be nudged for ever).
constexpr int kMaxNudges = 10;

void put_values(CDFdataset& cdf, bool doubles, const dvector& v) {
  if (doubles) cdf.putdoubles(v);
  else cdf.putfloats(v);
}

double component(const dpoint3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

double axis_step(const cdf_layout& L, int axis) {
  return cdf_step(component(L.low, axis), component(L.high, axis), L.count[axis]);
}

double coordinate(const cdf_layout& L, int axis, int i) {
  return component(L.low, axis) + (i - 1) * axis_step(L, axis);
}

// Samples item j along the innermost axis at the outer coordinates `at`; a line that
// finds nothing is nudged along the next axis out towards the middle.
void sample_line(cdf_sampler& s, const cdf_layout& L, int dims, int j, dpoint3 at, int outer_index, dvector& line,
                 double& low, double& high) {
  const int inner = dims - 1;
  const int n = L.count[inner];
  const double missing = cdf_missing();
  const int nudge_axis = inner - 1;
  double step = 0;
  if (nudge_axis >= 0) {
    step = 0.1 * axis_step(L, nudge_axis);
    if (outer_index > L.count[nudge_axis] / 2) step = -step;
  }
  for (int tries = 0;; ++tries) {
    bool any = false;
    for (int i = 1; i <= n; ++i) {
      double c = coordinate(L, inner, i);
      dpoint3 p = at;
      (inner == 0 ? p.x : inner == 1 ? p.y : p.z) = c;
      double v;
      if (s.value(j, p, v)) {
        line[i] = v;
        any = true;
      } else {
        line[i] = missing;
      }
    }
    if (any || nudge_axis < 0 || step == 0 || tries == kMaxNudges) break;
    (nudge_axis == 0 ? at.x : at.y) += step;
  }
  for (int i = 1; i <= n; ++i)
    if (line[i] != missing) {
      if (line[i] < low) low = line[i];
      if (line[i] > high) high = line[i];
    }
}

}  // namespace

double cdf_missing() { return static_cast<double>(1e37f); }

double cdf_step(double low, double high, int n) { return n > 1 ? (high - low) / (n - 1) : 0; }

bool cdf_init(CDFdataset& cdf, const cdf_layout& L, const char* path) {
  TRACE("exporter::cdf_init");
  if (!cdf.create(path, 65536)) return false;
  const int type = L.doubles ? cdf_double : cdf_float;
  const int dims = L.coordnames.length();
  cdf.add_att_text(0, "title", L.title.c_str());
  nvector all;
  if (!L.record_name.empty()) {
    int d = cdf.add_dim(L.record_name.c_str(), 0);
    cdf.add_var(L.record_name.c_str(), type, d);
    all.push(static_cast<uint16_t>(d));
  }
  for (int k = 0; k < dims; ++k) {
    int d = cdf.add_dim(L.coordnames[k + 1].c_str(), L.count[k]);
    cdf.add_var(L.coordnames[k + 1].c_str(), type, d);
    all.push(static_cast<uint16_t>(d));
  }
  const double missing = cdf_missing();
  cdf.export_vars.resize(0);
  cdf.export_min.resize(0);
  cdf.export_max.resize(0);
  for (int j = 1; j <= L.names.length(); ++j) {
    int v = cdf.add_var(L.names[j].c_str(), type, all);
    cdf.add_att_double2(v, "valid_range", -0.99 * missing, 0.99 * missing);
    cdf.add_att_double(v, "missing_value", missing);
    cdf.export_vars.push(static_cast<uint16_t>(v));
    cdf.export_min.push(missing);
    cdf.export_max.push(-missing);
  }
  if (!cdf.write_header(0)) return false;
  for (int k = 0; k < dims; ++k) {
    dvector axis(L.count[k], L.count[k]);
    for (int i = 1; i <= L.count[k]; ++i) axis[i] = coordinate(L, k, i);
    put_values(cdf, L.doubles, axis);
  }
  return true;
}

bool cdf_record(CDFdataset& cdf, const cdf_layout& L, double record_value, int records, cdf_sampler& sampler) {
  TRACE("exporter::cdf_export");
  const int dims = L.coordnames.length();
  if (!L.record_name.empty()) {
    if (L.doubles) cdf.putdouble(record_value);
    else cdf.putfloat(static_cast<float>(record_value));
  } else {
    records = 0;
  }
  dvector line(L.count[dims - 1], L.count[dims - 1]);
  for (int j = 1; j <= L.names.length(); ++j) {
    double& low = cdf.export_min[j];
    double& high = cdf.export_max[j];
    const int nx = dims >= 2 ? L.count[0] : 1;
    const int ny = dims >= 3 ? L.count[1] : 1;
    for (int ix = 1; ix <= nx; ++ix)
      for (int iy = 1; iy <= ny; ++iy) {
        dpoint3 at{dims >= 2 ? coordinate(L, 0, ix) : 0, dims >= 3 ? coordinate(L, 1, iy) : 0, 0};
        sample_line(sampler, L, dims, j, at, dims >= 3 ? iy : ix, line, low, high);
        put_values(cdf, L.doubles, line);
      }
  }
  cdf.flush();
  cdf.set_data_mode();
  for (int j = 1; j <= L.names.length(); ++j)
    cdf.add_att_double2(cdf.export_vars[j], "valid_range", cdf.export_min[j], cdf.export_max[j]);
  return cdf.write_header(records);
}

}  // namespace exporter
