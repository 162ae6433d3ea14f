// Boundary tables of the current mesh (value, load, normal and continuity nodes, natural
// and jump cells, periodic nodes), prescribed values, and the linear-solver choice.
#pragma once

class dvector;
class dvector2;
class locator;
class pderec;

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

}  // namespace operate
