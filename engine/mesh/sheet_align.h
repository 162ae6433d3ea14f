// Regions of a surface meshed by copying the matched region of the surface below, so that
// the layer between gets matching meshes top and bottom.
#pragma once

class coremesh;
class domain;
class dvector;
class evaluator;
class lvector;
class lvector2;

namespace sheet_align {

// A surface mesh with its node sizes and, per domain edge of its surface, its nodes
// along that edge in order.
struct sheet {
  coremesh& mesh;
  dvector& S;
  lvector2& edge_nodes;
};

// Copies region r of the surface domain D from the region it matches below: the interior
// nodes (moved onto r's surface unless r is merged there) and the cells, on the edge
// nodes that both meshes share through the edges' `below_edge`. `map` is work space.
// An edge with another number of nodes below, or a cell corner on no matched node, is
// the internal error "Boundary Mismatch".
void copy_region(const sheet& target, const domain& D, const sheet& below, int r, evaluator& ev, lvector& map);

}  // namespace sheet_align
