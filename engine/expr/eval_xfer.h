// Values of TRANSFER variables at the evaluator's current point. The TRANSFER records and
// the meshes they hold lie above the evaluator: the mesh layer installs the lookup.
#pragma once

class evaluator;
class tree;

namespace treeval {

using xfer_lookup = double (*)(evaluator& ev, tree* t);
// Installs the lookup; returns the one installed before.
xfer_lookup set_xfer_lookup(xfer_lookup lookup);

// The value (or derivative) of variable child1 of TRANSFER record ivalue.
double eval_xfer(evaluator& ev, tree* t);

}  // namespace treeval
