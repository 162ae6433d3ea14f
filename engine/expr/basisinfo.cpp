// The constant basis tables; the coordinate tables start zero until start-up fills them.
#include "engine/expr/basisinfo.h"

// Holds the constant data that other code looks up by basis id, dimension and order, or triangle
// rotation. The initialisers are positional: rows follow the members of basis_table and columns
// follow the basis_id enumerators, so adding or moving an id means changing every row together.
// The node, dimension and subcell counts here also fix the lengths of the sub-cell lists below.
const basis_table basisinfo = {
    {"no_basis", "lin2", "lin3", "lin4", "tri3", "tri6", "tri9", "tri10", "tet4", "tet10", "tet20", "linerr",
     "trierr", "teterr", "linerr2", "trierr3", "teterr4"},
    {1, 2, 3, 4, 3, 6, 9, 10, 4, 10, 20, 1, 1, 1, 2, 3, 4},
    {0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 1, 2, 3, 1, 2, 3},
    {0, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 3, 1, 2, 3, 3, 1, 2, 3, 0, 0, 0, 0, 0, 0},
    {0, 1, 1, 1, 2, 3, 4, 4, 3, 6, 10, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 3, 1, 4, 9, 9, 1, 8, 23, 0, 0, 0, 0, 0, 0},
    {0, 1, 1, 1, 4, 4, 4, 4, 8, 8, 8, 1, 4, 8, 1, 4, 8},
};

const char bckind_names[11][15] = {"nobc",    "naturalbc", "valuebc", "imposebc", "normalbc",  "tanglbc",
                                   "valuept", "loadpt",    "jumpbc",  "freezebc", "velocitybc"};

namespace {

// Entry 0 is padding, so group g, counted from 0, starts at 1 + g (dim + 1). In lin3 the second
// group starts at 3 and reads nodes 3, 2.
const uint8_t sub_lin2[] = {0, 1, 2};
const uint8_t sub_lin3[] = {0, 1, 3, 3, 2};
const uint8_t sub_lin4[] = {0, 1, 3, 3, 4, 4, 2};
const uint8_t sub_tri3[] = {0, 1, 2, 3};
const uint8_t sub_tri6[] = {0, 1, 6, 5, 2, 4, 6, 3, 5, 4, 4, 5, 6};
// Three corner triangles come first, then six triangles that fan around node 10.
const uint8_t sub_tri9[] = {0, 1, 6, 8, 2, 4, 9, 3, 5, 7, 8, 6, 10, 6, 9, 10, 9, 4, 10, 4, 7, 10, 7, 5, 10, 5, 8, 10};
const uint8_t sub_tet4[] = {0, 1, 2, 3, 4};
const uint8_t sub_tet10[] = {0, 1, 7, 6, 8, 2, 5, 7, 9, 3, 6,  5, 10, 8, 9, 10, 4,
                             7, 5, 6, 10, 6, 7, 10, 8, 8, 9, 7, 10, 7, 5, 10, 9};
// The length must stay 1 + 23 * 4 = 93 to agree with the subcell count in basisinfo.
const uint8_t sub_tet20[] = {0,  1,  7,  12, 14, 7,  20, 12, 17, 12, 14, 17, 18, 7,  14, 19, 17, 7,  12,
                             14, 17, 14, 19, 17, 9,  14, 17, 18, 10, 14, 8,  9,  10, 14, 17, 10, 9,  8,
                             9,  10, 4,  12, 20, 11, 17, 12, 11, 6,  16, 12, 18, 17, 16, 12, 11, 16, 17,
                             18, 17, 16, 10, 6,  11, 3,  16, 7,  13, 5,  15, 7,  5,  20, 17, 7,  19, 15,
                             17, 7,  5,  17, 15, 19, 15, 17, 9,  20, 5,  11, 17, 13, 2,  5,  15};

}  // namespace

// tri9 and tri10 share one list, as both divide into the same nine triangles.
const uint8_t* const subcell_nodes[kNodalBases] = {nullptr,  sub_lin2, sub_lin3, sub_lin4,  sub_tri3, sub_tri6,
                                                   sub_tri9, sub_tri9, sub_tet4, sub_tet10, sub_tet20};

// Row 0 and column 0 give no_basis. Order 3 in two dimensions gives tri9, so tri10 cannot be
// reached through this table.
const uint8_t basis_by_order[4][4] = {
    {0, 0, 0, 0}, {0, lin2, lin3, lin4}, {0, tri3, tri6, tri9}, {0, tet4, tet10, tet20}};

// Vertices 1..3 and side nodes 4..6 and 7..9 each rotate within their own block. Row 2 sends
// position 1 to node 2 and position 4 to node 5; row 3 undoes row 2.
const uint8_t ROTMAP[4][10] = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                               {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                               {0, 2, 3, 1, 5, 6, 4, 8, 9, 7},
                               {0, 3, 1, 2, 6, 4, 5, 9, 7, 8}};

// The pointers are null until start-up fills them, so nodes must not be read earlier.
lcoords* refcoords[kNodalBases] = {};
lcoords centroid_coords[4] = {};
