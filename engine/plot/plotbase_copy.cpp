// The copy of computational cells into a plotting mesh: every cell or the
// selected ones, in their order, each remembering the cell it came from.
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/mesh/compmesh.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/plotmesh.h"
#include "engine/record/pderec.h"

// Rebuilds pmesh as a copy of refmesh, whole or limited to the cells and nodes marked in selcells
// and selnodes. It counts first so that the new arrays get their capacity once, then creates nodes
// before cells, because cells translate their corner numbers through node_map. In both maps 0
// stands for something that was not copied.
void plotbase::copy_pmesh(bool all) {
  TRACE("plotbase::copy_pmesh");
  compmesh& R = *refmesh;
  delete pmesh;
  pmesh = new plotmesh(R.basis, R.domain);
  plotmesh& P = *pmesh;
  P.problem = pdedat;
  if (R.domain) {
    P.NREGIONS = R.domain->regions.used;
    P.NMATERIALS = R.domain->material_count;
  }
  P.coord_dim = pdedat ? pdedat->dimension : R.dim;
  auto poll = [&](int i) {
    if ((i & 4095) == 0) pdedat::check_interrupt(pdedat);
  };
  lvector node_map, cell_map;
  node_map.resize(R.NODES);
  node_map.fill(0);
  cell_map.resize(R.NCELLS);
  cell_map.fill(0);
  int nodes = 0, cells = 0;
  for (int i = 1; i <= R.NODES; ++i) nodes += all || selnodes.test(i);
  for (int c = 1; c <= R.NCELLS; ++c) cells += all || selcells.test(c);
  P.node_resize(0, nodes);
  P.cell_resize(0, cells);
  for (int i = 1; i <= R.NODES; ++i) {
    if (!all && !selnodes.test(i)) continue;
    poll(i);
    const int n = P.new_node(R.POS[i], R.KINDEX[i]);
    node_map[i] = n;
    P.NODEKIND[n] = R.NODEKIND[i];
  }
  if (all) pdedat::check_interrupt(pdedat);
  const int sides = R.dim + 1;
  for (int c = 1; c <= R.NCELLS; ++c) {
    if (!all && !selcells.test(c)) continue;
    poll(c);
    const int p = P.new_cell(R.CELLREG[c]);
    P.CELLMAT[p] = R.CELLMAT[c];
    P.XBASIS[p] = R.XBASIS[c];
    cell_map[c] = p;
    for (int j = 1; j <= R.nodes_per_cell; ++j) {
      // A node left out of the selection maps to 0. The slot keeps that 0, and the node-to-cell
      // entry is skipped.
      const int n = node_map[R.NODIX(c, j)];
      P.NODIX(p, j) = n;
      if (n > 0) P.new_nodecell(n, p);
    }
    P.SOURCECELL[p] = c;
    for (int k = 1; k <= sides; ++k) P.BDID(p, k) = R.BDID(c, k);
  }
  // Neighbours wait for a second pass, since a cell can border one with a higher number whose
  // cell_map entry is not filled until the first pass ends.
  for (int p = 1; p <= P.NCELLS; ++p) {
    const int c = P.SOURCECELL[p];
    for (int k = 1; k <= sides; ++k) {
      const int n = R.NABOR(c, k);
      // In 1-D a negative neighbour keeps its sign through the translation: with cell_map[7] = 3,
      // -7 becomes -3.
      if (n > 0)
        P.NABOR(p, k) = cell_map[n];
      else if (n < 0 && R.dim == 1)
        P.NABOR(p, k) = -cell_map[-n];
      else
        P.NABOR(p, k) = 0;
    }
  }
  for (int i = 1; i <= 4; ++i) pcorners[i] = ccorners[i] > 0 ? cell_map[ccorners[i]] : 0;
}
