// Classification of expression trees: the VALUE, RHS, TIME and ORDER class of
// every node, written into the node and returned for the root.
#pragma once
#include <cstdint>

class modifier;
class tree;

namespace treeclas {

int classify_value(modifier& m, tree* t);
int classify_rhs(modifier& m, tree* t);
int classify_time(modifier& m, tree* t);
// The tree must have been RHS-classified first.
int classify_order(modifier& m, tree* t);

int classmerge_rhs(modifier& m, tree* t);
int classmerge_time(modifier& m, tree* t);
int classmerge_order(modifier& m, tree* t);
int tableclass(modifier& m, int code);
int vcompclass(modifier& m, tree* t);
int tcompclass(modifier& m, tree* t);

}  // namespace treeclas
