// Boundary tables of the current mesh (value, load, normal and continuity nodes, natural
// and jump cells, periodic nodes), prescribed values, and the linear-solver choice.
#pragma once
#include <algorithm>

#include "baselib/containers/dvector2.h"

class bcrec;
class compmesh;
class dvector;
class element;
class evaluator;
class locator;
class mrvnTLS;
class pderec;
struct pass_rows;
class tree;
class treevector;
class treevector2;

namespace operate {

// A field variable: it has values at the mesh nodes (a global variable has one value).
bool nodal_variable(const pderec* p, int v);

// CELLFLAGS bits written by the tables.
enum cell_bits : unsigned {
  tagged_cell = 0x02,
  constraint_cell = 0x10,
  natural_cell = 0x40,
  jump_cell = 0x80,
};

void tabulate_bcs(pderec* p);
// Writes the prescribed values into `values` (per-variable nodal vectors), then makes
// every periodic pair agree: u(p) = f u(q) with f the map's factor.
void set_bvals(pderec* p, dvector2& values, double time, int order);
// The side of the locator's cell whose boundary carries the condition for the variable.
int bc_side(pderec* p, locator& loc, int variable, int bc);
// packed[row(j, k)] = values(j, k) wherever variable j has a row at node k.
void unmap_variable(pderec* p, dvector& packed, const dvector2& values);
// The method and preconditioner codes from the SELECT switches.
void set_method(pderec* p);

// The variable is defined in the region (every variable, where the table is silent).
bool defined(const pderec* p, int variable, int region);
// 1 for a variable assembled on the mesh as it stood at the last time level (a mover
// whose equation smooths it by the divergence of its own gradient: on the mesh it moves
// that equation would hold whatever the nodes did), else 0.
int mesh_pass(const pderec* p, int variable);
// The element of a cell in one mesh pass: the nodes where they are, or where they stood.
void pass_element(pderec* p, element& e, int cell, int pass);
// The condition a boundary id (joint, edge or face by dimension) gives the variable.
int side_bcindex(pderec* p, int id, int variable);
// The periodic map's factor of a node on the mapped side: 1, or -1 when antiperiodic;
// "Periodic Interior Node" for a node on no joint, edge or face.
double map_factor(const compmesh& m, int node);
// An imposed value condition is an equation linearised into its row, not a value.
bool imposed(const bcrec& bc);

// Entry (i) or (i, j) of a tree table, null outside it.
tree* tree_at(const treevector& list, int i);
tree* tree_at(const treevector2& table, int i, int j);
// Null or the constant zero: nothing to integrate.
bool zero_tree(const tree* t);
// +1, -1 or 0 per nodal variable, from the coefficient of its time derivative, its
// upwind diffusion or its boundary flux.
void equation_signs(pderec* p);

}  // namespace operate

// What the workers of one source or operator pass share: the time value and the sums
// they make (for the operator a second one, the time operator's), each worker adding
// at the rows it owns and keeping the rest (see cellpass::share).
class OperatePacket {
 public:
  OperatePacket(pderec* problem, double time, dvector& sum, dvector* time_sum, const pass_rows* rows)
      : problem(problem), time(time), sum(&sum), time_sum(time_sum), rows(rows) {}

  pderec* problem;
  double time;
  dvector* sum;
  dvector* time_sum;  // null when the pass has none
  // The owners of the rows when the pass runs on the pool, else null.
  const pass_rows* rows;
};

namespace operate {

// Residual vectors: the source, the operator (and time operator) and their rows.
void build_source(pderec* p, double time);
void cell_source(pderec* p, OperatePacket& packet, int first, int last, int worker);
void node_source(pderec* p);
void operate(pderec* p, double time, double constraint_scale);
void cell_operate(pderec* p, OperatePacket& packet, int first, int last, int worker);
void node_operate(pderec* p);
void lbc_operate(pderec* p, double time);
// The flux of every JUMP or CONTACT side (on the worker pool), then the continuity rows.
void jbc_operate(pderec* p, double time);
// Pairs the face points of side s of cell c, made by `ev`, with the cell across the
// interface, filled into e2 and placed among the face points of `far`; returns that
// cell, 0 when the side has none.
int pair_interface(pderec* p, evaluator& ev, evaluator& far, element& e2, int c, int s);
// The cell across side s of cell c when the side lies on a JUMP or CONTACT interface,
// 0 otherwise (a periodic link is no interface).
int jump_across(pderec* p, int c, int s);
// The share of a natural flux over side s of cell c that variable k's rows carry: half
// on an interior boundary or on a jump interface whose other side holds k too, else all.
// On a jump interface the side's points are first paired with the cell across (set in
// `across`, else 0), so that a flux reading JUMP takes the values there.
double natural_share(pderec* p, mrvnTLS& engine, int c, int s, int k, int& across);
void vbc_operate(pderec* p, double time);

}  // namespace operate

namespace coupling {
// Residual rows of vertex-only variables on quadratic and cubic cells.
void simplex_operate(pderec* p);
}  // namespace coupling
