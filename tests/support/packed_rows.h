// A sparse matrix's rows packed as a held solve packs them for its sweep plans,
// shared by the sweep-plan tests and benchmarks.
#pragma once
#include <cstdint>
#include <vector>

#include "baselib/sparse/sparsemx.h"
#include "baselib/sparse/sweep_plan.h"

// len + 1 slots a row (slot 0 unused), an empty row none.
struct packed_rows {
  std::vector<sweep_row> rows;
  std::vector<int32_t> keys;
  std::vector<double> values;
  explicit packed_rows(const SparseMx& m) : rows(m.nrows + 1) {
    for (int i = 1; i <= m.nrows; ++i) {
      const ldvector& r = m.row[i];
      rows[i] = {0, r.len};
      if (r.len == 0) continue;
      keys.push_back(0);
      values.push_back(0);
      for (int k = 1; k <= r.len; ++k) {
        if (r.keys[k] < i) rows[i].lower = k;
        keys.push_back(r.keys[k]);
        values.push_back(r.values[k]);
      }
    }
  }
  bool build(sweep_plan& plan, bool upper, int workers, ServiceThreadVector* pool = nullptr) const {
    return plan.build(rows.data(), int(rows.size()) - 1, keys.data(), values.data(), upper, workers, pool);
  }
};
