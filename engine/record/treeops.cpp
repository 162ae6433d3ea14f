// The operator descriptor table and the names of operators and class bytes.
#include "engine/record/treeops.h"

#include "baselib/runtime/bstring.h"
#include "engine/record/tree.h"

// The check fixes the number of rows only; their order is up to whoever edits the table. An
// operator's number is its row index, so a row put in the middle would shift every later operator.
// The coordinate rows 3 to 6 must also stay together in the order X, Y, Z, T, because the
// coordinate constructor computes its operator from the first. Arity is more than a description:
// it says how many child slots a node owns, so the 3 of ifthen makes copy and destruct follow all
// three, while the 0 of realval keeps them off its number.
static_assert(kTreeOps == 182, "the operator numbers are stored in trees and must not move");

// arity, class, commutative, deferred, enumeration name, display name
const treeop_row treeop_table[kTreeOps] = {
    {0, leafop, 0, 0, "undef", "Undefined"},  // 0
    {0, leafop, 0, 0, "realzero", "Real Zero"},  // 1
    {0, leafop, 0, 0, "realval", "Real Value"},  // 2
    {0, leafop, 0, 0, "xcoord", "X coord"},  // 3
    {0, leafop, 0, 0, "ycoord", "Y coord"},  // 4
    {0, leafop, 0, 0, "zcoord", "Z coord"},  // 5
    {0, leafop, 0, 0, "tcoord", "Time coord"},  // 6
    {0, leafop, 0, 0, "varble", "Variable"},  // 7
    {0, leafop, 0, 0, "vardot", "dt(variable)"},  // 8
    {0, leafop, 0, 0, "jump", "jump(variable)"},  // 9
    {0, leafop, 0, 0, "jump1", "jump1"},  // 10
    {0, leafop, 0, 0, "varrayref", "Array Variable Ref"},  // 11
    {0, leafop, 0, 0, "arrayref", "Array Reference"},  // 12
    {0, leafop, 0, 0, "matrixref", "Matrix Reference"},  // 13
    {0, leafop, 0, 0, "eigvec", "Eigenvector"},  // 14
    {0, leafop, 0, 0, "param", "Parameter"},  // 15
    {0, leafop, 0, 0, "stageparam", "Staged Param"},  // 16
    {0, leafop, 0, 0, "stageval", "Staged Value"},  // 17
    {0, leafop, 0, 0, "fargop", "Function arg"},  // 18
    {0, leafop, 0, 0, "voljac", "Vol Jacobian"},  // 19
    {0, leafop, 0, 0, "%lambda", "Eigenvalue"},  // 20
    {0, leafop, 0, 0, "%lambdar", "Real Eigenvalue"},  // 21
    {0, leafop, 0, 0, "%lambdai", "Imag Eigenvalue"},  // 22
    {0, leafop, 0, 0, "mode", "Mode"},  // 23
    {0, leafop, 0, 0, "febasis", "FEM basis"},  // 24
    {0, leafop, 0, 0, "treestring", "String Ref"},  // 25
    {0, leafop, 0, 0, "tableval", "Table Value"},  // 26
    {0, leafop, 0, 0, "xferval", "Transfer Value"},  // 27
    {0, leafop, 0, 1, "fitfun", "Fit()"},  // 28
    {0, leafop, 0, 1, "resolfun", "Resolve()"},  // 29
    {0, leafop, 0, 1, "SAVE", "Save()"},  // 30
    {0, leafop, 0, 1, "LUMP", "Lump()"},  // 31
    {0, leafop, 0, 0, "partfun", "Parts()"},  // 32
    {0, leafop, 0, 1, "globalmin", "GlobalMin"},  // 33
    {0, leafop, 0, 1, "globalmax", "GlobalMax"},  // 34
    {0, leafop, 0, 1, "timemin", "TimeMin"},  // 35
    {0, leafop, 0, 1, "timemax", "TimeMax"},  // 36
    {0, leafop, 0, 1, "areaint", "Area Integral"},  // 37
    {0, leafop, 0, 1, "volint", "Volume Integral"},  // 38
    {0, leafop, 0, 1, "surfint", "Surface Integral"},  // 39
    {0, leafop, 0, 1, "bdryint", "Boundary Integal"},  // 40
    {0, leafop, 0, 1, "timeint", "Time Integral"},  // 41
    {0, leafop, 0, 1, "minspot", "MIN Location"},  // 42
    {0, leafop, 0, 1, "maxspot", "MAX Location"},  // 43
    {0, leafop, 0, 1, "jelem", "Jacobian Element"},  // 44
    {0, leafop, 0, 0, "deltat", "Deltat"},  // 45
    {0, leafop, 0, 0, "dotwate", "DotWate"},  // 46
    {0, leafop, 0, 1, "valop", "VAL"},  // 47
    {0, leafop, 0, 0, "sumvar", "Sum Variable"},  // 48
    {0, leafop, 0, 0, "cellsize", "Feature Size"},  // 49
    {0, leafop, 0, 1, "error", "Nodal Error"},  // 50
    {0, leafop, 0, 1, "unormx", "Unormal.x"},  // 51
    {0, leafop, 0, 1, "unormy", "Unormal.y"},  // 52
    {0, leafop, 0, 1, "unormz", "Unormal.z"},  // 53
    {0, leafop, 0, 0, "timerrop", "timerror"},  // 54
    {1, unop, 0, 0, "negateop", "Negate"},  // 55
    {1, unop, 0, 0, "intpower", "int Power"},  // 56
    {1, unop, 0, 0, "square", "Square"},  // 57
    {1, unop, 0, 0, "sqrt", "Sqrt"},  // 58
    {1, unop, 0, 0, "abs", "Abs"},  // 59
    {1, unop, 0, 0, "acosop", "Acos"},  // 60
    {1, unop, 0, 0, "asinop", "Asin"},  // 61
    {1, unop, 0, 0, "atanop", "Atan"},  // 62
    {1, unop, 0, 0, "besjop", "Bessel J"},  // 63
    {1, unop, 0, 0, "besyop", "Bessel Y"},  // 64
    {1, unop, 0, 0, "besiop", "Bessel I"},  // 65
    {1, unop, 0, 0, "beskop", "Bessel K"},  // 66
    {1, unop, 0, 0, "cosop", "Cos"},  // 67
    {1, unop, 0, 0, "coshop", "Cosh"},  // 68
    {1, unop, 0, 0, "erfcop", "Erfc"},  // 69
    {1, unop, 0, 0, "erfop", "Erf"},  // 70
    {1, unop, 0, 0, "expop", "Exp"},  // 71
    {1, unop, 0, 0, "log10op", "Log10"},  // 72
    {1, unop, 0, 0, "logop", "Ln"},  // 73
    {1, unop, 0, 0, "recipop", "Reciprocal"},  // 74
    {1, unop, 0, 0, "signop", "Sign"},  // 75
    {1, unop, 0, 0, "sinop", "Sin"},  // 76
    {1, unop, 0, 0, "sinhop", "Sinh"},  // 77
    {1, unop, 0, 0, "tanop", "Tan"},  // 78
    {1, unop, 0, 0, "tanhop", "Tanh"},  // 79
    {1, unop, 0, 0, "ustepf", "Ustep"},  // 80
    {1, unop, 0, 0, "upfactor", "Upwind Factor"},  // 81
    {1, unop, 0, 0, "lognot", "Logical NOT"},  // 82
    {1, unop, 0, 0, "passive", "Passive"},  // 83
    {1, unop, 0, 0, "gamma", "Gamma"},  // 84
    {1, unop, 0, 0, "eifun", "Expint"},  // 85
    {1, unop, 0, 0, "expint", "Expint"},  // 86
    {1, unop, 0, 0, "randomf", "Random"},  // 87
    {1, unop, 0, 0, "arrayix", "Array Index"},  // 88
    {1, unop, 0, 0, "fuzzop", "Fuzz"},  // 89
    {1, unop, 0, 0, "bxposop", "Xboundary"},  // 90
    {1, unop, 0, 0, "byposop", "Yboundary"},  // 91
    {1, unop, 0, 0, "bzposop", "Zboundary"},  // 92
    {1, unop, 0, 0, "transposop", "Transpose"},  // 93
    {1, unop, 0, 0, "invertop", "Inverse"},  // 94
    {2, binop, 1, 0, "addop", "Add"},  // 95
    {2, binop, 0, 0, "subop", "Subtract"},  // 96
    {2, binop, 1, 0, "mulop", "Multiply"},  // 97
    {2, binop, 0, 0, "divop", "Divide"},  // 98
    {2, binop, 0, 0, "modop", "Mod"},  // 99
    {2, binop, 0, 0, "powerop", "Power"},  // 100
    {2, binop, 0, 0, "muladdop", "Dot Product"},  // 101
    {2, binop, 0, 0, "mulmulop", "Matrix Multiply"},  // 102
    {2, binop, 0, 0, "divdivop", "Matrix Inverse"},  // 103
    {2, binop, 0, 0, "atan2op", "Atan2"},  // 104
    {2, binop, 1, 0, "minop", "MIN"},  // 105
    {2, binop, 1, 0, "maxop", "MAX"},  // 106
    {2, binop, 0, 0, "urampf", "Uramp"},  // 107
    {2, binop, 0, 0, "upulsef", "Upulse"},  // 108
    {2, binop, 0, 0, "ltnop", "Less"},  // 109
    {2, binop, 0, 0, "leqop", "Less"},  // 110
    {2, binop, 1, 0, "equop", "Equal"},  // 111
    {2, binop, 1, 0, "neqop", "Not Equal"},  // 112
    {2, binop, 0, 0, "geqop", "Greater"},  // 113
    {2, binop, 0, 0, "gtrop", "Greater"},  // 114
    {2, binop, 1, 0, "logor", "Or"},  // 115
    {2, binop, 1, 0, "logand", "And"},  // 116
    {2, binop, 0, 0, "gammai", "Gamma"},  // 117
    {2, binop, 0, 0, "matrixix", "Matrix Index"},  // 118
    {1, integrop, 0, 0, "integral", "Integral"},  // 119
    {1, integrop, 0, 0, "bintegral", "Bintegral"},  // 120
    {1, derivop, 0, 0, "deriv", "Derivative"},  // 121
    {1, derivop, 0, 0, "vdiv", "Divergence"},  // 122
    {1, derivop, 0, 0, "grad", "Gradient"},  // 123
    {1, derivop, 0, 0, "vcurl", "Curl"},  // 124
    {1, derivop, 0, 0, "del2", "Del2"},  // 125
    {0, complexop, 0, 0, "complex0", "Complex Zero"},  // 126
    {2, complexop, 0, 0, "complexval", "Complex Value"},  // 127
    {1, complexop, 0, 0, "realpart", "Real()"},  // 128
    {1, complexop, 0, 0, "imagpart", "Imag()"},  // 129
    {1, complexop, 0, 0, "cexpf", "Cexp()"},  // 130
    {2, complexop, 0, 0, "cexpf2", "Cexp2()"},  // 131
    {1, complexop, 0, 0, "cargf", "Carg()"},  // 132
    {2, complexop, 0, 0, "cargf2", "Carg2()"},  // 133
    {1, complexop, 0, 0, "conjg", "Conj()"},  // 134
    {1, complexop, 0, 0, "clogf", "Clog()"},  // 135
    {2, complexop, 0, 0, "clog2", "Clog2()"},  // 136
    {1, complexop, 0, 0, "cabsf", "Cabs()"},  // 137
    {2, complexop, 0, 0, "cabs2", "Cabs2()"},  // 138
    {1, complexop, 0, 0, "csqrtf", "Csqrt()"},  // 139
    {2, complexop, 0, 0, "csqrtf2", "Csqrt2()"},  // 140
    {0, vectorop, 0, 0, "nullvector", "NULL Vector"},  // 141
    {3, vectorop, 0, 0, "vector", "Vector"},  // 142
    {2, vectorop, 1, 0, "vdot", "Dot"},  // 143
    {2, vectorop, 0, 0, "vcross", "Cross"},  // 144
    {1, vectorop, 0, 0, "vlength", "Length()"},  // 145
    {1, vectorop, 0, 0, "vlength2", "Length2()"},  // 146
    {1, vectorop, 0, 0, "vxcomp", "Xcomp()"},  // 147
    {1, vectorop, 0, 0, "vycomp", "Ycomp()"},  // 148
    {1, vectorop, 0, 0, "vzcomp", "Zcomp()"},  // 149
    {1, vectorop, 0, 0, "vncomp", "Normal()"},  // 150
    {1, vectorop, 0, 0, "vtcomp", "Tangential()"},  // 151
    {0, vectorop, 0, 0, "unormop", "Unit Normal()"},  // 152
    {3, vectorop, 0, 0, "tensor", "Tensor"},  // 153
    {1, vectorop, 0, 0, "txxcomp", "XXcomp()"},  // 154
    {1, vectorop, 0, 0, "txycomp", "XYcomp()"},  // 155
    {1, vectorop, 0, 0, "txzcomp", "XZcomp()"},  // 156
    {1, vectorop, 0, 0, "tyxcomp", "YXcomp()"},  // 157
    {1, vectorop, 0, 0, "tyycomp", "YYcomp()"},  // 158
    {1, vectorop, 0, 0, "tyzcomp", "YZcomp()"},  // 159
    {1, vectorop, 0, 0, "tzxcomp", "ZXcomp()"},  // 160
    {1, vectorop, 0, 0, "tzycomp", "ZYcomp()"},  // 161
    {1, vectorop, 0, 0, "tzzcomp", "ZZcomp()"},  // 162
    {3, weirdop, 0, 0, "ifthen", "If"},  // 163
    {3, weirdop, 0, 0, "swageif", "Swage"},  // 164
    {3, weirdop, 0, 0, "rampif", "Ramp"},  // 165
    {3, weirdop, 0, 0, "pointvec", "Point Vector"},  // 166
    {3, weirdop, 0, 0, "pointval", "Point Coord"},  // 167
    {1, weirdop, 0, 0, "nodexyz", "Node Coord"},  // 168
    {1, weirdop, 0, 0, "function", "Function Call"},  // 169
    {2, weirdop, 0, 0, "argchain", "Argument Chain"},  // 170
    {3, weirdop, 0, 0, "sumop", "Sum()"},  // 171
    {2, weirdop, 0, 0, "evalop", "Eval()"},  // 172
    {1, weirdop, 0, 0, "subdef", "CSE Define"},  // 173
    {0, weirdop, 0, 0, "subref", "CSE Reference"},  // 174
    {2, weirdop, 0, 0, "kkkrhs", "Segregate RHS"},  // 175
    {2, weirdop, 0, 0, "kkktime", "Segregate Time"},  // 176
    {3, weirdop, 0, 0, "kkkord", "Segregate Order"},  // 177
    {3, weirdop, 0, 0, "kkkxyz", "Segregate Coord"},  // 178
    {0, weirdop, 0, 0, "cubicf", "Spline surf func"},  // 179
    {0, weirdop, 0, 0, "cubicg", "Spline surf grad"},  // 180
    {0, weirdop, 0, 0, "lastop", "Illegal op"},  // 181
};

