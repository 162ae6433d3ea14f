// The operators of expression trees, their descriptor rows and the class bytes of a node.
#pragma once
#include <cstdint>

class bstring;
class tree;

// Operator numbers are stored in nodes and must not move. Where the listed name
// would collide with a C library function (sqrt, abs, gamma) or is not an
// identifier (%lambda ...), the identifier differs; the descriptor row keeps the
// listed name for listings.
enum treeops : int32_t {
  undef, realzero, realval, xcoord, ycoord, zcoord, tcoord, varble, vardot, jump,
  jump1, varrayref, arrayref, matrixref, eigvec, param, stageparam, stageval, fargop, voljac,
  lambda, lambdar, lambdai, mode, febasis, treestring, tableval, xferval, fitfun, resolfun,
  SAVE, LUMP, partfun, globalmin, globalmax, timemin, timemax, areaint, volint, surfint,
  bdryint, timeint, minspot, maxspot, jelem, deltat, dotwate, valop, sumvar, cellsize,
  error, unormx, unormy, unormz, timerrop, negateop, intpower, square, sqrtop, absop,
  acosop, asinop, atanop, besjop, besyop, besiop, beskop, cosop, coshop, erfcop,
  erfop, expop, log10op, logop, recipop, signop, sinop, sinhop, tanop, tanhop,
  ustepf, upfactor, lognot, passive, gammaop, eifun, expint, randomf, arrayix, fuzzop,
  bxposop, byposop, bzposop, transposop, invertop, addop, subop, mulop, divop, modop,
  powerop, muladdop, mulmulop, divdivop, atan2op, minop, maxop, urampf, upulsef, ltnop,
  leqop, equop, neqop, geqop, gtrop, logor, logand, gammai, matrixix, integral,
  bintegral, deriv, vdiv, grad, vcurl, del2, complex0, complexval, realpart, imagpart,
  cexpf, cexpf2, cargf, cargf2, conjg, clogf, clog2, cabsf, cabs2, csqrtf,
  csqrtf2, nullvector, vector, vdot, vcross, vlength, vlength2, vxcomp, vycomp, vzcomp,
  vncomp, vtcomp, unormop, tensor, txxcomp, txycomp, txzcomp, tyxcomp, tyycomp, tyzcomp,
  tzxcomp, tzycomp, tzzcomp, ifthen, swageif, rampif, pointvec, pointval, nodexyz, function,
  argchain, sumop, evalop, subdef, subref, kkkrhs, kkktime, kkkord, kkkxyz, cubicf,
  cubicg, lastop
};
constexpr int kTreeOps = lastop + 1;

enum treeopclass : uint8_t { leafop, unop, binop, integrop, derivop, complexop, vectorop, weirdop };

// The four class bytes that classification writes into every node.
enum rhsclasses : uint8_t { NoRHSclass, Constex, Coordex, Varex, Lamdex, BADRHS };
enum timeclasses : uint8_t { NoTIMEclass, Spacex, Timex, BADTIME };
enum orderclasses : uint8_t { NoORDERclass, Order0, Order1, Order2, Order3, BADORDER };
enum valueclasses : uint8_t { Scalar, Vector, Complex, Array, Matrix, Tensor, Deleted, BADVALUE };

// One constant row per operator. The names are fixed-width, zero-padded texts.
struct treeop_row {
  uint8_t arity;
  uint8_t opclass;
  uint8_t commutative;
  uint8_t deferred;
  char enum_name[16];
  char display_name[33];
};

extern const treeop_row treeop_table[kTreeOps];

// The row of an operator; numbers outside the table give the row of lastop.
inline const treeop_row& treeop_row_of(int op) {
  return treeop_table[(op < 0 || op > lastop) ? lastop : op];
}

// The operator's enumeration name (listings) and its display name (messages).
const char* treeops_name(int op);
const char* treeops_name(const tree* t);
void treeops_name(int op, bstring& out);
void treeops_name(const tree* t, bstring& out);
const char* treeops_display_name(int op);

// Texts of the class bytes; values out of range give the BAD... name.
const char* rhsclass_name(int c);
const char* timeclass_name(int c);
const char* orderclass_name(int c);
const char* valueclass_name(int c);
// "BADGROUP" beyond weirdop.
const char* opclass_name(int c);
