// The local numbering of cell sides, faces and edges, and the renumbering of cells
// about a vertex: constant tables, 1-based in every index (index 0 unused, entry 0 none).
#pragma once
#include <cstdint>

#include "engine/expr/basisinfo.h"

// Nodes of side k of a triangle, from its first vertex to its last, by the order of
// the basis (1 tri3, 2 tri6, 3 tri9): tri_side_nodes[order][k][j].
extern const uint8_t tri_side_nodes[4][4][5];
// Nodes of face k of a tetrahedron (opposite vertex k) by order; the three vertices
// followed by vertex k are an even permutation, the rest in the order of a tri6 or
// tri9 triangle on those vertices: tet_face_nodes[order][k][j].
extern const uint8_t tet_face_nodes[4][5][10];
// Nodes of edge k of a tetrahedron, from its first vertex to its second, by order.
extern const uint8_t tet_edge_nodes[4][7][5];
// Faces (up to three) holding local node n of a tetrahedron of any order.
extern const uint8_t tet_node_faces[21][4];
// Row r: the old node at each position of a triangle renumbered to start at vertex r.
extern const uint8_t (&tri_rotation)[4][10];
// tet_rotation[order][a][b][j]: the old node at position j of a tetrahedron renumbered
// so that old vertex a becomes vertex 1 and b vertex 2, keeping its orientation; rows
// with a = b are zero.
extern const uint8_t (&tet_rotation)[4][5][5][21];
