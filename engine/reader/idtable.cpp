// The built-in name table and the three ways entries are added to a table.
#include "engine/reader/idtable.h"

#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/record/name_entries.h"
#include "engine/record/tree.h"

namespace {

// Allowed argument counts: bit n-1 for n arguments.
constexpr int kOne = 1, kOneTwo = 3, kOneToThree = 7, kOneToFour = 15, kOneOrThree = 5, kTwo = 2,
              kTwoToFour = 14, kFour = 8;

// One row of the table below. The rows are filled by position, so the order of these fields must
// match them.
struct builtin {
  const char* name;
  // Several names may share one operation: INTEGRAL, VINTEGRAL and VOL_INTEGRAL all map to volint
  // and behave as aliases.
  treeops op;
  // Tells apart names that share an operation: GLOBALMIN_X, GLOBALMIN_Y and GLOBALMIN_Z are
  // minspot with 1, 2 and 3, and TIMEMIN_T is minspot with 4.
  int selector;
  int selector2;
  // A set of allowed counts, not a maximum: 5 is binary 101 and admits one or three arguments but
  // not two.
  int argmask;
  int vector_args;
  idkind kind;
};

// The registration order is part of what scripts see: it is the table's history.
const builtin kBuiltins[] = {
    {"DEL2", del2, 1, 1, kOne, 0, DifferentialOp},
    {"DIV", vdiv, 1, 0, kOneToThree, 1, DifferentialOp},
    {"GRAD", grad, 1, 0, kOne, 0, DifferentialOp},
    {"CURL", vcurl, 1, 0, kOneToThree, 1, DifferentialOp},
    {"ABS", absop, 0, 0, kOne, 0, Function},
    {"ARCCOS", acosop, 0, 0, kOne, 0, Function},
    {"ARCSIN", asinop, 0, 0, kOne, 0, Function},
    {"ARCTAN", atanop, 0, 0, kOne, 0, Function},
    {"COS", cosop, 0, 0, kOne, 0, Function},
    {"EXP", expop, 0, 0, kOne, 0, Function},
    {"FIT", fitfun, 0, 0, kOneTwo, 0, Function},
    {"LN", logop, 0, 0, kOne, 0, Function},
    {"SIN", sinop, 0, 0, kOne, 0, Function},
    {"SQRT", sqrtop, 0, 0, kOne, 0, Function},
    {"TAN", tanop, 0, 0, kOne, 0, Function},
    {"GLOBALMIN", globalmin, 0, 0, kOne, 0, Function},
    {"GLOBALMAX", globalmax, 0, 0, kOne, 0, Function},
    {"TIME_MIN", timemin, 0, 0, kOne, 0, Function},
    {"TIMEMIN", timemin, 0, 0, kOne, 0, Function},
    {"TIMEMIN_T", minspot, 4, 0, kOne, 0, Function},
    {"TIME_MAX", timemax, 0, 0, kOne, 0, Function},
    {"TIMEMAX", timemax, 0, 0, kOne, 0, Function},
    {"TIMEMAX_T", maxspot, 4, 0, kOne, 0, Function},
    {"GLOBALMIN_X", minspot, 1, 0, kOne, 0, Function},
    {"GLOBALMAX_X", maxspot, 1, 0, kOne, 0, Function},
    {"GLOBALMIN_Y", minspot, 2, 0, kOne, 0, Function},
    {"GLOBALMAX_Y", maxspot, 2, 0, kOne, 0, Function},
    {"GLOBALMIN_Z", minspot, 3, 0, kOne, 0, Function},
    {"GLOBALMAX_Z", maxspot, 3, 0, kOne, 0, Function},
    {"NORMAL", vncomp, 0, 0, kOneToThree, 1, Function},
    {"TANGENTIAL", vtcomp, 0, 0, kOneToThree, 1, Function},
    {"XCOMP", vxcomp, 0, 0, kOneToThree, 1, Function},
    {"YCOMP", vycomp, 0, 0, kOneToThree, 1, Function},
    {"ZCOMP", vzcomp, 0, 0, kOneToThree, 1, Function},
    {"XXCOMP", txxcomp, 0, 0, kOneToThree, 1, Function},
    {"XYCOMP", txycomp, 0, 0, kOneToThree, 1, Function},
    {"XZCOMP", txzcomp, 0, 0, kOneToThree, 1, Function},
    {"YXCOMP", tyxcomp, 0, 0, kOneToThree, 1, Function},
    {"YYCOMP", tyycomp, 0, 0, kOneToThree, 1, Function},
    {"YZCOMP", tyzcomp, 0, 0, kOneToThree, 1, Function},
    {"ZXCOMP", tzxcomp, 0, 0, kOneToThree, 1, Function},
    {"ZYCOMP", tzycomp, 0, 0, kOneToThree, 1, Function},
    {"ZZCOMP", tzzcomp, 0, 0, kOneToThree, 1, Function},
    {"INTEGRAL", volint, 0, 0, kOneToThree, 0, Function},
    {"VINTEGRAL", volint, 0, 0, kOneToThree, 0, Function},
    {"VOL_INTEGRAL", volint, 0, 0, kOneToThree, 0, Function},
    {"SINTEGRAL", surfint, 0, 0, kOneToFour, 0, Function},
    {"SURF_INTEGRAL", surfint, 0, 0, kOneToFour, 0, Function},
    {"BINTEGRAL", bdryint, 0, 0, kOneToThree, 0, Function},
    {"LINE_INTEGRAL", bdryint, 0, 0, kOneToThree, 0, Function},
    {"AINTEGRAL", areaint, 0, 0, kOneToThree, 0, Function},
    {"AREA_INTEGRAL", areaint, 0, 0, kOneToThree, 0, Function},
    {"TINTEGRAL", timeint, 0, 0, kOneToThree, 0, Function},
    {"TIME_INTEGRAL", timeint, 0, 0, kOneToThree, 0, Function},
    {"MAGNITUDE", vlength, 0, 0, kOneToThree, 1, Function},
    {"BESSJ", besjop, 0, 0, kTwo, 0, Function},
    {"BESSY", besyop, 0, 0, kTwo, 0, Function},
    {"BESSI", besiop, 0, 0, kTwo, 0, Function},
    {"BESSK", beskop, 0, 0, kTwo, 0, Function},
    {"COSH", coshop, 0, 0, kOne, 0, Function},
    {"ERF", erfop, 0, 0, kOne, 0, Function},
    {"ERFC", erfcop, 0, 0, kOne, 0, Function},
    {"LOG10", log10op, 0, 0, kOne, 0, Function},
    {"MAX", maxop, 0, 0, kTwoToFour, 0, Function},
    {"MIN", minop, 0, 0, kTwoToFour, 0, Function},
    {"MOD", modop, 0, 0, kTwo, 0, Function},
    {"SIGN", signop, 0, 0, kOne, 0, Function},
    {"SINH", sinhop, 0, 0, kOne, 0, Function},
    {"TANH", tanhop, 0, 0, kOne, 0, Function},
    {"UPULSE", upulsef, 0, 0, kTwo, 0, Function},
    {"URAMP", urampf, 0, 0, kTwo, 0, Function},
    {"USTEP", ustepf, 0, 0, kOne, 0, Function},
    {"DOT", vdot, 0, 0, kTwo, 0, Function},
    {"CROSS", vcross, 0, 0, kTwo, 0, Function},
    {"ATAN2", atan2op, 0, 0, kTwo, 0, Function},
    {"DIFF", deriv, 0, 0, kTwo, 0, Function},
    {"JACOBIAN", jelem, 0, 0, kTwo, 0, Function},
    {"SAVE", SAVE, 0, 0, kOne, 0, Function},
    {"LUMP", LUMP, 0, 0, kOne, 0, Function},
    {"PARTS", partfun, 0, 0, kOne, 0, Function},
    {"GAMMAF", gammaop, 0, 0, kOneTwo, 0, Function},
    {"EXPINT", expint, 0, 0, kOneTwo, 0, Function},
    {"PASSIVE", passive, 0, 0, kOne, 0, Function},
    {"RANDOM", randomf, 0, 0, kOne, 0, Function},
    {"SWAGE", swageif, 0, 0, kFour, 0, Function},
    {"RAMP", rampif, 0, 0, kFour, 0, Function},
    {"XBOUNDARY", bxposop, 0, 0, kOneToThree, 0, Function},
    {"YBOUNDARY", byposop, 0, 0, kOneToThree, 0, Function},
    {"ZBOUNDARY", bzposop, 0, 0, kOneOrThree, 0, Function},
    {"REAL", realpart, 0, 0, kOne, 0, Function},
    {"IMAG", imagpart, 0, 0, kOne, 0, Function},
    {"CARG", cargf, 0, 0, kOneTwo, 0, Function},
    {"CONJ", conjg, 0, 0, kOne, 0, Function},
    {"CEXP", cexpf, 0, 0, kOneTwo, 0, Function},
    {"CLOG", clogf, 0, 0, kOneTwo, 0, Function},
    {"CABS", cabsf, 0, 0, kOneTwo, 0, Function},
    {"CSQRT", csqrtf, 0, 0, kOneTwo, 0, Function},
    {"TRANSPOSE", transposop, 0, 0, kOne, 0, Function},
    {"INVERSE", invertop, 0, 0, kOne, 0, Function},
    {"TIME_ERROR", timerrop, 0, 0, kOne, 0, Function},
};
// Adding or removing a row means changing this number too, so the table cannot change length
// unnoticed.
static_assert(sizeof(kBuiltins) / sizeof(kBuiltins[0]) == 100);

}  // namespace

