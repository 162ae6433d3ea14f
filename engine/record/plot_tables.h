// The problem's tables of plots and of plot geometries, declared here because the problem
// record holds them; the records in them and the geometry table's operations (plotbase.h,
// plotbase_table) belong to the plots.
#pragma once

#include "engine/record/record_table.h"

class pderec;
class plotbase;
class plotrec;

class plotrecvector : public record_table<plotrec, 32> {
 public:
  // The index field is 16 bits wide.
  static constexpr int kMaxPlots = 65535;

  // Appends a default record and returns its index.
  int push();
};

class plotbasevector : public record_table<plotbase, 32> {
 public:
  static constexpr int kMaxBases = 65535;

  // The problem that owns the vector; its records evaluate in it.
  pderec* problem = nullptr;
};
