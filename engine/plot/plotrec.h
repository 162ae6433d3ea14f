// Plot records: one per item of the MONITORS, PLOTS, HISTORIES and EXPORT sections,
// with the expressions the analysis builds for each region.
#pragma once
#include <cstdint>

#include "baselib/containers/lvector2.h"
#include "baselib/containers/nvector.h"
#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/textlocator.h"
#include "engine/expr/treevector.h"
#include "engine/record/record_table.h"

class pderec;

class plotrec : counted<plotrec> {
 public:
  plotrec() = default;

  pderec* owner = nullptr;
  int16_t index = 0;
  int32_t kind = 0;
  textlocator source;
  bstringvector captions;
  // REPORT labels and expressions; the built reports.
  bstringvector reportlabels;
  treevector reports;
  treevector reportwork;
  // The argument expressions and their texts.
  treevector args;
  bstringvector argnames;
  // HISTORY points: coordinate expressions, and a named point's number instead (0 none).
  treevector atpoints;
  nvector atnames;
  // Per argument, per region: the built trees and their node counts before marking.
  treevector2 regiontrees;
  lvector2 work3;
  // The fits the plot's expressions use, closed under dependence.
  nvector work16;
};

class plotrecvector : public record_table<plotrec, 32> {
 public:
  // Appends a default record and returns its index.
  int push();
};
