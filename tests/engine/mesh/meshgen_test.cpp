// Region meshing of whole domains: a script's domain built in process, its boundary laid
// out by a small stand-in (nodes along straight edges), every region grown by the front;
// and memory that runs out at any allocation of the front. Global operator new is
// replaced in this test program to fail where a test says.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/domain/domain.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/nodefront2.h"
#include "engine/reader/parse_pde.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"
#include "engine/solve/parse_stage.h"
#include "support/counting_new.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"

namespace {

class Meshgen : public testing::Test {
 protected:
  // Reads the boundaries into a fresh record and builds the domain.
  void read(const std::string& boundaries) {
    std::string script = "TITLE 'm'\nVARIABLES\n  u\nEQUATIONS\n  u: div(grad(u)) + 1 = 0\nBOUNDARIES\n" +
                         boundaries + "\nEND\n";
    const std::string path = folder.write("m.pde", script);
    rec = std::make_unique<pderec>(nullptr, bstring("m"), bstring((folder.path() + "/").c_str()), 1, false);
    rec->parser = new parse_pde(rec.get());
    rt_exception e = raised([&] {
      control::parse_file(rec.get(), path.c_str());
      control::sizes(rec.get());
      rec->domain->phoney_sheets();
      rec->domain->build_2d_domain();
      rec->domain->build_features(rec->NGRID);
    });
    ASSERT_EQ(e.kind, 0) << (e.text() ? e.text() : "");
    mesh = std::make_unique<compmesh>(*rec, tri3, true, true);
  }
  // The stand-in layout: a node at every joint, nodes of size h along every straight edge,
  // the joints on no edge left as interior points.
  void lay_out(double h) {
    domain& d = *rec->domain;
    compmesh& m = *mesh;
    m.domain = &d;
    m.jnodes.resize(d.joints.used, d.joints.used);
    d.joint_nodes.resize(0);
    for (int j = 1; j <= d.joints.used; ++j) {
      m.jnodes[j] = 0;
      if (!d.joints(j).live) continue;
      int n = m.new_node(d.joints(j).position, 0);
      m.NODEKIND[n] = joint_node;
      m.KINDEX[n] = j;
      m.SCALE[n] = h;
      m.jnodes[j] = n;
    }
    m.blist.resize(d.edges.used, d.edges.used);
    lvector on_edge;
    for (int e = 1; e <= d.edges.used; ++e) {
      const edgerec& E = d.edges(e);
      m.blist[e].resize(0);
      if (!E.live()) continue;
      const dpoint3 a = d.joints(E.from_joint).position, b = d.joints(E.to_joint).position;
      int k = std::max(1, static_cast<int>(std::lround(distance(a, b) / h)));
      m.blist[e].push(m.jnodes[E.from_joint]);
      for (int i = 1; i < k; ++i) {
        int n = m.new_node(a + (static_cast<double>(i) / k) * (b - a), 0);
        m.NODEKIND[n] = edge_node;
        m.KINDEX[n] = e;
        m.SCALE[n] = h;
        m.blist[e].push(n);
      }
      m.blist[e].push(m.jnodes[E.to_joint]);
      on_edge.push_unique(E.from_joint);
      on_edge.push_unique(E.to_joint);
    }
    for (int j = 1; j <= d.joints.used; ++j)
      if (d.joints(j).live && !on_edge.find(j)) d.joint_nodes.push(m.jnodes[j]);
  }
  bool meshgen() {
    nodefront2 front(rec.get(), mesh.get(), rec->domain, 1e36, 4.0);
    return front.meshgen(nullptr, 0);
  }
  double area(int region) const {
    double sum = 0;
    const compmesh& m = *mesh;
    for (int c = 1; c <= m.NCELLS; ++c) {
      if (!m.cell_in_use(c) || (region > 0 && m.CELLREG[c] != region)) continue;
      const dpoint3 &a = m.POS[m.NODIX(c, 1)], &b = m.POS[m.NODIX(c, 2)], &e = m.POS[m.NODIX(c, 3)];
      double s = 0.5 * cross(b - a, e - a).z;
      EXPECT_GT(s, 0) << "cell " << c;
      sum += s;
    }
    return sum;
  }

