// What the domain and the mesh generators show on a run's status pane while they work:
// the domain, a mesh, one region. Plot production draws them and installs its view; until
// it does, nothing is shown.
#pragma once
#include "baselib/numerics/dpoint.h"

class compmesh;
class domain;
class drawing;
class pderec;

class status_view {
 public:
  virtual ~status_view() = default;
  // Shows a mesh (dimension 0: its own) with an optional caption; a to d select the
  // region, layer, colour count and fixed colour of a 3-D display.
  virtual void mesh(const compmesh* m, int dimension, const char* caption, int a, int b, int c, int d) {
    (void)m, (void)dimension, (void)caption, (void)a, (void)b, (void)c, (void)d;
  }
  // Shows the domain, marking the point with "X" when one is given.
  virtual void whole_domain(domain* dm, const char* caption, int a, int b, const dpoint3* point) {
    (void)dm, (void)caption, (void)a, (void)b, (void)point;
  }
  // Draws one region of a 2-D domain, its axes named as the problem's coordinates.
  virtual void region(const domain& dm, drawing& d, const pderec* problem, int region) {
    (void)dm, (void)d, (void)problem, (void)region;
  }
  // Draws a 2-D domain in its frame: colour -1 each boundary in its own, `all` every
  // segment (not only the live ones).
  virtual void outline(const domain& dm, drawing& d, const pderec* problem, int colour, bool all) {
    (void)dm, (void)d, (void)problem, (void)colour, (void)all;
  }
};

// The installed view; a silent one until one is installed.
status_view& status_pane();
// Installs a view (null: the silent one); returns the one it replaces.
status_view* set_status_pane(status_view* v);
