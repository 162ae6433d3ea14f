// Searches allocate nothing once the finder is built: global operator new is replaced
// in this test program to count calls.
#include <gtest/gtest.h>

#include <random>

#include "support/counting_new.h"
#include "support/mesh_builders.h"
#include "support/recording_mesh.h"

using counting_new::counting;
using counting_new::news;

TEST(FinderHotPath, SearchesAndCellTestsAllocateNothingOnceBuilt) {
  meshes::startup_tables();
  for (int basis : {tri3, tri6, tet4, tet10}) {
    recording_mesh m(basisinfo.dim[basis] == 2 ? tri3 : tet4);
    if (basisinfo.dim[basis] == 2) meshes::tri_grid(m, 12, 12);
    else meshes::tet_grid(m, 4, 4, 4);
    if (basisinfo.order[basis] > 1) {
      meshes::raise(m, basis);
      meshes::deform(m, [](const dpoint3& p) { return dpoint3{p.x + 0.03 * p.y * p.y, p.y, p.z}; });
    }
    element e(m.basis);
    locator loc(e);
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(-0.5, 1.5);
    auto search = [&](int count) {
      int found = 0;
      for (int i = 0; i < count; ++i) {
        loc.point = dpoint3{u(gen), u(gen), m.dim == 3 ? u(gen) : 0};
        found += m.find_cell(loc, 1e-5) > 0;
        int c = 1 + i % m.NCELLS;
        m.incell(c, loc);
        m.seek_cell(loc.point, c, loc, 1e-5);
      }
      return found;
    };
    search(50);  // builds the finder and grows the walk's lists
    counting = true;
    news = 0;
    int found = search(300);
    counting = false;
    EXPECT_EQ(news, 0) << basisinfo.name[basis];
    EXPECT_GT(found, 10);
  }
}
