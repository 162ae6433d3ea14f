// Import of a transferred mesh: a mesh made here, handed over as a TRANSFER record would
// hold it, comes back cell for cell; every mismatch and every number out of range of the
// file is reported at the TRANSFER statement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "baselib/containers/vector_support.h"
#include "engine/mesh/impmesh.h"
#include "engine/record/pderec.h"
#include "support/capture_log.h"
#include "support/mesh_builders.h"
#include "support/raised.h"
#include "support/recording_mesh.h"
#include "tests/engine/domain/build_fixture.h"

namespace {

// A fixture holding both ends of a transfer: src and the arrays beside it play the file, while
// mesh and the lists beside it receive the import. The constructor builds a unit-square domain
// first, because make_source reads its joints and edges to tag nodes and rows copies its tables. A
// test may then spoil the file's side before import_text hands everything to import_mesh and
// returns the error text. Members are public so that the case table's plain functions can alter
// them.
class Import : public DomainBuild {
 public:
  Import() {
    meshes::startup_tables();
    polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    region(includereg, {1});
    d.build_2d_domain();
    make_source();
    rows();
  }

  // A 2 x 2 grid of the square whose boundary nodes lie on the domain's joints and edges;
  // the file numbers nodes and cells backwards.
  void make_source() {
    meshes::tri_grid(src, 2, 2);
    for (int n = 1; n <= src.NODES; ++n) {
      const dpoint3& p = src.POS[n];
      // Each node starts as interior with index 1, the domain's single region; the searches below
      // overwrite this for boundary nodes.
      src.NODEKIND[n] = interior_node;
      src.KINDEX[n] = 1;
      // Joints are tried before edges and skip the edge search, since a corner also lies on two
      // edges and would otherwise end up tagged as an edge node.
      if (int j = d.joints.find_joint(p, 1e-9, 1e-9, 1e-9)) {
        src.NODEKIND[n] = joint_node;
        src.KINDEX[n] = j;
        continue;
      }
      for (int e = 1; e <= d.edges.used; ++e) {
        const dpoint3 &a = d.joints(d.edges(e).from_joint).position, &b = d.joints(d.edges(e).to_joint).position;
        // The z of the cross product is zero when p lies on the line through the edge. For the
        // edge (0,0)-(1,0), the point (0.5,0.5) gives 0.5 and stays interior, while (0.5,0) gives
        // 0. Testing the infinite line is enough because no grid node lies outside the square.
        if (std::fabs(cross(b - a, p - a).z) < 1e-12) {
          src.NODEKIND[n] = edge_node;
          src.KINDEX[n] = e;
        }
      }
    }
    maxnode = src.NODES;
    maxcell = src.NCELLS;
    nodeids.resize(src.NODES);
    cellids.resize(src.NCELLS);
    // Ids run against storage order: with nine nodes, node 1 has id 9 and node 9 has id 1. An
    // import that ignored the ids would therefore put nodes in the wrong places.
    for (int n = 1; n <= src.NODES; ++n) nodeids[n] = src.NODES + 1 - n;
    for (int c = 1; c <= src.NCELLS; ++c) cellids[c] = src.NCELLS + 1 - c;
  }
  // The joint, edge and region rows as the exporter writes them.
  void rows() {
    xjoints.resize(d.joints.used);
    for (int j = 1; j <= d.joints.used; ++j) {
      const jointrec& J = d.joints(j);
      // Entry 3 is the joint's first surface, or 0 when it has none; entry 4 is the live flag that
      // the JointLive case clears.
      set_row(xjoints[j], {j, 0, J.surfaces.length() ? J.surfaces[1] : 0, J.live});
    }
    xedges.resize(d.edges.used);
    for (int e = 1; e <= d.edges.used; ++e) {
      const edgerec& E = d.edges(e);
      set_row(xedges[e], {e, E.from_joint, E.to_joint, 0, E.sheet, E.layer, E.live() ? 1 : 0, 0, 0});
    }
    xregions.resize(d.regions.used);
    for (int r = 1; r <= d.regions.used; ++r) {
      const regionrec& R = d.regions(r);
      // The last entry is the inverse of the void flag: a void region is written as 0, an ordinary
      // one as 1.
      set_row(xregions[r], {r, R.base, R.layer, 0, 1 - R.void_flag});
    }
  }
  static void set_row(nvector& row, std::initializer_list<int> values) {
    // Emptying the row first makes the pushed values start at entry 1, which the case table relies
    // on when it addresses entries by position.
    row.resize(0);
    for (int v : values) row.push(static_cast<uint16_t>(v));
  }
  std::string import_text() {
    CaptureLog log;
    impmesh::transferred file{src, nodeids, cellids, maxnode, maxcell, xjoints, xedges, xregions, images, periodic,
                              at(12, 3), "square.xfr"};
    impmesh::target into{mesh, edge_nodes, joint_nodes, &mesh_images};
    rt_exception e = raised([&] { impmesh::import_mesh(file, d, into, *rec); });
    if (e.kind == 0) return "";
    EXPECT_NE(e.location(), nullptr);
    // EXPECT_NE does not stop the test, so the pointer is checked again before it is read.
    if (e.location()) {
      EXPECT_EQ(e.location()->line, 12);
    }
    return e.text() ? e.text() : "";
  }

