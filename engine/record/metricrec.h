// The coordinate metric of a problem: the coordinate system, its scale factors and
// the derived factors as expression trees, and the derivatives of the unit base vectors.
#pragma once
#include <cstdint>

class pderec;
class tree;

// Names as messages print them.
enum geometry_kind : int32_t { nogeom, cartesian, cylinder, sphere, user_geom };
enum metric_kind : int32_t {
  nometric, cart1d, cart2d, cart3d, cyl1d, cyl2x, cyl2y, cyl3d, sphere1d, sphere2d, sphere3d, user1d, user2d, user3d
};

class metricrec {
 public:
  metricrec() = default;
  // Frees every metric tree it holds.
  ~metricrec();
  metricrec(const metricrec&) = delete;
  metricrec& operator=(const metricrec&) = delete;

  // Back to no coordinate system, for a new parse; the full turn stays.
  void reset();

  pderec* problem = nullptr;
  // The coordinates were entered; a COORDINATES section after that is out of order.
  uint8_t built = 0;
  uint8_t time_entered = 0;
  // 1, 2 or 3; 0 when the coordinate system was not recognised.
  int32_t dimension = 0;
  geometry_kind geomkind = nogeom;
  metric_kind kind = nometric;
  // Cylinders: 1 when the symmetry axis lies along the first coordinate, 2 the second.
  int32_t axis = 0;
  // 2 pi, set with the SELECT defaults.
  double full_turn = 0;
  // Scale factors of the three coordinates; m1 = h2 h3, m2 = h1 h3, m3 = h1 h2;
  // jacobian = h1 h2 h3; vfactor the factor of volume integrals.
  tree* h1 = nullptr;
  tree* h2 = nullptr;
  tree* h3 = nullptr;
  tree* m1 = nullptr;
  tree* m2 = nullptr;
  tree* m3 = nullptr;
  tree* jacobian = nullptr;
  tree* vfactor = nullptr;
  // E[i][k]: derivative of the unit base vector of coordinate i along coordinate k
  // (a vector tree); rows and columns 1..3 are used.
  tree* E[4][4] = {};
  // div[i]: the divergence of the unit base vector i (1..3).
  tree* div[4] = {};
  // F[k] set when any of E[1..3][k] is not a null vector.
  uint8_t F[4] = {};

 private:
  void release_trees();
};
