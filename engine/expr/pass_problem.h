// What the tree passes read of the problem through their modifier. A modifier
// without a problem answers as a problem without dimension or variables, in
// Cartesian geometry.
#pragma once

class modifier;
class table;
class tree;

namespace passes {

int dimension(const modifier& m);
bool moving_mesh(const modifier& m);
// Set while the equations of global variables are built.
bool scalar_equations(const modifier& m);
int basis_kind(const modifier& m);
// A variable declared among the global variables (one value per problem).
bool scalar_variable(const modifier& m, int j);
int problem_stage(const modifier& m);
bool cartesian(const modifier& m);
// Metric trees; every use inserts a copy. Null stands for 1.
const tree* metric_h(const modifier& m, int k);
const tree* metric_m(const modifier& m, int k);
const tree* metric_J(const modifier& m);
const tree* metric_E(const modifier& m, int i, int k);
bool metric_F(const modifier& m, int k);
// The TABLE record of a TABLE value's index, or null.
table* table_record(const modifier& m, int index);

// Fit records of deferred values (FIT, SAVE, integrals, VAL ...): the record's
// tree for the compartment (part 0: its argument), whether the record applies
// in the compartment, whether the reader marked it as depending on function
// arguments, and where a VAL keeps the derivative of its argument by variable j.
tree* fit_tree(const modifier& m, int index, int part);
bool fit_applies(const modifier& m, int index);
bool fit_uses_arguments(const modifier& m, int index);
void store_val_derivative(modifier& m, int index, int j, tree* derivative);

}  // namespace passes
