// Name entries of the script's symbol tables and the kinds of names.
#pragma once
#include <cstdint>

#include "baselib/runtime/symtable.h"

class tree;

// The numbers are stored in name entries; the texts are those messages print.
enum idkind : int32_t {
  Nullid, Literal, Coordinate, Variable, Parameter, StagedParameter, FunctionParameter, FunctionArgument,
  String, Function, DifferentialOp, DifferentialFunc, ArrayName, RepeatVariable, SumVariable, PointParameter,
  ComplexParameter, StringParameter, MatrixName, VariableArray, ComplexVariable, VectorVariable, Illegal
};
constexpr int kIdKinds = Illegal + 1;

// The kind's name (up to 24 characters); kinds out of range read as "Illegal".
const char* idkind_name(int kind);

class idrec : public SYMnode {
 public:
  idrec() = default;
  explicit idrec(const bstring& name) : SYMnode(name) {}
  idrec(const bstring& name, uint32_t hash) : SYMnode(name, hash) {}
  ~idrec() override = default;

  // What every declaring or redefining action sets.
  void set(idkind k, int index_value, int sel, int sel2, tree* value_tree);

  // Borrowed: a constant's value, a parameter's current definition, a placeholder.
  tree* value = nullptr;
  // Operator of a built-in, number of a coordinate, variable or parameter, or a
  // function argument's parameter * 16 + argument: 32 bits, since parameters and
  // variables may number far beyond what 16 bits hold.
  int32_t index = 0;
  // Element count of a variable array or a named point.
  int32_t size = 0;
  idkind kind = Nullid;
  uint8_t selector = 0;
  uint8_t selector2 = 0;
  // Bit n-1 set when n arguments are allowed.
  uint8_t argmask = 0;
  uint8_t vector_args = 0;
  // Variable numbers of the components of a vector variable (1..3 used); any
  // variable number, not only the first 255.
  int32_t components[4] = {};
};
