// The recurring polynomial pieces of the cubic bases and the tet20 edge-node layout,
// shared by the value and derivative evaluators.
#pragma once

namespace basis_terms {

// The tri9 vertex and side corrections use this stored sixth.
constexpr double kSixth = 0.16666666666666666;

// Cubic vertex function L(3L-1)(3L-2)/2 and its first and second derivatives.
inline double cubic_vertex(double L) { return L * (3 * L - 1) * (3 * L - 2) / 2; }
inline double cubic_vertex_d(double L) { return (27 * L * L - 18 * L + 2) / 2; }
inline double cubic_vertex_dd(double L) { return 27 * L - 9; }

// Cubic side function 4.5 La Lb (3La - 1): the node on the a-b side next to a.
inline double cubic_side(double a, double b) { return 4.5 * a * b * (3 * a - 1); }
// Its partial derivatives by a and by b, and the second partials aa and ab (bb is 0).
inline double cubic_side_da(double a, double b) { return 4.5 * b * (6 * a - 1); }
inline double cubic_side_db(double a, double) { return 4.5 * a * (3 * a - 1); }
inline double cubic_side_daa(double, double b) { return 27 * b; }
inline double cubic_side_dab(double a, double) { return 4.5 * (6 * a - 1); }

// Edge-middle nodes of tri6 (4..6) and tet10 (5..10): their two coordinates, 0-based.
constexpr int kTri6Edges[3][2] = {{1, 2}, {0, 2}, {0, 1}};
constexpr int kTet10Edges[6][2] = {{1, 2}, {0, 2}, {0, 1}, {0, 3}, {1, 3}, {2, 3}};

// Nodes 5..16 of tet20: (near vertex, far vertex) as 0-based coordinate indices.
constexpr int kTet20Edges[12][2] = {{1, 2}, {2, 0}, {0, 1}, {3, 0}, {3, 1}, {3, 2},
                                    {2, 1}, {0, 2}, {1, 0}, {0, 3}, {1, 3}, {2, 3}};
// Nodes 4..9 of tri9 and tri10, in the same form.
constexpr int kTriSides[6][2] = {{1, 2}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 0}};

}  // namespace basis_terms
