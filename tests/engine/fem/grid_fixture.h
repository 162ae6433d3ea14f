// Test fixture of the computational mesh: a script read and its domain built, the
// boundary laid out by the mesh, and each convex region filled by a fan of triangles
// from its centre, standing in for the front generator.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/domain/domain.h"
#include "engine/solve/control.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/compmesh1.h"
#include "engine/mesh/compmesh2.h"
#include "support/mesh_builders.h"
#include "tests/engine/reader/boundary_fixture.h"

class GridTest : public BoundaryTest {
 protected:
  void SetUp() override {
    BoundaryTest::SetUp();
    meshes::startup_tables();
  }

  // The problem record owns its mesh.
  void new_mesh() {
    delete rec->mesh;
    rec->mesh = mesh = new compmesh(*rec, tri3, true, true);
    mesh->domain = &d();
    mesh->CURVEGRID = 1;
    mesh->periodic_trace = 1;
  }

  // Reads and builds the 2-D script, sizes its edges for about ngrid cells across and
  // lays out its joint and edge nodes.
  rt_exception layout2(const std::string& text, int ngrid) {
    rt_exception e = build(text);
    if (e.kind) return e;
    return raised([&] {
      control::sizes(rec.get());
      d().build_features(ngrid);
      new_mesh();
      compmesh1::joint_nodes(*mesh);
      compmesh1::grid_edges(*mesh, 0);
    });
  }

  // The layout, the fans, then the steps that finish a 2-D mesh.
  rt_exception grid2(const std::string& text, int ngrid, int basis) {
    rt_exception e = layout2(text, ngrid);
    if (e.kind) return e;
    rec->basis_id = static_cast<uint8_t>(basis);
    return raised([&] {
      fans();
      if (basis != tri3) compmesh2::midsides2(*mesh, basis);
      compmesh2::map_periodics(*mesh);
      mesh->split_jumps();
    });
  }

  // A 1-D script: its domain, sizes and line cells of the basis.
  rt_exception grid1(const std::string& text, int ngrid, int basis) {
    rt_exception e = parse(text);
    if (e.kind) return e;
    return raised([&] {
      control::sizes(rec.get());
      // The basis asked for, not the one of ORDER that the sizes choose.
      rec->basis_id = static_cast<uint8_t>(basis);
      d().phoney_sheets();
      d().build_1d_domain();
      d().build_features(ngrid);
      new_mesh();
      compmesh1::joint_nodes(*mesh);
      compmesh1::grid_edges(*mesh, 0);
      compmesh1::oned_cells(*mesh);
    });
  }

  // The boundary nodes of the region's first loop in loop order.
  std::vector<int> loop_nodes(int region) {
    std::vector<int> out;
    const lvector& path = d().loops(d().regions(region).loops[1]).loop_edges;
    for (int k = 1; k <= path.length(); ++k) {
      const lvector& row = mesh->blist[std::abs(path[k])];
      const int n = row.length();
      for (int i = 1; i < n; ++i) out.push_back(path[k] > 0 ? row[i] : row[n + 1 - i]);
    }
    return out;
  }

  void fans() {
    compmesh& m = *mesh;
    for (int r = 1; r <= d().regions.used; ++r) {
      std::vector<int> ring = loop_nodes(r);
      dpoint3 c;
      for (int n : ring) c = c + m.POS[n];
      const int centre = m.new_node(c / static_cast<double>(ring.size()), r);
      for (size_t i = 0; i < ring.size(); ++i) meshes::ccw_tri(m, centre, ring[i], ring[(i + 1) % ring.size()], r);
    }
    m.resolve_nabors2();
    for (int c = 1; c <= m.NCELLS; ++c) compmesh2::infer_bdid2(m, c);
  }

  // Sum of the measures of the live cells by their geometric bases.
  double total_measure() { return meshes::total_measure(*mesh); }

  compmesh* mesh = nullptr;
};
