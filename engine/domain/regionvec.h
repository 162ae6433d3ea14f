// Regions: the material compartments of a domain with their loops, faces and spacing controls.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/bvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/containers/nvector.h"
#include "baselib/numerics/dbox.h"
#include "baselib/runtime/bstring.h"
#include "engine/record/record_table.h"

enum regionkind : int32_t { includereg, excludereg, featurereg, voidreg, pinchedreg };
// The printed name of a region kind ("includereg" ...); "?" outside the table.
const char* region_kind_name(int kind);

class regionrec : counted<regionrec> {
 public:
  void print(FILE* file) const;

  bstring name;
  int32_t number = 0;
  int32_t tag = 0;
  int32_t base = 0;
  int32_t layer = 0;
  int32_t attribute = 0;
  int32_t match = 0;
  int32_t kind = includereg;
  uint8_t void_flag = 0;
  uint8_t flag = 0;
  dbox3 box;
  lvector loops;
  lvector faces;
  nvector spaces;
  // One byte per problem variable: 1 where the variable is active in the region.
  bvector variable_flags;
};

class regionvec : public record_table<regionrec, 32> {
 public:
  regionvec() = default;
  ~regionvec() { release(); }

  regionrec& operator()(int i) const { return *items[i]; }

  // A base of 0 or less makes the region its own base.
  int new_region(int kind, int base, int layer);
  int copy_region(const regionrec& source);
  void release();
};