  RecordingFrontend front_end;
  TempFolder folder;
  std::unique_ptr<pderec> rec;
  std::unique_ptr<compmesh> mesh;
};

TEST_F(Meshgen, SquareWithAHoleFillsTheRing) {
  read("REGION 1 START(0,0) LINE TO (3,0) TO (3,3) TO (0,3) TO CLOSE\n"
       "EXCLUDE START(1,1) LINE TO (2,1) TO (2,2) TO (1,2) TO CLOSE");
  lay_out(0.25);
  ASSERT_TRUE(meshgen());
  EXPECT_NEAR(area(0), 8, 1e-12);
  EXPECT_NEAR(mesh->expected_measure, 8, 1e-12);
  EXPECT_TRUE(front_end.messages.empty());
}

TEST_F(Meshgen, RegionsSharingAnEdgeKeepTheirNumbers) {
  read("REGION 1 START(0,0) LINE TO (2,0) TO (2,1) TO (0,1) TO CLOSE\n"
       "REGION 2 START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) TO CLOSE");
  lay_out(0.2);
  ASSERT_TRUE(meshgen());
  EXPECT_NEAR(area(1), 1, 1e-12);
  EXPECT_NEAR(area(2), 1, 1e-12);
  // Neighbours across the shared edge: every side is shared or on the outer boundary.
  mesh->resolve_nabors2();
  for (int c = 1; c <= mesh->NCELLS; ++c)
    for (int k = 1; k <= 3; ++k)
      if (mesh->NABOR(c, k) == 0) {
        int a = mesh->NODIX(c, k % 3 + 1), b = mesh->NODIX(c, (k + 1) % 3 + 1);
        double x = 0.5 * (mesh->POS[a].x + mesh->POS[b].x), y = 0.5 * (mesh->POS[a].y + mesh->POS[b].y);
        EXPECT_TRUE(x < 1e-12 || x > 2 - 1e-12 || y < 1e-12 || y > 1 - 1e-12) << "(" << x << "," << y << ")";
      }
}

TEST_F(Meshgen, InteriorPointBecomesANode) {
  read("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nNODE POINT (0.37,0.61)");
  lay_out(0.1);
  ASSERT_TRUE(meshgen());
  EXPECT_NEAR(area(0), 1, 1e-12);
  int at = 0;
  for (int n = 1; n <= mesh->NODES; ++n)
    if (mesh->node_in_use(n) && distance(mesh->POS[n], dpoint3{0.37, 0.61, 0}) < 1e-12) ++at;
  EXPECT_EQ(at, 1);
}

// Mended: memory that ran out part-way through growing a vector of the front left it
// claiming storage it never got, and the front's destructor, unwinding the failure,
// faulted on it. Every allocation from the front's making to its mesh may be the one
// that fails (every later one failing too); each unwinds and frees safely.
TEST_F(Meshgen, MemoryRunningOutAtAnyAllocationOfTheFrontUnwindsSafely) {
  const char* square = "REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE";
  long failures = 0;
  for (long k = 1; k < 100000; ++k) {
    read(square);
    lay_out(0.2);
    bool made = false, ran_out = false;
    counting_new::news = 0;
    counting_new::fail_from = k;
    counting_new::counting = true;
    try {
      made = meshgen();
    } catch (const std::bad_alloc&) {
      ran_out = true;
    } catch (const rt_exception&) {
      ran_out = true;  // the failure as the engine's trace passes it on
    }
    counting_new::counting = false;
    counting_new::fail_from = 0;
    mesh.reset();
    rec.reset();
    if (ran_out) {
      ++failures;
      continue;
    }
    // The first count that no allocation reaches: the whole mesh is made.
    EXPECT_TRUE(made);
    break;
  }
  EXPECT_GT(failures, 100);
}

}  // namespace
