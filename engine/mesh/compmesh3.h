// The three-dimensional computational mesh: boundary faces and geometric bases of the
// tetrahedra, their edge and face nodes, the cells of jump interfaces, and the
// tetrahedral quality passes that re-triangulate the rings around edges.
#pragma once
#include <array>

#include "baselib/numerics/dpoint.h"

class compmesh;
class lvector;
class nodering;
class relax_stars;

namespace compmesh3 {

// Edge and face nodes of tet10 (basis 9) or tet20 (basis 10); the mesh basis is set and,
// with CURVEGRID, the boundary ones are placed on the curved boundary.
void midsides3(compmesh& mesh, int basis);

// The boundary between two vertices: 5 or 9 points and their running arc lengths.
struct boundary_trace {
  std::array<dpoint3, 9> points;
  std::array<double, 9> length;
  int count = 0;
};
// Traces the domain edge (kind 2) or face (kind 3) `index` from vertex a to vertex b.
void trace_edge(compmesh& mesh, int a, int b, int kind, int index, boundary_trace& trace);
// Every boundary midside node moved to the middle (the thirds) of its traced boundary.
void push_nodes(compmesh& mesh);
// A domain face that bends the cells touching it: a side wall over a curved layout
// edge, or a surface face that is not flat.
bool face_bends(const compmesh& mesh, int face);
// A new edge or face node moved onto its domain edge or face when that one is curved
// and CURVEGRID is on.
void onto_curved_boundary(compmesh& mesh, int node, double step);
// Whether nodes a and b (and c, when positive) lie on the domain edge or face a node of
// that kind and index lies on. Beside a layer merged away a side runs up the step from
// the rim to the face above: a node on it belongs on neither.
bool lies_on_boundary(const compmesh& mesh, int kind, int index, int a, int b, int c = 0);
int edge_node(compmesh& mesh, int p, int q, int cell, int position, double fraction, int c, int d);
int face_node(compmesh& mesh, int a, int b, int c, int cell, int position, int face);
// The domain face holding three boundary nodes of a cell: 0 none, -1 ambiguous.
int common_face3(compmesh& mesh, int a, int b, int c, int cell);
// Boundary flag and geometric basis of a finished tetrahedron.
void set_cell_basis(compmesh& mesh, int cell);
// Boundary ids, flag and geometric basis from the vertices (refinement).
void infer_bdid3(compmesh& mesh, int cell);
// The cells around a jump-interface node that move to its copy (A) of all its cells (B).
void group_cells3(compmesh& mesh, int node, lvector& A, lvector& B);

// The node relaxer on the interior nodes of a region (0 all) when type is 3, else nothing;
// `kept` carries the relaxer's stars from one pass to the next on the same mesh.
void do_relax3(compmesh& mesh, double tolerance, int type, int region, relax_stars* kept = nullptr);

// Quality passes of tet4 meshes; each returns how many edges or cells it changed.
int scan_legs3(compmesh& mesh, double factor, int region);
int scan_flat_cells(compmesh& mesh, double ignored, int region);
// Replaces the shell of edge (a, b) by the best triangulation of its node ring; false
// (the mesh unchanged) when the ring or the new cells do not qualify.
bool remove_edge(compmesh& mesh, int a, int b, double factor);
// The same with the triangulation's work space kept by a caller that removes many edges.
bool remove_edge(compmesh& mesh, int a, int b, double factor, nodering& work);
// The ring chords whose nodes share a domain face (i * 256 + j).
void block_blinks(compmesh& mesh, lvector& blocked, const lvector& ring);

}  // namespace compmesh3
