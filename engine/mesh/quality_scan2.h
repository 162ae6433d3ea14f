// The quality scan of a triangle mesh fresh from the front: cells too long for their
// nodes' sizes are split, and diagonals are flipped toward cells of equal area.
#pragma once
#include <functional>

class coremesh;
class dvector;
class lvector;

namespace quality_scan2 {

// The domain edge both nodes lie on, 0 when none.
using edge_test = std::function<int(int a, int b)>;

// One scan over the cells present when it starts, skipping those of the excluded regions;
// returns the cells split plus the sides flipped. With inner_only no split cuts a side on
// the mesh's outline (flips never change one).
int scan_legs(coremesh& T, const dvector& S, const lvector& excluded, const edge_test& common_edge,
              bool inner_only = false);

}  // namespace quality_scan2
