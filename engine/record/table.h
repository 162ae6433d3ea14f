// The data sets of a problem's TABLE files and the problem's list of them.
#pragma once
#include <cstdint>

#include "baselib/runtime/bstring.h"

class dlintab;
struct dNurbCurve;
class dNurbSurf;
class pderec;

// One data set: a linear table, or a fitted spline curve or surface.
class table {
 public:
  table() = default;
  ~table() { destruct(); }
  table(const table&) = delete;
  table& operator=(const table&) = delete;

  // Deletes the spline curve and surface, or the linear table, uncounting each.
  void destruct();
  // Takes over every field of the other record and leaves it empty.
  void take(table& other);
  // The parameter an axis depends on (the last axis that names one), 0 for none.
  int parameter() const;

  int32_t index = 0;
  int32_t spline = 0;
  int32_t dimension = 0;
  // Per axis: 1-3 a coordinate, 4 time, k+4 variable k, k+100 parameter k; 0 unknown.
  int16_t codes[3] = {};
  bstring name;
  dlintab* linear = nullptr;
  dNurbCurve* curve = nullptr;
  dNurbSurf* surface = nullptr;
  pderec* owner = nullptr;
};

// 1-based; element 0 is not used.
class Tablevec {
 public:
  static constexpr int kGrowth = 8;

  Tablevec() = default;
  ~Tablevec();
  Tablevec(const Tablevec&) = delete;
  Tablevec& operator=(const Tablevec&) = delete;

  // The next record, its index set and its name a copy of the given one.
  table& push(const bstring& name);
  table& operator[](int i) { return items[i]; }
  const table& operator[](int i) const { return items[i]; }

  uint16_t count = 0;
  uint16_t capacity = 0;
  table* items = nullptr;
};

namespace tables {

void resize(Tablevec& list, int count, int capacity);
// Destroys every record and the array; a record that fails is reported and the rest go on.
void destruct(Tablevec& list);

}  // namespace tables