  // The file's side.
  recording_mesh src{tri3};
  // Both id vectors are indexed by position in src and hold the file's numbers; images stays empty
  // unless a test turns periodic on.
  lvector nodeids, cellids, images;
  int maxnode = 0, maxcell = 0;
  nvector2 xjoints, xedges, xregions;
  bool periodic = false;
  // The mesh taken over.
  recording_mesh mesh{tri3};
  lvector2 edge_nodes;
  lvector joint_nodes, mesh_images;
};

std::string mismatch(const char* what) {
  return std::string(what) +
         "\nTransferred mesh does not match local domain!\n(Boundary descriptions must match exactly.)";
}

TEST_F(Import, MeshComesBackCellForCellWithItsNeighbours) {
  // A non-zero start value lets the check after the import show that the limit was reset.
  rec->INITGRIDLIMIT = 3;
  EXPECT_EQ(import_text(), "");
  EXPECT_EQ(rec->INITGRIDLIMIT, 0);
  ASSERT_EQ(mesh.NODES, src.NODES);
  ASSERT_EQ(mesh.NCELLS, src.NCELLS);
  auto node = [&](int m) { return nodeids[m]; };
  // Values below 1 pass through unchanged, because a side without a neighbour holds 0 and has no
  // entry in cellids.
  auto cell = [&](int m) { return m < 1 ? m : cellids[m]; };
  for (int m = 1; m <= src.NODES; ++m) {
    EXPECT_EQ(distance(mesh.POS[node(m)], src.POS[m]), 0);
    EXPECT_EQ(mesh.NODEKIND[node(m)], src.NODEKIND[m]);
    EXPECT_EQ(mesh.KINDEX[node(m)], src.KINDEX[m]);
  }
  for (int m = 1; m <= src.NCELLS; ++m) {
    const int c = cell(m);
    EXPECT_EQ(mesh.CELLREG[c], src.CELLREG[m]);
    for (int k = 1; k <= 3; ++k) {
      // Corner k is compared with corner k, so the import must keep the order of nodes within a
      // cell, and with it the numbering of sides.
      EXPECT_EQ(mesh.NODIX(c, k), node(src.NODIX(m, k))) << m;
      EXPECT_EQ(mesh.NABOR(c, k), cell(src.NABOR(m, k))) << m;
      EXPECT_EQ(mesh.BDID(c, k), src.BDID(m, k)) << m;
    }
  }
  // The boundary lists hold each edge's nodes once, its joints' nodes among them.
  for (int e = 1; e <= d.edges.used; ++e) {
    const lvector& list = edge_nodes[e];
    // Two grid steps along a side give three nodes: the two joints' nodes and the one midway.
    ASSERT_EQ(list.length(), 3) << e;
    EXPECT_GT(list.find(joint_nodes[d.edges(e).from_joint]), 0) << e;
    EXPECT_GT(list.find(joint_nodes[d.edges(e).to_joint]), 0) << e;
  }
}

// Images in the file are node ids; they must be mutual.
TEST_F(Import, PeriodicImagesComeAcrossAndMustBeMutual) {
  periodic = true;
  images.resize(src.NODES);
  images.fill(0);
  // The position is a row of the file but the value is an id, so the pair 1 and 3 is linked
  // through nodeids; 0 means no image.
  images[1] = nodeids[3];
  images[3] = nodeids[1];
  EXPECT_EQ(import_text(), "");
  EXPECT_EQ(mesh_images[nodeids[1]], nodeids[3]);
  EXPECT_EQ(mesh_images[nodeids[3]], nodeids[1]);
  // Node 3 now points to node 2, whose own image is 0. With nine nodes the expected message reads
  // Node=7 Image = 8 ImageImage=0.
  images[3] = nodeids[2];
  CaptureLog log;
  rt_exception e = raised([&] {
    impmesh::transferred file{src, nodeids, cellids, maxnode, maxcell, xjoints, xedges, xregions, images, periodic,
                              at(12, 3), "square.xfr"};
    impmesh::target into{mesh, edge_nodes, joint_nodes, &mesh_images};
    impmesh::import_mesh(file, d, into, *rec);
  });
  char want[128];
  std::snprintf(want, sizeof want, "Image nodes don't match: Node=%d Image = %d ImageImage=%d", nodeids[3],
                nodeids[2], 0);
  EXPECT_NE(std::string(e.text() ? e.text() : "").find(want), std::string::npos);
}

// One way to spoil the file and the error it must cause. When invalid is set, the expected text is
// the general invalid-file message and what is null.
struct Broken {
  const char* name;
  void (*change)(Import& t);
  const char* what;
  bool invalid = false;
};

// The first node of the file of the kind given takes the index.
void first_node(coremesh& src, int kind, int index) {
  // Stopping at the first match leaves a single wrong entry. If no node had that kind, src would
  // stay intact and the case would fail for want of an error.
  for (int n = 1; n <= src.NODES; ++n)
    if (src.NODEKIND[n] == kind) {
      src.KINDEX[n] = index;
      return;
    }
}

// Each case gets a freshly constructed fixture, so one case's damage does not reach the next.
class ImportMismatch : public Import, public testing::WithParamInterface<Broken> {};

TEST_P(ImportMismatch, IsReportedAtTheStatement) {
  const Broken& c = GetParam();
  c.change(*this);
  // The choice also keeps a null what away from mismatch, which builds a std::string from it.
  std::string want = c.invalid ? "Invalid Transfer File 'square.xfr'" : mismatch(c.what);
  EXPECT_EQ(import_text(), want);
}

// The square has four joints, four edges and one region, so sizes 3, 5 and 2 are wrong counts, and
// index 5 or region 2 is one too far. Rows count from 1: xedges[3][2] is the from joint of edge 3.
// Where an id and its maximum are raised together, the id agrees with the file's own limit and has
// to be refused on other grounds.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportMismatch,
    testing::Values(
        Broken{"JointCount", [](Import& x) { x.xjoints.resize(3); }, "Different Number of Joints"},
        Broken{"JointLive", [](Import& x) { x.xjoints[2][4] = 0; }, "Joint Lists Differ"},
        Broken{"EdgeCount", [](Import& x) { x.xedges.resize(5); }, "Different Number of Edges"},
        Broken{"EdgeEnds", [](Import& x) { x.xedges[3][2] = 4; }, "Edge Lists Differ"},
        Broken{"RegionCount", [](Import& x) { x.xregions.resize(2); }, "Different Number of Regions"},
        Broken{"RegionBase", [](Import& x) { x.xregions[1][2] = 7; }, "Region Lists Differ"},
        Broken{"JointNodeBeyond", [](Import& x) { first_node(x.src, joint_node, 5); },
               "Different Number of Joints"},
        Broken{"JointNodeZero", [](Import& x) { first_node(x.src, joint_node, 0); },
               "Different Number of Joints"},
        Broken{"EdgeNodeBeyond", [](Import& x) { first_node(x.src, edge_node, 5); },
               "Illegal Edge Tag"},
        Broken{"EdgeNodeNegative", [](Import& x) { first_node(x.src, edge_node, -1); },
               "Illegal Edge Tag"},
        Broken{"FaceNodeInAPlane", [](Import& x) { x.src.NODEKIND[1] = face_node; }, nullptr, true},
        Broken{"UnknownNodeKind", [](Import& x) { x.src.NODEKIND[1] = 7; }, nullptr, true},
        Broken{"CellSideBeyondTheEdges", [](Import& x) { x.src.BDID(2, 1) = 5; }, "Illegal Edge Tag"},
        Broken{"CellSideNegative", [](Import& x) { x.src.BDID(2, 3) = -1; }, "Illegal Edge Tag"},
        Broken{"CellRegionZero", [](Import& x) { x.src.CELLREG[2] = 0; },
               "Different Number of Regions"},
        Broken{"CellRegionBeyond", [](Import& x) { x.src.CELLREG[2] = 2; },
               "Different Number of Regions"},
        Broken{"NodeIdZero", [](Import& t) { t.nodeids[3] = 0; }, nullptr, true},
        Broken{"NodeIdBeyond", [](Import& t) { t.nodeids[3] = t.maxnode + 1; }, nullptr, true},
        Broken{"CellIdBeyond", [](Import& t) { t.cellids[2] = t.maxcell + 1; }, nullptr, true},
        Broken{"NodeIdPastEveryNodeLimit", [](Import& t) { t.nodeids[3] = t.maxnode = kLargestNodeLimit + 1; },
               nullptr, true},
        Broken{"NodeIdPastAnyVector",
               [](Import& t) { t.nodeids[3] = t.maxnode = vector_support::kMaxCapacity + 1; }, nullptr, true},
        Broken{"CellIdPastAnyVector",
               [](Import& t) { t.cellids[2] = t.maxcell = vector_support::kMaxCapacity + 1; }, nullptr, true},
        Broken{"ImageBeyond",
               [](Import& t) {
                 // Periodic is switched on and the images are sized and zeroed first, so that node
                 // 1's image, one above the highest id, is the only bad value.
                 t.periodic = true;
                 t.images.resize(t.src.NODES);
                 t.images.fill(0);
                 t.images[1] = t.maxnode + 1;
               },
               nullptr, true},
        Broken{"UnknownBasis", [](Import& x) { x.src.XBASIS[1] = 99; }, nullptr, true}),
    [](const testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

}  // namespace
