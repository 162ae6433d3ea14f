// What the differentiation files share: the unsimplified derivative and small helpers.
#pragma once
#include "engine/expr/treesimp_support.h"

class modifier;

namespace treedif {

// The derivative before simplification; every rule builds on it and the entry
// simplifies once.
tree* d(modifier& m, tree* t, int direction);
// f'(u) du with the node itself turned into f' over u.
tree* derivative_times(modifier& m, tree* t, int op, int direction);
[[noreturn]] void cannot(tree* t);
tree* zero(tree* t);

}  // namespace treedif
