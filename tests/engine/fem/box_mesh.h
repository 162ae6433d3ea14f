// Test helper: a unit box domain by hand (six walls, twelve edges, eight corners) and a
// tetrahedral grid on it whose nodes know the wall, edge or corner they lie on; the box made
// periodic in x.
#pragma once
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/domain/domain.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "tests/support/mesh_builders.h"

struct box_domain {
  ::domain d{nullptr};
  // Walls in the grid's boundary-id order: x = 0, x = 1, y = 0, y = 1, z = 0, z = 1.
  std::map<std::vector<int>, int> edge_of;  // sorted wall pair -> edge
  std::map<std::vector<int>, int> joint_of;  // sorted wall triple -> joint

  box_domain() {
    const int r = d.regions.new_region(0, 0, 1);
    for (int w = 1; w <= 6; ++w) {
      const int f = d.faces.new_face(surface_face);
      d.faces(f).regions[0] = 1;
      d.regions(r).faces.push(f);
    }
    for (int x = 0; x <= 1; ++x)
      for (int y = 0; y <= 1; ++y)
        for (int z = 0; z <= 1; ++z) {
          const int j = d.joints.new_joint(x, y, z);
          d.joints(j).live = 1;
          std::vector<int> walls = {1 + x, 3 + y, 5 + z};
          for (int w : walls) d.joints(j).faces.push(w);
          joint_of[walls] = j;
        }
    // An edge where two walls of different axes meet.
    for (int a = 1; a <= 6; ++a)
      for (int b = a + 1; b <= 6; ++b) {
        if ((a + 1) / 2 == (b + 1) / 2) continue;
        std::vector<int> ends;
        for (const auto& [walls, j] : joint_of)
          if (std::find(walls.begin(), walls.end(), a) != walls.end() &&
              std::find(walls.begin(), walls.end(), b) != walls.end())
            ends.push_back(j);
        const int e = d.edges.new_edge(ends[0], ends[1]);
        d.edges(e).flags |= edge_live;
        d.edges(e).faces.push(a);
        d.edges(e).faces.push(b);
        for (int j : ends) d.joints(j).edges.push(e);
        edge_of[{a, b}] = e;
      }
  }

  // The walls a point lies on, ascending.
  static std::vector<int> walls_at(const dpoint3& p) {
    std::vector<int> w;
    const double c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      if (std::fabs(c[k]) < 1e-12) w.push_back(2 * k + 1);
      if (std::fabs(c[k] - 1) < 1e-12) w.push_back(2 * k + 2);
    }
    return w;
  }

  // Gives every node its kind and entity, and the mesh its domain and joint nodes.
  void classify(compmesh& m) {
    m.domain = &d;
    m.jnodes.resize(d.joints.used);
    for (int n = 1; n <= m.NODES; ++n) {
      std::vector<int> w = walls_at(m.POS[n]);
      if (w.size() == 1) {
        m.NODEKIND[n] = face_node;
        m.KINDEX[n] = w[0];
      } else if (w.size() == 2) {
        m.NODEKIND[n] = edge_node;
        m.KINDEX[n] = edge_of[w];
      } else if (w.size() == 3) {
        m.NODEKIND[n] = joint_node;
        m.KINDEX[n] = joint_of[w];
        m.jnodes[joint_of[w]] = n;
      }
    }
  }
};

// A tet4 grid of the unit box on the box's domain; SCALE is the grid spacing.
inline void box_grid(compmesh& m, box_domain& box, int n) {
  meshes::tet_grid(m, n, n, n);
  box.classify(m);
  for (int k = 1; k <= m.NODES; ++k) m.SCALE[k] = 1.0 / n;
}

// Area of each wall from the cell faces that carry its id.
inline std::vector<double> wall_areas(const compmesh& m) {
  std::vector<double> areas(7, 0.0);
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    for (int f = 1; f <= 4; ++f) {
      const int id = m.BDID(c, f);
      if (id < 1 || id > 6) continue;
      const uint8_t* t = tet_face_nodes[1][f];
      const dpoint3 &a = m.POS[m.NODIX(c, t[1])], &b = m.POS[m.NODIX(c, t[2])], &q = m.POS[m.NODIX(c, t[3])];
      const dpoint3 u = b - a, v = q - a;
      const double cx = u.y * v.z - u.z * v.y, cy = u.z * v.x - u.x * v.z, cz = u.x * v.y - u.y * v.x;
      areas[static_cast<size_t>(id)] += 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
    }
  }
  return areas;
}

// The box periodic in x: wall 2 (x = 1) is the image side of wall 1.
inline void make_periodic_x(box_domain& box) {
  ::domain& d = box.d;
  const int r = d.periodics.one_more();
  periodrec& map = d.periodics(r);
  map.sign = 1;
  map.warp_to.identity();
  map.warp_to.translate(-1, 0, 0);
  map.warp_from.identity();
  map.warp_from.translate(1, 0, 0);
  map.FromFace.resize(1);
  map.ToFace.resize(1);
  map.FromFace[1] = 1;
  map.ToFace[1] = 2;
  d.faces(2).periodic = r;
  d.faces(2).pimage = 1;
  d.faces(1).rimage = 2;
  for (const auto& [walls, e] : box.edge_of) {
    if (walls[0] != 2) continue;
    d.edges(e).periodic = r;
    d.edges(e).pimage = box.edge_of[{1, walls[1]}];
  }
  for (const auto& [walls, j] : box.joint_of) {
    if (walls[0] != 2) continue;
    d.joints(j).periodic = r;
    d.joints(j).pimage = box.joint_of[{1, walls[1], walls[2]}];
  }
}
