// The refusal of a brick whose region is left in parts that meet only along a vertical
// edge: its bounding mesh has sides held by more than two triangles there.
#pragma once

class compmesh;
class domain;

namespace brick_pinch {

// When the bounding mesh's neighbours do not all hold (the check would call it tangled)
// and some side of it is held by more than two triangles, refuses the script at the
// point of the domain nearest to that side, naming the region; otherwise returns.
void refuse_if_pinched(const compmesh& shell, const domain& d3, int region);

}  // namespace brick_pinch
