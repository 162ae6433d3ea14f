// Three-dimensional meshes and GRID plots as shaded surfaces: the visible faces of a
// tetrahedral mesh collected into a triangle list, and the wire view of a 3-D domain.
#pragma once

class bstring;
class compmesh;
class domain;
class drawing;
class lvector;
class plotbase;
class plotrec;
class surfplot;
class viewrec;

namespace doplot3 {

// The faces of a tetrahedral mesh that show the selected zones (regions and layers,
// either list empty for all) as closed bodies; curved faces split into flat triangles.
void surface_list(const compmesh& m, drawing& d, surfplot& s, bool paint, bool byregion, int fixed, int colours,
                  const lvector& regions, const lvector& layers);
// The triangles of a triangle surface mesh.
void face_list(const compmesh& m, drawing& d, surfplot& s, bool paint, bool byregion, int fixed, int colours);
// The status display of a 3-D mesh seen from the view.
void mesh_surface(const compmesh& m, drawing& d, viewrec& view, bool paint, bool byregion, int region, int layer,
                  int colours, int fixed);
// A gridplot3 item: the mesh's selected surface at its GRID positions; false when no
// face was selected.
bool grid_plot3(compmesh& m, drawing& d, plotrec& r, plotbase& g);
// The status display of a 3-D domain: its box and the edges of every extrusion surface.
void domain_view(domain& dm, drawing& d, viewrec& view);

}  // namespace doplot3
