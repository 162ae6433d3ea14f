// Array and matrix expansion: each element of an ARRAY or MATRIX expression
// becomes a scalar tree over the elements of the arrays and matrices it names.
#include "engine/expr/treemods_arrays.h"

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/modifier.h"
#include "engine/expr/paramtable.h"
#include "engine/expr/tree_utils.h"
#include "engine/record/treevector.h"

namespace treemods {

namespace {

// Turns an array or matrix expression into a list of independent scalar trees by recursing down to
// the named parameters and rebuilding the operators around each element on the way up. The value
// classes of the two operands select the rule for a binary operator, so they must be set before
// expansion. The source tree is only read: whatever is needed for several elements is copied,
// while subtrees already expanded are moved between vectors. A moved slot is set to null so that
// one owner remains. Shapes that do not match raise an error at the expression.
bool is_scalar(const tree* t) { return t && t->valueclass == Scalar; }
bool is_scalar_or_complex(const tree* t) { return t && (t->valueclass == Scalar || t->valueclass == Complex); }
bool is_array(const tree* t) { return t && t->valueclass == Array; }
bool is_matrix(const tree* t) { return t && t->valueclass == Matrix; }
bool elementwise_op(int op) { return op == addop || op == subop || op == mulop || op == divop; }

// A new node of the operator over two elements, without script position.
tree* element_node(int op, tree* a, tree* b) { return compose(static_cast<treeops>(op), a, b); }

// The parameter record a leaf names; an index outside the table is an error at the leaf.
paramrec* named_record(modifier& m, const tree* leaf) {
  if (!m.params || leaf->ivalue < 1 || leaf->ivalue > m.params->used) trees::illegal_op(const_cast<tree*>(leaf));
  return m.params->record(leaf->ivalue);
}

// In compartment 0 even a regional parameter uses its common lists; the regional ones are indexed
// from compartment 1.
bool regional_list(const modifier& m, const paramrec* p) { return p->regional && m.compartment != 0; }

void array_leaf(modifier& m, treevector& out, const tree* t) {
  const paramrec* p = named_record(m, t);
  if (!regional_list(m, p)) {
    treevector::copy(out, p->elements);
  } else if (m.compartment <= p->region_elements.length()) {
    treevector::copy(out, p->region_elements[m.compartment]);
  } else {
    // A compartment past the last regional list does not fall back to the common elements; out is
    // just released.
    out.release(true);
  }
}

void matrix_leaf(modifier& m, treevector2& out, const tree* t) {
  const paramrec* p = named_record(m, t);
  if (!regional_list(m, p)) {
    treevector2::copy(out, p->rows);
  } else if (m.compartment <= p->region_rows.length()) {
    treevector2::copy(out, p->region_rows[m.compartment]);
  } else {
    out.release(true);
  }
}

// Every element e becomes shallow_copy(t) over e.
void wrap_elements(treevector& v, const tree* t) {
  for (int i = 1; i <= v.length(); ++i) {
    // Each element needs an operator node of its own, because the nodes end up in separate trees
    // with separate owners.
    tree* n = trees::shallow_copy(t);
    n->child1 = v[i];
    v[i] = n;
  }
}

// Rows of equal length, else the matrix cannot be combined element by element.
int common_row_length(const treevector2& a, const tree* at) {
  // The first row sets the length, and a matrix without rows counts as length 0. With rows of 3, 3
  // and 2 elements the loop stops with the error at i = 3. The tree at serves only to place that
  // error.
  const int n = a.length() > 0 ? a[1].length() : 0;
  for (int i = 2; i <= a.length(); ++i)
    if (a[i].length() != n) Thrower::tree_error(const_cast<tree*>(at), "MATRIX Length Mismatch");
  return n;
}

// Moves the element trees instead of copying them and leaves in full of nulls. A matrix of 2 rows
// and 3 columns gives 3 rows of 2, with in[1][3] ending up as out[3][1].
void transpose(treevector2& out, treevector2& in, const tree* at) {
  const int rows = in.length();
  const int cols = common_row_length(in, at);
  out.release(true);
  out.create(cols, 0);
  for (int j = 1; j <= cols; ++j) {
    out[j].create(rows, 0);
    for (int i = 1; i <= rows; ++i) {
      out[j][i] = in[i][j];
      in[i][j] = nullptr;
    }
  }
}

}  // namespace

// Works bottom up: the operand arrays are expanded into out or a local vector first, then combined
// by index. Combinations outside the rules below end in illegal_op at the expression.
int expand_array(modifier& m, treevector& out, const tree* t) {
  TRACE("treemods::expand_array");
  if (!t) return BADVALUE;
  tree* T = const_cast<tree*>(t);
  switch (t->opclass) {
    case unop:
      expand_array(m, out, t->child1);
      wrap_elements(out, t);
      return Array;
    case leafop:
      if (t->op != arrayref) trees::illegal_op(T);
      array_leaf(m, out, t);
      return Array;
    case binop:
      break;
    default:
      trees::illegal_op(T);
  }
  const tree* l = t->child1;
  const tree* r = t->child2;
  if (elementwise_op(t->op)) {
    if (is_array(l) && is_scalar(r)) {
      expand_array(m, out, l);
      // The scalar belongs to the source tree, so every element gets its own copy: {a, b} / s
      // becomes a / s and b / s.
      for (int i = 1; i <= out.length(); ++i) out[i] = element_node(t->op, out[i], trees::copy(r));
      return Array;
    }
    if (is_array(l) && is_array(r)) {
      treevector b;
      expand_array(m, out, l);
      expand_array(m, b, r);
      if (out.length() != b.length()) Thrower::tree_error(T, "ARRAY Length Mismatch");
      for (int i = 1; i <= out.length(); ++i) {
        out[i] = element_node(t->op, out[i], b[i]);
        // The new node in out now owns this tree, so b must give it up before b is destroyed.
        b[i] = nullptr;
      }
      return Array;
    }
    if (is_scalar(l) && is_array(r)) {
      expand_array(m, out, r);
      for (int i = 1; i <= out.length(); ++i) {
        // The scalar stays on the left, which matters for subop and divop: s - {a, b} gives s - a
        // and s - b.
        tree* n = trees::shallow_copy(t);
        n->child1 = trees::copy(l);
        n->child2 = out[i];
        out[i] = n;
      }
      return Array;
    }
  }
  if (t->op == mulmulop && is_matrix(l) && is_array(r)) {
    treevector2 M;
    treevector A;
    expand_matrix(m, M, l);
    expand_array(m, A, r);
    const int n = A.length();
    // The empty test comes first because M[1] exists only when there is at least one row. The
    // other rows are checked in the loop.
    if (M.length() == 0 || M[1].length() != n) Thrower::tree_error(T, "MATRIX/ARRAY Length Mismatch");
    out.release(true);
    out.create(M.length(), 0);
    for (int i = 1; i <= M.length(); ++i) {
      if (M[i].length() != n) Thrower::tree_error(T, "MATRIX/ARRAY Length Mismatch");
      tree* sum = nullptr;
      for (int k = 1; k <= n; ++k) {
        // Row elements are used once and can be moved, but A[k] is needed again for every row and
        // is copied. For the row (p, q) and the array (a, b) the sum grows from p*a to q*b + p*a.
        tree* p = element_node(mulop, M[i][k], trees::copy(A[k]));
        M[i][k] = nullptr;
        sum = sum ? element_node(addop, p, sum) : p;
      }
      // With an array of length 0 no product is formed, and the element becomes the constant 0
      // instead of a null tree.
      out[i] = sum ? sum : compose(0.0);
    }
    return Array;
  }
  trees::illegal_op(T);
}

// Follows the same scheme as expand_array, but also accepts a Complex operand beside a matrix, and
// treats transposition as a rearrangement of elements that adds no operator node.
int expand_matrix(modifier& m, treevector2& out, const tree* t) {
  TRACE("treemods::expand_matrix");
  if (!t) return BADVALUE;
  tree* T = const_cast<tree*>(t);
  switch (t->opclass) {
    case unop:
      if (t->op == transposop) {
        treevector2 in;
        expand_matrix(m, in, t->child1);
        transpose(out, in, t);
        return Matrix;
      }
      // The inverse couples every element with every other: there is no element rule.
      if (t->op == invertop) Thrower::tree_error(T, "Operator cannot be expanded by element");
      expand_matrix(m, out, t->child1);
      for (int i = 1; i <= out.length(); ++i) wrap_elements(out[i], t);
      return Matrix;
    case leafop:
      if (t->op != matrixref) trees::illegal_op(T);
      matrix_leaf(m, out, t);
      return Matrix;
    case binop:
      break;
    default:
      trees::illegal_op(T);
  }
  const tree* l = t->child1;
  const tree* r = t->child2;
  if (is_scalar_or_complex(l) && is_matrix(r)) {
    // A scalar may be divided by nothing element by element: its quotient by a matrix is an inverse.
    if (t->op != addop && t->op != subop && t->op != mulop)
      Thrower::tree_error(T, "Operator cannot be expanded by element");
    expand_matrix(m, out, r);
    // The copy of l is the left operand, so s - M gives s - M[i][j] for each element.
    for (int i = 1; i <= out.length(); ++i)
      for (int j = 1; j <= out[i].length(); ++j) out[i][j] = element_node(t->op, trees::copy(l), out[i][j]);
    return Matrix;
  }
  if (is_matrix(l) && is_matrix(r)) {
    if (!elementwise_op(t->op)) Thrower::tree_error(T, "Operator cannot be expanded by element");
    treevector2 b;
    expand_matrix(m, out, l);
    expand_matrix(m, b, r);
    // common_row_length itself throws on ragged rows, so past this check both matrices are
    // rectangular and of equal shape, and b[i][j] exists for every out[i][j].
    if (out.length() != b.length() || common_row_length(out, t) != common_row_length(b, t))
      Thrower::tree_error(T, "MATRIX Length Mismatch");
    for (int i = 1; i <= out.length(); ++i)
      for (int j = 1; j <= out[i].length(); ++j) {
        out[i][j] = element_node(t->op, out[i][j], b[i][j]);
        b[i][j] = nullptr;
      }
    return Matrix;
  }
  if (is_matrix(l) && is_scalar_or_complex(r)) {
    // Division is allowed with the scalar on the right, since M / s is just every element divided
    // by s.
    if (!elementwise_op(t->op)) Thrower::tree_error(T, "Operator cannot be expanded by element");
    expand_matrix(m, out, l);
    for (int i = 1; i <= out.length(); ++i)
      for (int j = 1; j <= out[i].length(); ++j) out[i][j] = element_node(t->op, out[i][j], trees::copy(r));
    return Matrix;
  }
  trees::illegal_op(T);
}

}  // namespace treemods