// DifferentialFunc does not occur in the table above, but entries of that kind count as functions
// as well.
bool is_function_kind(idkind k) { return k == Function || k == DifferentialOp || k == DifferentialFunc; }

namespace {

// Frees the value trees of the constants below a node; their entries only borrow them.
void free_constants(SYMnode* n) {
  // Walks the whole tree, children before the node, and releases values but no nodes. The
  // recursion goes as deep as the tree is high.
  if (!n) return;
  free_constants(n->left);
  free_constants(n->right);
  // The cast holds only if every node in the table is an idrec, which is what insert_new puts
  // there.
  idrec* e = static_cast<idrec*>(n);
  if (e->kind == Literal) trees::destruct(e->value);
}

}  // namespace

// A destructor's body runs before members and bases are destroyed, so the values are released
// while the nodes can still be walked.
idtable::~idtable() { free_constants(root); }

// Gives null when the name is absent, which the add functions use as their test. The hash must be
// computed the same way as in insert_new, or entries would not be found.
idrec* idtable::lookup(const SYMtable& table, const bstring& name) {
  return static_cast<idrec*>(table.find(name, name.hash()));
}

// With an owner the entry comes from its make call, otherwise from plain new. Nothing here checks
// for an existing name, so callers look it up first, and they must call set afterwards to give the
// entry its kind.
idrec* idtable::insert_new(SYMtable& table, const bstring& name, name_entries* owner) {
  idrec* e = owner ? owner->make(name, name.hash(), false) : new idrec(name, name.hash());
  return static_cast<idrec*>(table.insert(e));
}

