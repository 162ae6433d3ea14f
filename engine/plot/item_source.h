// The items of an export record evaluated at mesh nodes, each node seen from a given
// cell of the computational mesh, on the solver thread's plot evaluation context.
#pragma once
#include "baselib/containers/bvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"
#include "engine/plot/export_source.h"
#include "engine/plot/point_probe.h"

class coremesh;
class plotmesh;
class plotrec;

class item_source : public export_source {
 public:
  // `constant` marks items written once instead of per node (null: none). With `split`,
  // the cells and nodes asked about are those of a split copy of `mesh`: its SOURCECELL
  // names the mesh's cell each was split from, and a node the split added (the centre
  // of a cubic triangle) is valued at its place inside that cell.
  item_source(plotrec& r, coremesh& mesh, const bvector* constant, const plotmesh* split = nullptr);
  void node_values(int cell, int node, double* out) override;
  // In an axisymmetric system a node on the axis is valued just off it, at the
  // domain's coordinate tolerance, where expressions such as 1/r are finite.
  void lift_off_axis() { lift_off_axis_ = true; }
  // A pause, stop or close request takes effect between blocks.
  void block_done() override;

 private:
  void lift(pderec* p, int node);

  plotrec& rec_;
  coremesh& mesh_;
  const bvector* constant_;
  const plotmesh* split_;
  point_probe probe_;
  bool lift_off_axis_ = false;
};

namespace exporter {
// Marks the items whose expression is one constant in every region (those are written
// once, with `values`); true when there is at least one.
bool constant_items(plotrec& r, bvector& constant, dvector& values);
}  // namespace exporter
