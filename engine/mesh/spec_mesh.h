// The 3-D mesh of a problem's whole domain: the surface and side-wall meshes, the layers'
// bricks filled by fronts, the edge scales, alignment and proximity, pinch-outs, periodic
// extrusions, and the resampled and bend-adapted surfaces.
#pragma once

#include "engine/domain/domainspec.h"

class compmesh;
class evaluator;
class facerec;
class tree;
struct dpoint;
struct dpoint3;

namespace spec_mesh {

// ---- the 3-D mesh ----
// True when the mesh is complete.
bool newmesh3(domainspec& spec);
// A counted tri3 mesh of three coordinates: a surface mesh or a side wall's mesh.
compmesh* new_face_mesh(domainspec& spec);
void surface_domain(domainspec& spec, int s);
void align_edge_error(domainspec& spec, const domain& D, int e, int layer);
void copy_surface_nodes(domainspec& spec, compmesh& M, int s);
bool mesh_face(domainspec& spec, facerec& face, compmesh& Y);
int table_face(domainspec& spec, facerec& face, compmesh& Y, int s);
void mirror_mesh_face(domainspec& spec, facerec& face, domain& d3);
void avg_normal(dpoint3& sum, tree* gradient, const dpoint3& at, evaluator& ev);
// False when a brick's front failed; no brick after it is filled.
bool grid_layer(domainspec& spec, compmesh& M, int L);
double layer_volume(domainspec& spec, int L);
void check_pinchouts(domainspec& spec, int L);
bool pinchout(domainspec& spec, int L, int r);
void spreadout(domainspec& spec, compmesh& M, int e);
// A periodic extrusion's top surface mesh: the bottom one, in the top's numbers.
void periodic_top_mesh(domainspec& spec);
void zperiodic(domainspec& spec, compmesh& M);

// ---- edge scales, alignment and proximity ----
int surface_density(domainspec& spec, int s);
void infer_edge_scale(edgerec& E, const edgerec& O, const jointvec& joints, double g);
int mix_edge_scale(domainspec& spec, int s);
void vedge_scale(domainspec& spec, compmesh& M, int v, double largest);
void mix_vedge_scale(domainspec& spec, compmesh& M, int v);
void align_edges(domainspec& spec, int s, bool upward);
void align_edges(domainspec& spec, int s);
void proximity(domainspec& spec, int nS, double g);
int proximity_pass(domainspec& spec, double g, int L);

// ---- resampled and bend-adapted surfaces ----
void table_sheets(domainspec& spec);
void broken_sheets(domainspec& spec);

// The 3-D mesh node of a 3-D joint, 0 when it has none yet.
int row_at_joint(const compmesh& M, int joint);
// A rim on surface L or L + 1 where the surface steps beside a region MERGEd away: the
// MERGE's place, the surface, the step's height and a point of the rim; false when the
// layer has none.
bool merge_step(domainspec& spec, int L, textlocator& place, int& surface, double& height, dpoint& at);

// The clock in milliseconds that mesh_times is kept by.
double now_ms();

}  // namespace spec_mesh
