// Array and matrix expansion: ARRAY and MATRIX expressions as one scalar tree per element.
#pragma once

class modifier;
class tree;
class treevector;
class treevector2;

namespace treemods {

// Fills out with the element trees of the array expression t (copies; t stays
// with the caller); returns the value class made: Array, or BADVALUE for a null tree.
int expand_array(modifier& m, treevector& out, const tree* t);
// The same for a matrix expression, row by row: Matrix, or BADVALUE.
int expand_matrix(modifier& m, treevector2& out, const tree* t);

}  // namespace treemods
