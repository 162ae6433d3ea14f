// The fixed tables of the basis ids: shape, order and node layout of every cell kind,
// reference node and centroid coordinates, sub-cell lists and the triangle node rotation.
#pragma once
#include <cstdint>

// Local coordinates of a point in a cell: the barycentric L1..L4 as L[0]..L[3].
// The first dim are independent; the next one is 1 minus their sum.
struct lcoords {
  double L[4] = {0, 0, 0, 0};
};

enum basis_id : int {
  no_basis = 0,
  lin2,
  lin3,
  lin4,
  tri3,
  tri6,
  tri9,
  tri10,
  tet4,
  tet10,
  tet20,
  linerr,
  trierr,
  teterr,
  linerr2,
  trierr3,
  teterr4,
};

constexpr int kBasisIds = 17;
// Ids 1..10 are the nodal bases that have reference nodes, rules and sub-cells.
constexpr int kNodalBases = 11;

// One column per property, each indexed by the basis id.
struct basis_table {
  char name[kBasisIds][10];
  uint8_t nodes[kBasisIds];
  uint8_t dim[kBasisIds];
  uint8_t vertices[kBasisIds];
  uint8_t order[kBasisIds];
  uint8_t side_nodes[kBasisIds];
  uint8_t subcells[kBasisIds];
  uint8_t linear_basis[kBasisIds];
};
extern const basis_table basisinfo;

// Names of the boundary-condition kinds 0..10, used by dumps of boundary data.
extern const char bckind_names[11][15];

// For ids 1..10: subcells groups of dim+1 node numbers, 1-based (entry 0 unused).
// The tri9 list names node 10, the centroid, which the caller supplies.
extern const uint8_t* const subcell_nodes[kNodalBases];

// The basis id of a dimension (row) and an order (column).
extern const uint8_t basis_by_order[4][4];

// Row r: the node at each position of a triangle renumbered to start at vertex r.
extern const uint8_t ROTMAP[4][10];

// Local coordinates of every node of ids 1..10 (records 1..nodes; 0 unused) and the
// centroid of each dimension. Filled once at start-up by basisfun::node_coords,
// read-only afterwards.
extern lcoords* refcoords[kNodalBases];
extern lcoords centroid_coords[4];

inline bool is_basis_id(int b) { return b >= 0 && b < kBasisIds; }
