// The two-dimensional computational mesh: boundary ids and geometric bases of the
// triangles, midside nodes, boundary-node order and the periodic side links.
#pragma once

class compmesh;
class evaluator;
class lvector;
class lvector2;

namespace compmesh2 {

// The mesh of a laid-out boundary: the front in every region of the domain (`surface` 0
// for a plane domain, else the extrusion surface's number), then materials, boundary ids,
// smoothing, the problem's basis (with `midsides`), periodic links and jump nodes; false
// when the front fails.
bool newmesh(compmesh& mesh, bool midsides, const char* caption, int relax_value, int relax_flag, int surface);

// Boundary ids, boundary flag and geometric basis of one triangle.
void infer_bdid2(compmesh& mesh, int cell);
// Midside nodes of tri6 (one per side) or tri9 (two per side), shared by neighbours.
void midsides2(compmesh& mesh, int basis);
// Orders the nodes of one edge by their distance from its start joint.
void order_bnodes(compmesh& mesh, int edge, lvector& nodes);
void order_bnodes(compmesh& mesh, lvector2& lists);
// Pushes the edge nodes after `first` back onto their edges and onto their surface.
void fix_boundaries(compmesh& mesh, int first, evaluator& ev);
// Pairs the nodes of every mapped edge with those of its source edge and links the
// cells that face each other through the map.
void map_periodics(compmesh& mesh);
void link_periodic_sides(compmesh& mesh, int to_edge, int to_node, int from_edge, int from_node);
// The mesh of a table domain on the table's grid, its rim on the rows of edge_table.
void tablemesh(compmesh& mesh);
// The cells around a jump-interface node that move to its copy (A) of all its cells (B).
void group_cells2(compmesh& mesh, int node, lvector& A, lvector& B);

}  // namespace compmesh2
