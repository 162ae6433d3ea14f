// What the analysis and the evaluator ask of the fit table's operations, which lie above
// them with the domain and the mesh: the sets a fit's selectors name, the named points
// tied to mesh nodes, the computing of a fit's value, and the mesh facts of VAL, the
// extrema and the boundary integrals. The fem folder installs them.
#pragma once

class constraintrec;
class evaluator;
class fitrec;
class nvector;
class pderec;
class treevector;
struct dpoint3;

class fit_services {
 public:
  virtual ~fit_services() = default;

  // ---- the analysis ----
  // The region set of a volume integral, the face and region sets of a surface
  // integral, the edge and region sets of a line integral.
  virtual void map_fit_regions(fitrec& fit, int kind) const = 0;
  virtual void map_fit_faces(fitrec& fit, int kind) const = 0;
  virtual void map_fit_boundaries(fitrec& fit, int kind) const = 0;
  // The sets a constraint's integrals cover.
  virtual void map_constraint_fits(constraintrec& constraint) const = 0;
  // Ties the named points that lie on domain joints to the joints' mesh nodes: the
  // parameters that are points, and a plot's AT points with their tags.
  virtual void tag_movable_points(pderec* problem) const = 0;
  virtual void tag_movable_atpoints(pderec* problem, const treevector& points, const nvector& tags) const = 0;

  // ---- the evaluator ----
  // The problem's fit evaluator (its last engine context) attached to the mesh.
  virtual evaluator& fit_evaluator(pderec* problem) const = 0;
  // Computes record `index` of the fit table on the evaluator.
  virtual void validate_fit(pderec* problem, int index, evaluator& ev) const = 0;
  // A coordinate (1 x, 2 y, 3 z) of the domain's first joint, 0 without one.
  virtual double first_joint(const pderec* problem, int coordinate) const = 0;
  // XBOUNDARY, YBOUNDARY or ZBOUNDARY: the selected boundary's coordinate at the point.
  virtual double boundary_position(fitrec& fit, const dpoint3& at) const = 0;
  // The sides of a mesh cell that a surface or line integral runs over: 0 when the cell
  // is not in the integral's regions, else the mesh's dimension; above 1, the weight of
  // each side s (1 .. dimension + 1) in share[s], 0 for a side off the integral's sets,
  // one half where the cell beyond is selected too.
  virtual int cell_sides(pderec* problem, const fitrec& fit, int cell, double share[5]) const = 0;
};

// The installed operations; an internal error until they are installed.
const fit_services& installed_fits();
// Installs the operations (null: none); returns the ones installed before.
const fit_services* set_fit_services(const fit_services* services);
