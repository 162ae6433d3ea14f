// The coordinate metric of a problem as expression trees: scale factors, face and
// volume factors and the derivatives of the unit base vectors.
#pragma once
#include <cstdint>

class pderec;
class tree;

enum geometry_kind : int32_t { nogeom, cartesian, cylinder, sphere, user_geom };

class metricrec {
 public:
  metricrec() = default;
  // Frees every metric tree it holds.
  ~metricrec();
  metricrec(const metricrec&) = delete;
  metricrec& operator=(const metricrec&) = delete;

  pderec* problem = nullptr;
  geometry_kind kind = nogeom;
  // Scale factors of the three coordinates; m1 = h2 h3, m2 = h1 h3, m3 = h1 h2; J = h1 h2 h3.
  tree* h1 = nullptr;
  tree* h2 = nullptr;
  tree* h3 = nullptr;
  tree* m1 = nullptr;
  tree* m2 = nullptr;
  tree* m3 = nullptr;
  tree* J = nullptr;
  // E[i][k]: derivative of the unit base vector of coordinate i along coordinate k
  // (a vector tree); rows and columns 1..3 are used.
  tree* E[4][4] = {};
  // F[k] set when any of E[1..3][k] is not a null vector.
  uint8_t F[4] = {};
};