// Operator 95 gives "addop". The pointer leads to a string literal in the table, so the caller may
// keep it and must not free it. Not every name is a valid identifier: operator 20 gives "%lambda".
const char* treeops_name(int op) { return treeop_row_of(op).enum_name; }
// Reads the operator the node has now, so the answer changes when the node is rewritten: after
// make_real(t, 0) it is "realzero", whatever stood there before. t must not be null, as its op is
// read without a test.
const char* treeops_name(const tree* t) { return treeop_row_of(t->op).enum_name; }
// The same text as the pointer form, put into a string the caller owns, for callers that want to
// go on working with a bstring.
void treeops_name(int op, bstring& out) { out.assign(treeops_name(op)); }
// Goes through the overload for a node, so here too t must not be null, and the operator is the
// one it holds at the time of the call.
void treeops_name(const tree* t, bstring& out) { out.assign(treeops_name(t)); }
// Meant for reading, not for telling operators apart, since some texts occur twice: 84 and 117
// both give "Gamma", 85 and 86 both give "Expint". Where the operator must be known exactly, use
// treeops_name, which gives "gamma" and "gammai" for the first pair.
const char* treeops_display_name(int op) { return treeop_row_of(op).display_name; }

namespace {

// Takes the array by reference so that N is deduced from its length; passed as a pointer the
// length would be lost. A name can thus be added to a list without changing a count here, but it
// must go before the last entry, which serves as the answer for every value outside the list.
template <int N>
const char* class_text(const char* const (&names)[N], int c) {
  // With the four time names, 2 gives "Timex", while 3, 7 and -1 all give "BADTIME". The lower
  // bound matters because c is a signed int and a negative one would index before the array.
  return (c >= 0 && c < N) ? names[c] : names[N - 1];
}

// The position in each list is the value of the class byte, so entries may not be reordered. Entry
// 0 is what a new node shows, since new_node sets the class bytes to 0; here 1 to 4 are real
// classes and 5 upwards reads as bad.
const char* const kRhsNames[] = {"NoRHSclass", "Constex", "Coordex", "Varex", "Lamdex", "BADRHS"};
// Two real classes only, 1 and 2, between the entry for an unset byte and the fallback.
const char* const kTimeNames[] = {"NoTIMEclass", "Spacex", "Timex", "BADTIME"};
// The byte is one more than the order in the name, because 0 is kept for a node without a class:
// the value 3 reads "Order2", and 5 or more reads "BADORDER".
const char* const kOrderNames[] = {"NoORDERclass", "Order0", "Order1", "Order2", "Order3", "BADORDER"};
// This list has no entry for an unset byte. A new node's 0 reads "Scalar", so the name alone does
// not show whether the value class was ever set. The last real entry is 6, "Deleted".
const char* const kValueNames[] = {"Scalar", "Vector", "Complex", "Array", "Matrix", "Tensor", "Deleted", "BADVALUE"};
// Must follow the numbering of the classes in the second column of the operator table, as that is
// the number a node's opclass takes over from its row. Eight classes are named; 8 and above read
// "BADGROUP".
const char* const kOpClassNames[] = {"leafop",    "unop",     "binop",   "integrop", "derivop",
                                     "complexop", "vectorop", "weirdop", "BADGROUP"};

}  // namespace

// Expects the rhsclass byte of a node; 3 gives "Varex". A node made by wrap shows the same name as
// the node below it, because the byte is copied.
const char* rhsclass_name(int c) { return class_text(kRhsNames, c); }
// A value of 1 gives "Spacex"; 0 gives "NoTIMEclass", not the bad name.
const char* timeclass_name(int c) { return class_text(kTimeNames, c); }
// Takes the stored byte, not the order itself: passing 2 gives "Order1".
const char* orderclass_name(int c) { return class_text(kOrderNames, c); }
// 1 gives "Vector" and 5 "Tensor"; a byte of 255 falls back to "BADVALUE".
const char* valueclass_name(int c) { return class_text(kValueNames, c); }
// Takes a class, not an operator. For a node pass t->opclass: the operator number 95 would give
// "BADGROUP", although addop belongs to binop.
const char* opclass_name(int c) { return class_text(kOpClassNames, c); }
