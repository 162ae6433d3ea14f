// What the four classifiers share: definitions of parameters and the classes of
// function arguments while a call is classified.
#pragma once

class modifier;
class tree;

namespace treeclas {

// The definition of a parameter leaf for the modifier's compartment and stage, or null.
tree* definition_of(modifier& m, tree* leaf);
// The class stored for a function-argument leaf at the innermost call of its function.
int argument_class(modifier& m, tree* leaf);
// Classifies the arguments with fn, pushes their classes, classifies the body with fn.
int classify_call(modifier& m, tree* call, int (*fn)(modifier&, tree*));

}  // namespace treeclas
