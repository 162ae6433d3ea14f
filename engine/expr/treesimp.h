// Simplification of expression trees: constant folding, neutral elements, signs,
// cancellation and the algebra of explicit vectors, tensors and complex values.
#pragma once

class modifier;
class tree;

namespace treesimp {

// Consumes t and returns its simplified root; *changed is set when any rule fired.
tree* simplify(modifier& m, tree* t, bool* changed);
// The same for callers that do not ask whether anything changed.
tree* simplify(modifier& m, tree* t);
// Simplifies the tree in its slot, which holds the whole tree as far as it got at
// every step: one stopped by an error can still be freed from there.
void simplify_in_place(modifier& m, tree*& slot);

tree* negations(modifier& m, tree* n, bool* changed);
tree* sums(modifier& m, tree* n, bool* changed);
tree* differences(modifier& m, tree* n, bool* changed);
tree* products(modifier& m, tree* n, bool* changed);
tree* quotients(modifier& m, tree* n, bool* changed);
tree* intpowers(modifier& m, tree* n, bool* changed);
tree* powerfuns(modifier& m, tree* n, bool* changed);
tree* relations(modifier& m, tree* n, bool* changed);
tree* v_products(modifier& m, tree* n, bool* changed);
tree* v_select(modifier& m, tree* n, bool* changed);
tree* t_select(modifier& m, tree* n, bool* changed);
tree* t_transpose(modifier& m, tree* n, bool* changed);

tree* mult_signs(modifier& m, tree* n, bool* changed);
bool left_cancel(tree*& x, const tree* target);
bool right_cancel(tree*& x, const tree* target);
tree* vectorize(modifier& m, tree* x);
tree* tensorize(modifier& m, tree* x);

// The value of a one- or two-operand function over constants, computed by the
// evaluator's own functions. False leaves the node unfolded: evaluation would
// raise a message or record a guard there. ACOS and ASIN out of range raise.
bool funeval(modifier& m, tree* node, double x, double& value);
bool funeval2(modifier& m, tree* node, double a, double b, double& value);

}  // namespace treesimp
