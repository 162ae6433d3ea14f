// The holders of every face found for a whole list at once: the same count and the same
// first two cells as the one-face search, on straight and quadratic grids and where a
// node holds more cells than one mask of them covers.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/mesh/celltables.h"
#include "engine/mesh/face_holders.h"
#include "support/mesh_builders.h"
#include "support/recording_mesh.h"

namespace {

// The grid node nearest the middle.
int middle(const coremesh& m) {
  int best = 1;
  for (int n = 1; n <= m.NODES; ++n)
    if (distance(m.POS[n], dpoint3{0.5, 0.5, 0.5}) < distance(m.POS[best], dpoint3{0.5, 0.5, 0.5})) best = n;
  return best;
}

struct grid_case {
  const char* what;
  std::function<void(recording_mesh&)> make;
};

TEST(FaceHolders, MatchTheOneFaceSearchForEveryFace) {
  meshes::startup_tables();
  const std::vector<grid_case> cases = {
      {"straight", [](recording_mesh& m) { meshes::tet_grid(m, 3, 2, 2); }},
      {"quadratic",
       [](recording_mesh& m) {
         meshes::tet_grid(m, 2, 2, 2);
         meshes::raise(m, tet10);
       }},
      // Copies of the middle node's cells give it some 70 cells and their faces three or
      // four holders each.
      {"crowded node",
       [](recording_mesh& m) {
         meshes::tet_grid(m, 2, 2, 2);
         const int a = middle(m);
         const int own = m.NODECELLS[a].length();
         for (int r = 0; r < 2; ++r)
           for (int i = 1; i <= own; ++i) {
             const int c = m.NODECELLS[a][i];
             m.new_tet(m.NODIX(c, 1), m.NODIX(c, 2), m.NODIX(c, 3), m.NODIX(c, 4), 1);
           }
         ASSERT_GT(m.NODECELLS[a].length(), 64);
       }},
  };
  for (const grid_case& g : cases) {
    SCOPED_TRACE(g.what);
    recording_mesh m(tet4);
    g.make(m);
    lvector cells, one;
    for (int c = m.NCELLS; c >= 1; --c) cells.push(c);
    face_holders holders;
    holders.find(m, cells);
    for (int i = 1; i <= cells.length(); ++i)
      for (int f = 1; f <= 4; ++f) {
        const uint8_t* t = tet_face_nodes[1][f];
        const int c = cells[i];
        const int n = m.common_cells3(one, m.NODIX(c, t[1]), m.NODIX(c, t[2]), m.NODIX(c, t[3]));
        ASSERT_EQ(holders.count(i, f), n) << "cell " << c << " face " << f;
        EXPECT_EQ(holders.first(i, f), n >= 1 ? one[1] : 0) << "cell " << c << " face " << f;
        EXPECT_EQ(holders.second(i, f), n >= 2 ? one[2] : 0) << "cell " << c << " face " << f;
      }
  }
}

}  // namespace
