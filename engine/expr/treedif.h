// Symbolic differentiation of expression trees by a coordinate, time or a variable.
#pragma once
#include <cstdint>

#include "baselib/runtime/textlocator.h"

class modifier;
class tree;

namespace treedif {

// Direction: 1, 2, 3 the coordinates, 4 time, -j variable j. Consumes t; the
// result is simplified.
tree* differ(modifier& m, tree* t, int direction);
// Expands every derivative operator of t.
tree* differ_tree(modifier& m, tree* t);
tree* differ_table(modifier& m, tree* node, int direction);
tree* differ_arg(modifier& m, uint16_t code, int direction, const textlocator& where);
void mark_derivative(tree* node, int direction);

tree* differ_intpower(modifier& m, tree* n, int direction);
tree* differ_power(modifier& m, tree* n, int direction);
tree* differ_sqrt(modifier& m, tree* n, int direction);
tree* differ_ln(modifier& m, tree* n, int direction);
tree* differ_asin(modifier& m, tree* n, int direction);
tree* differ_tan(modifier& m, tree* n, int direction, int denominator_op);
tree* differ_erf(modifier& m, tree* n, int direction);
tree* differ_bes(modifier& m, tree* n, int direction);
tree* differ_cexp(modifier& m, tree* n, int direction);
tree* differ_vlength(modifier& m, tree* n, int direction);
tree* differ_switch(modifier& m, tree* n, int direction);
tree* differ_fuzz(modifier& m, tree* n, int direction);

// (d/dx, d/dy, d/dz) of a scalar; of a vector g, (d g1/dx, d g1/dy, d g2/dy).
tree* gradient3(modifier& m, const tree* f);
tree* div2v(modifier& m, const tree* n);

}  // namespace treedif
