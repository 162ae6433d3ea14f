// Tree modifiers: vector calculus expansion, segregation and Galerkin forms,
// substitution of definitions and the searches of the analysis.
#pragma once
#include <cstdint>

#include "engine/expr/tree_utils.h"

// Rewrites expression trees and searches them. A pass that returns a tree may hand back a
// different root, so the caller stores the result over its old pointer. The Galerkin forms run as
// a chain: pullup brings derivatives to the top of each term, galerkint walks the signed terms,
// and by_parts splits a term between body and flux. Interception and filling form a pair:
// intercept_params leaves numbered slots in a tree and arg_substitute later puts trees into slots
// 1 and 2.
class bstringvector;
class idrec;
class modifier;
class nvector;
class tree;

namespace treemods {

// Vector calculus.
tree* expand_vecops(modifier& m, tree* t);
tree* expand_grad(modifier& m, tree* g);
tree* expand_vdiv(modifier& m, tree* d);
tree* expand_vcurl(modifier& m, tree* c);
tree* del2vec(modifier& m, tree* l);
tree* dervec(modifier& m, tree* d);
tree* dervec_shell(modifier& m, tree* t, int k);
void check_vectors(modifier& m, tree* t);

// Segregation and Galerkin forms.
tree* segregate_rhs(modifier& m, tree* t);
tree* segregate_rhs_addop(modifier& m, tree* t);
tree* segregate_time(modifier& m, tree* t);
tree* segregate_time_addop(modifier& m, tree* t);
tree* segregate_order(modifier& m, tree* t);
tree* segregate_order_addop(modifier& m, tree* t);
tree* pullup(modifier& m, tree* t);
// Takes over p: its terms are moved into the first child of body and the children of flux, so the
// caller must not use p afterwards.
void galerkinize(modifier& m, tree* p, tree* body, tree* flux, bool firstparts);
void galerkint(modifier& m, tree* t, tree* body, tree* flux, bool negate, bool firstparts);
void by_parts(modifier& m, tree* t, tree* body, tree* flux, bool negate);
void add_to_tbody(modifier& m, tree* flux, tree* t, int sign_op, int k);
void add_to_tgal(modifier& m, tree* body, tree* product, int sign_op, int k);
void segregate_coord(modifier& m, tree* t, tree* flux, int v, bool negate);
tree* combine_xyz(modifier& m, const tree* p, const tree* q, int op);

// Substitution of definitions and small rewriting passes.
tree* copy_params(modifier& m, tree* t);
// Reads names[1] to names[n], not names[0]. A null entry keeps its slot number but intercepts
// nothing, so the numbering of the later names does not shift.
tree* intercept_params(modifier& m, tree* t, idrec* const* names, int n);
tree* arg_substitute(modifier& m, tree* t, const tree* a1, const tree* a2);
tree* substitute(modifier& m, tree* t, int op, double value);
tree* substitute(modifier& m, tree* t, int op, int new_op);
tree* substitute(modifier& m, tree* t, int op, int new_op, int ivalue, bstring* name);
tree* copy_substitute(modifier& m, const tree* t, int op, double value);
tree* floatdt(modifier& m, tree* t, int j, const tree* r);
tree* dimensionalize(modifier& m, tree* t, int d);
void motion_convert(modifier& m, tree* t, const nvector& links, bstringvector& names);
tree* complex_branch(modifier& m, tree* t);

// Searches.
tree* find_op(modifier& m, tree* t, int op);
tree* find_opix(modifier& m, tree* t, int op, int ivalue);
void find_fits(modifier& m, nvector& list, tree* t);
bool find_regional_param(modifier& m, const tree* t);
tree* find_gflux(modifier& m, tree* s);
void follow_gflux(modifier& m, tree* v, tree* t, bool negate);
bool crosslinked(modifier& m, const tree* t1, const tree* t2);
int conditional_warning(modifier& m, tree* t, const char* text);

}  // namespace treemods
