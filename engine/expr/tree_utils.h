// Operations over whole expression trees: equality, search, common subexpressions,
// counting, substitution passes and the separation of time-derivative terms.
#pragma once
#include "engine/record/tree.h"

class nvector;
class pvector;

// Sums of a planar expression: coefficients of X, Y, Z and the constant.
struct plane_sums {
  double x = 0;
  double y = 0;
  double z = 0;
  double c = 0;
};

namespace trees {

bool equal(const tree* a, const tree* b);
// The first node of root equal to n that precedes n in post-order; n itself
// when there is none; null when n lies outside the searched part of root.
tree* find_subtree(tree* root, tree* n);
// Whether find_subtree looks below the node: values of VAL, EVAL and integrals, and
// arrays and matrices, are never shared into.
bool searched_inside(const tree* r);

// Turns repeated subtrees of root into references to their first occurrence.
void cse_mark(tree* root, tree* node);
// Numbers the references into the problem's table and turns their targets into definitions.
void cse_number(tree* t, pvector& table);

int count_nodes(const tree* t);
// The earliest place in the script of any node of the tree: where the expression starts
// (a node's own place is where the reader finished it). No place when none has one.
textlocator first_place(const tree* t);
int max_vector_size(const tree* t);
tree* find_varref(tree* t, const nvector& vars);

tree* set_staged(tree* t, double value);
void set_basis(tree* t);
void set_lambda(tree* t);

// The three time-term passes; each tells whether the tree holds a time term.
bool strip_time_deriv(tree* t);
bool vardot_keep_basis(tree* t);
bool vardot_keep_dtbasis(tree* t);
bool select_varterm(tree* t, int var, int s1, int s2);
tree* find_deriv_factor(tree* t, int var);

[[noreturn]] void illegal_op(tree* t);
void plane_coefficients(tree* t, plane_sums& sums, double w);

}  // namespace trees

namespace treemods {

tree* sum3(tree* t);
[[noreturn]] void vecops_trap(tree* t);

}  // namespace treemods
