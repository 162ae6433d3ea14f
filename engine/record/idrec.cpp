// Name entries: the kind names and the setter of declaring actions.
#include "engine/record/idrec.h"

namespace {

// Gives message texts for the kinds of names and fills a name entry in one call. The table is
// indexed by idkind, so its rows must keep the enum's order.
const char kKindNames[kIdKinds][24] = {
    "Nullid",         "Literal",          "Coordinate",      "Variable",         "Parameter",
    "StagedParameter", "FunctionParameter", "Function Argument", "String",          "Function",
    "DifferentialOp", "DifferentialFunc", "ArrayName",       "RepeatVariable",   "SumVariable",
    "PointParameter", "ComplexParameter", "StringParameter", "MatrixName",       "VariableArray",
    "ComplexVariable", "VectorVariable",  "Illegal",
};

}  // namespace

const char* idkind_name(int kind) { return kKindNames[(kind < 0 || kind >= kIdKinds) ? Illegal : kind]; }

// Size, argmask, vector_args and components keep their earlier values, so a caller that redefines
// an entry must update them itself.
void idrec::set(idkind k, int index_value, int sel, int sel2, tree* value_tree) {
  kind = k;
  index = index_value;
  // Selectors are cut to eight bits: 256 would be stored as 0.
  selector = static_cast<uint8_t>(sel);
  selector2 = static_cast<uint8_t>(sel2);
  value = value_tree;
}