// Meant to run once per table: a second run would meet DEL2, its first name, as a duplicate.
void idtable::add_builtins(SYMtable& table) {
  TRACE("idtable::add_builtins");
  for (const builtin& b : kBuiltins)
    add_operator(table, b.name, b.op, b.selector, b.selector2, b.argmask, b.vector_args, b.kind);
}

// Reads the static rows, so it needs no table and reflects none of the names added to one. The
// last field is true for DEL2, DIV, GRAD and CURL; PI is not listed because add_pi registers it
// separately.
std::vector<idtable::builtin_info> idtable::builtin_list() {
  std::vector<builtin_info> out;
  for (const builtin& b : kBuiltins) out.push_back({b.name, b.argmask, b.kind == DifferentialOp});
  return out;
}

void idtable::add_pi(SYMtable& table) { add_constant(table, "PI", 3.141592653589793); }

// Registers a function or operator under a name that must still be free. The result is the new
// entry, already complete with kind, selectors and argument rules.
idrec* idtable::add_operator(SYMtable& table, const char* name, int op, int selector, int selector2, int argmask,
                             int vector_args, idkind kind, name_entries* owner) {
  TRACE("idtable::add_operator");
  bstring n(name);
  // Tested before anything is created, so a duplicate leaves the table as it was. A clash here is
  // reported as an internal error, unlike in add_coordinate, where a script's own use of the name
  // can cause it.
  if (lookup(table, n)) Thrower::internal_error("DUPLICATE OPERATOR NAME");
  idrec* e = insert_new(table, n, owner);
  e->set(kind, op, selector, selector2, nullptr);
  // Narrowed to eight bits, so a mask can describe at most eight arguments; kTwoToFour, 14 or
  // binary 1110, fits easily.
  e->argmask = static_cast<uint8_t>(argmask);
  e->vector_args = static_cast<uint8_t>(vector_args);
  return e;
}

// Like add_operator it demands an unused name, but the entry carries a value tree instead of an
// operation.
idrec* idtable::add_constant(SYMtable& table, const char* name, double number) {
  TRACE("idtable::add_constant");
  bstring n(name);
  if (lookup(table, n)) Thrower::internal_error("DUPLICATE BUILTIN NAME");
  idrec* e = insert_new(table, n, nullptr);
  // The tree is allocated here and the entry merely points to it; the Literal kind is what makes
  // free_constants release it when an idtable is destroyed.
  e->set(Literal, 0, 0, 0, new tree(number));
  return e;
}

// Handles three cases: an unknown name gets a new entry, an entry still of kind Nullid is taken
// over in place, and one of another kind is a conflict. That includes Coordinate itself, so the
// same coordinate cannot be added twice.
idrec* idtable::add_coordinate(SYMtable& table, const char* name, int number, name_entries* owner,
                               const textlocator* where) {
  TRACE("idtable::add_coordinate");
  bstring n(name);
  idrec* e = lookup(table, n);
  if (!e) {
    e = insert_new(table, n, owner);
  } else if (e->kind != Nullid) {
    const std::string message =
        format_text("Coordinate name '%s' Conflicts with use of the name as a %s", n.c_str(), idkind_name(e->kind));
    // With a location the error points into the script, without one it is a general error. Neither
    // call may return, or the set below would overwrite the conflicting entry.
    if (where) Thrower::parse_error(*where, message.c_str());
    Thrower::error(message.c_str());
  }
  // The coordinate's number goes into the slot that holds the operation for functions, and there
  // is no value tree to release.
  e->set(Coordinate, number, 0, 0, nullptr);
  return e;
}
