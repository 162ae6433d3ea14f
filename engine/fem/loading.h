// The unknowns of a problem on its current mesh: which variables have rows at which
// nodes, their numbering, and the sparse structure of the system matrix.
#pragma once

class SparseMx;
class lvector;
class pderec;

namespace loading {

// Node-variable table, row map, node graph (renumbered when asked) and the system
// structure with full rows and columns for scalar unknowns and constraints. The status
// panel of the run's kind is shown on the way (1 steady, 2 time, 3 eigenvalue).
void map_matrix(pderec* p, int status);
// The node graph of the mesh: row k the nodes sharing a cell with node k, periodic
// partners linked across.
void link_matrix(pderec* p, SparseMx& links, int nodes, int basis);
// The graph over the nodes of the cells a region code selects (0: all), by position.
void link_matrix(pderec* p, SparseMx& links, lvector& nodes, lvector& position, int region, int basis);

}  // namespace loading
