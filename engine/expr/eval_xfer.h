// Values of TRANSFER variables at the evaluator's current point.
#pragma once

class evaluator;
class tree;

namespace treeval {

// The value (or derivative) of variable child1 of TRANSFER record ivalue.
double eval_xfer(evaluator& ev, tree* t);

}  // namespace treeval
