// Semantic actions that build expressions, and the frame's own small actions.
#pragma once
#include "engine/record/treeops.h"

class bstring;
class idrec;
class parse_pde;
class parsevalue;
class tree;
struct textlocator;

// Each action takes the parse object and the production's values v[0] .. v[n-1]
// and leaves its result in v[0] (see pde_actions.h).
namespace rdexpr {

void plus(parse_pde& p, parsevalue* v, int n);
void minus(parse_pde& p, parsevalue* v, int n);
void plusterm(parse_pde& p, parsevalue* v, int n);
void minusterm(parse_pde& p, parsevalue* v, int n);
void times(parse_pde& p, parsevalue* v, int n);
void divide(parse_pde& p, parsevalue* v, int n);
void timesplus(parse_pde& p, parsevalue* v, int n);
void timestimes(parse_pde& p, parsevalue* v, int n);
void divdiv(parse_pde& p, parsevalue* v, int n);
void power(parse_pde& p, parsevalue* v, int n);
void groupex(parse_pde& p, parsevalue* v, int n);
void groupif(parse_pde& p, parsevalue* v, int n);
void equalex(parse_pde& p, parsevalue* v, int n);
void commex(parse_pde& p, parsevalue* v, int n);
void cxprimary(parse_pde& p, parsevalue* v, int n);
void vec1(parse_pde& p, parsevalue* v, int n);
void vec2(parse_pde& p, parsevalue* v, int n);
void vec3(parse_pde& p, parsevalue* v, int n);
void unormal(parse_pde& p, parsevalue* v, int n);
void literal(parse_pde& p, parsevalue* v, int n);
void litint(parse_pde& p, parsevalue* v, int n);
void litflt(parse_pde& p, parsevalue* v, int n);
void ifex(parse_pde& p, parsevalue* v, int n);
void ifthenex(parse_pde& p, parsevalue* v, int n);
void ifthenelse(parse_pde& p, parsevalue* v, int n);
void reland(parse_pde& p, parsevalue* v, int n);
void relor(parse_pde& p, parsevalue* v, int n);
void relation1(parse_pde& p, parsevalue* v, int n);
void relnot(parse_pde& p, parsevalue* v, int n);
// TITLE: the title, and definitions back to the global region.
void titlestring(parse_pde& p, parsevalue* v, int n);

// ---- names in expressions ----
void identifier(parse_pde& p, parsevalue* v, int n);
void oldvar(parse_pde& p, parsevalue* v, int n);
void indexed(parse_pde& p, parsevalue* v, int n);
void mindexed(parse_pde& p, parsevalue* v, int n);
void matrixcol(parse_pde& p, parsevalue* v, int n);
void matrixrow(parse_pde& p, parsevalue* v, int n);
void lambdavar(parse_pde& p, parsevalue* v, int n);
void modevar(parse_pde& p, parsevalue* v, int n);
void stagevar(parse_pde& p, parsevalue* v, int n);
void dtvar(parse_pde& p, parsevalue* v, int n);
void olddtvar(parse_pde& p, parsevalue* v, int n);
void voljvar(parse_pde& p, parsevalue* v, int n);
void gridsizevar(parse_pde& p, parsevalue* v, int n);
void jumper(parse_pde& p, parsevalue* v, int n);
void arraylength(parse_pde& p, parsevalue* v, int n);
void constfun(parse_pde& p, parsevalue* v, int n);
// The tree of a name the script has not declared: a coordinate, the time, or one of
// the names defined on first use; "Undefined Name" otherwise.
void default_names(parse_pde& p, parsevalue& v);

// ---- VARIABLES, coordinates and time dependence ----
void endvar(parse_pde& p, parsevalue* v, int n);
void startvar(parse_pde& p, parsevalue* v, int n);
void scalarvar(parse_pde& p, parsevalue* v, int n);
void newvarry(parse_pde& p, parsevalue* v, int n);
void complexvar2(parse_pde& p, parsevalue* v, int n);
void vectorvar2(parse_pde& p, parsevalue* v, int n);
void vectorvar3(parse_pde& p, parsevalue* v, int n);
void newmover(parse_pde& p, parsevalue* v, int n);
void newvar1(parse_pde& p, parsevalue* v, int n);
void newvarmin(parse_pde& p, parsevalue* v, int n);
void newvarex1(parse_pde& p, parsevalue* v, int n);
void buggervar(parse_pde& p, parsevalue* v, int n);
void errwtvar(parse_pde& p, parsevalue* v, int n);
void newvarrg1(parse_pde& p, parsevalue* v, int n);
void newvarrg2(parse_pde& p, parsevalue* v, int n);
void newvarex2(parse_pde& p, parsevalue* v, int n);
void movewarning(parse_pde& p, parsevalue* v, int n);
// A new variable of the value's entry, declared at `where`; its index.
int newvar(parse_pde& p, parsevalue& v, const textlocator& where);
void build_coords(parse_pde& p);
void set_coordname(parse_pde& p, int k, parsevalue& v);
void set_timedep(parse_pde& p, const textlocator& where);
void tcheck(parse_pde& p, const textlocator& where);
// The element entry of name[index] of a variable array (the value's entry becomes
// it); null, changing nothing, when the value names no variable array.
idrec* indexed_var(parse_pde& p, parsevalue& v, parsevalue& index);

// ---- DEFINITIONS, staged values and constant folding ----
void startdef(parse_pde& p, parsevalue* v, int n);
void declare(parse_pde& p, parsevalue* v, int n);
void define(parse_pde& p, parsevalue* v, int n);
void namestring(parse_pde& p, parsevalue* v, int n);
void namepoint(parse_pde& p, parsevalue* v, int n);
void cascade(parse_pde& p, parsevalue* v, int n);
void redefbuiltin(parse_pde& p, parsevalue* v, int n);
void deffunc(parse_pde& p, parsevalue* v, int n);
void defarg1(parse_pde& p, parsevalue* v, int n);
void defarg2(parse_pde& p, parsevalue* v, int n);
void lastarg(parse_pde& p, parsevalue* v, int n);
void fdefine(parse_pde& p, parsevalue* v, int n);
void sdefine(parse_pde& p, parsevalue* v, int n);
void stage1(parse_pde& p, parsevalue* v, int n);
void stage2(parse_pde& p, parsevalue* v, int n);
void stage2a(parse_pde& p, parsevalue* v, int n);
void stage3(parse_pde& p, parsevalue* v, int n);
void stagex(parse_pde& p, parsevalue* v, int n);
void stagex1(parse_pde& p, parsevalue* v, int n);
// Files the definition name = expression (also for SELECT and the tables).
void define(parse_pde& p, parsevalue& name, parsevalue& expression);
// The constant value of the tree, which is consumed; "A Constant value is required"
// at `where` otherwise.
double constize(parse_pde& p, tree* t, const textlocator& where);
double constize(parse_pde& p, parsevalue& v);
// The value of a constant expression without error; the tree is left as it is.
bool if_constant(parse_pde& p, const tree* t, double& out);

// ---- arrays and matrices ----
void arraydecl(parse_pde& p, parsevalue* v, int n);
void constarraydecl(parse_pde& p, parsevalue* v, int n);
void arraysize(parse_pde& p, parsevalue* v, int n);
void array1(parse_pde& p, parsevalue* v, int n);
void arrayfill(parse_pde& p, parsevalue* v, int n);
void arrayversus(parse_pde& p, parsevalue* v, int n);
void arrayrange(parse_pde& p, parsevalue* v, int n);
void matrixdecl(parse_pde& p, parsevalue* v, int n);
void constmatrixdecl(parse_pde& p, parsevalue* v, int n);
void matrixsize(parse_pde& p, parsevalue* v, int n);
void matrix1(parse_pde& p, parsevalue* v, int n);
void matrixfill(parse_pde& p, parsevalue* v, int n);
void matrixversus(parse_pde& p, parsevalue* v, int n);
void matrixrange(parse_pde& p, parsevalue* v, int n);
// Value lists own their elements' trees, in order; the value's own tree is empty.
void simplexlist1(parse_pde& p, parsevalue* v, int n);
void simplexlist2(parse_pde& p, parsevalue* v, int n);
void simplexlist3(parse_pde& p, parsevalue* v, int n);
void simplexgrid1(parse_pde& p, parsevalue* v, int n);
void simplexgrid2(parse_pde& p, parsevalue* v, int n);
void elementdef(parse_pde& p, parsevalue* v, int n);
void melementdef(parse_pde& p, parsevalue* v, int n);

// ---- CONSTRAINTS, RESOLVE and FRONT ----
void startconstraint(parse_pde& p, parsevalue* v, int n);
void constraint1(parse_pde& p, parsevalue* v, int n);
void constraint2(parse_pde& p, parsevalue* v, int n);
void resolve1(parse_pde& p, parsevalue* v, int n);
void resolvewt(parse_pde& p, parsevalue* v, int n);
void frontdef(parse_pde& p, parsevalue* v, int n);

// ---- built-in and user function calls ----
void fcall1s(parse_pde& p, parsevalue* v, int n);
void fcall1p(parse_pde& p, parsevalue* v, int n);
void fcall1(parse_pde& p, parsevalue* v, int n);
void fcall2(parse_pde& p, parsevalue* v, int n);
void fcall2s(parse_pde& p, parsevalue* v, int n);
void fcall3(parse_pde& p, parsevalue* v, int n);
void fcall3ss(parse_pde& p, parsevalue* v, int n);
void fcall3is(parse_pde& p, parsevalue* v, int n);
void fcall3si(parse_pde& p, parsevalue* v, int n);
void fcall2si(parse_pde& p, parsevalue* v, int n);
void fcall3sii(parse_pde& p, parsevalue* v, int n);
void fcall4sss(parse_pde& p, parsevalue* v, int n);
void fcall4iss(parse_pde& p, parsevalue* v, int n);
void fcall4(parse_pde& p, parsevalue* v, int n);
void valpoint(parse_pde& p, parsevalue* v, int n);
void valpointid(parse_pde& p, parsevalue* v, int n);
void ucall(parse_pde& p, parsevalue* v, int n);
void ucall1(parse_pde& p, parsevalue* v, int n);
void ucall2(parse_pde& p, parsevalue* v, int n);

// ---- REPEAT loops, sums and strings ----
void repeater(parse_pde& p, parsevalue* v, int n);
void repeatbyto(parse_pde& p, parsevalue* v, int n);
void repeattoby(parse_pde& p, parsevalue* v, int n);
void endrepeat(parse_pde& p, parsevalue* v, int n);
void sumheader(parse_pde& p, parsevalue* v, int n);
void sumend(parse_pde& p, parsevalue* v, int n);
void sumstring(parse_pde& p, parsevalue* v, int n);
void usestring(parse_pde& p, parsevalue* v, int n);
void intstring(parse_pde& p, parsevalue* v, int n);
void dollar0(parse_pde& p, parsevalue* v, int n);
void dollar1(parse_pde& p, parsevalue* v, int n);
void copystring(parse_pde& p, parsevalue* v, int n);

// ---- INITIAL VALUES, EQUATIONS and INITIAL EQUATIONS ----
void startinit(parse_pde& p, parsevalue* v, int n);
void initial(parse_pde& p, parsevalue* v, int n);
void indexedinitial(parse_pde& p, parsevalue* v, int n);
void initialambda(parse_pde& p, parsevalue* v, int n);
void stageinit(parse_pde& p, parsevalue* v, int n);
void starteq(parse_pde& p, parsevalue* v, int n);
void startlageq(parse_pde& p, parsevalue* v, int n);
void starteuleq(parse_pde& p, parsevalue* v, int n);
void startiniteq(parse_pde& p, parsevalue* v, int n);
void takeequation(parse_pde& p, parsevalue* v, int n);
void takeequation2(parse_pde& p, parsevalue* v, int n);
void groupeq(parse_pde& p, parsevalue* v, int n);
void equation(parse_pde& p, parsevalue* v, int n);
void equation2(parse_pde& p, parsevalue* v, int n);
void eqtag(parse_pde& p, parsevalue* v, int n);
// Every variable has its equation, else the error at `at` names the first without one.
void require_equations(parse_pde& p, const textlocator& at);
void eqnum(parse_pde& p, parsevalue* v, int n);
void eqnum1(parse_pde& p, parsevalue* v, int n);
// Stores left - right as the equation of variable i (wrapped in `wrap` unless it is
// undef; over copies when `copies`); `vector_check` requires a vector residual.
void nexteq(parse_pde& p, int i, parsevalue& left, parsevalue& right, const textlocator& where, treeops wrap,
            bool copies, bool vector_check);
void defeq(parse_pde& p, tree* e, int i);

// ---- SELECT values ----
void onval(parse_pde& p, parsevalue* v, int n);
void offval(parse_pde& p, parsevalue* v, int n);

}  // namespace rdexpr

namespace rdpde {

// END: where problem-wide errors without a place of their own are shown.
void end_location(parse_pde& p, parsevalue* v, int n);
// A plot's RANGE clause: the statement's place moves to the clause.
void range_location(parse_pde& p, parsevalue* v, int n);

}  // namespace rdpde

namespace rdomain {

// The end of the text without END, where END is required.
void eof_end(parse_pde& p, parsevalue* v, int n);

// COORDINATES.
void coordspec0(parse_pde& p, parsevalue* v, int n);
void coordspec(parse_pde& p, parsevalue* v, int n);
void coordspec1(parse_pde& p, parsevalue* v, int n);
void coordspec2(parse_pde& p, parsevalue* v, int n);
void coordspec3(parse_pde& p, parsevalue* v, int n);
void coordeq(parse_pde& p, parsevalue* v, int n);
void coordtime(parse_pde& p, parsevalue* v, int n);
// The variable index of a name of a variable (of any of its kinds), kept with its
// entry and kind for the boundary condition being read.
int varnum(parse_pde& p, parsevalue& v);

}  // namespace rdomain
