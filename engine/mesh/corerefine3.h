// The refinement code's own table of tetrahedron edges: the end positions of the
// edge named by its tet10 midside position 5-10.
#pragma once
#include <cstdint>

// edge_ends[p] = {first end, second end} for p = 5..10 (entries 0-4 unused).
inline constexpr uint8_t edge_ends[11][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {2, 3},
                                             {3, 1}, {1, 2}, {1, 4}, {2, 4}, {3, 4}};
