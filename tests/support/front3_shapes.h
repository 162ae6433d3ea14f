// Shapes for the 3-D front: bounding faces as structured tri3 face meshes whose corner,
// side and inner nodes carry joint, edge and face kinds, fed to a front the way the
// layer mesher does; and the quality figures of the tetrahedra it makes.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/domain/domain.h"
#include "engine/fem/compmesh.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/nodefront3.h"
#include "engine/record/pderec.h"
#include "tests/support/mesh_builders.h"

namespace front3 {

// A computational mesh that records its pauses instead of asking.
class quiet_mesh : public compmesh {
 public:
  quiet_mesh(pderec& p, int basis) : compmesh(p, basis, true, false) {}
  void pause_quit(const char* message) override { pauses.emplace_back(message ? message : ""); }
  std::vector<std::string> pauses;
};

// One bounding face: a parallelogram corner + s u + t v, s and t in [0, 1], of nu x nv
// squares, two triangles each, their normal u x v pointing into the region.
struct face_spec {
  dpoint3 corner, u, v;
  int nu, nv;
};

class shape {
 public:
  explicit shape(double size) : size_(size) {
    meshes::startup_tables();
    problem = std::make_unique<pderec>(nullptr, bstring("front3"), bstring("."), 1, true);
    problem->GROW3 = 0.25;
    problem->SHEETLINKS = 1;
    dom = std::make_unique<::domain>(problem.get());
    // The largest size, as the domain's extent over NGRID gives it: two cells.
    dom->domain_size = 2 * size;
    target = std::make_unique<quiet_mesh>(*problem, tet4);
    target->coord_dim = 3;
  }

  // The face mesh of one face; its nodes on the parallelogram's corners are joints and
  // on its sides edges, numbered by position across all faces.
  void add_face(const face_spec& s) {
    auto m = std::make_unique<quiet_mesh>(*problem, tri3);
    m->coord_dim = 3;
    const int index = static_cast<int>(faces.size()) + 1;
    std::vector<int> id((s.nu + 1) * (s.nv + 1));
    auto at = [&](int i, int j) { return s.corner + (double(i) / s.nu) * s.u + (double(j) / s.nv) * s.v; };
    for (int j = 0; j <= s.nv; ++j)
      for (int i = 0; i <= s.nu; ++i) {
        const dpoint3 p = at(i, j);
        const bool side_i = i == 0 || i == s.nu, side_j = j == 0 || j == s.nv;
        int n;
        if (side_i && side_j) {
          n = m->new_node(p, joint_of(p));
          m->NODEKIND[n] = joint_node;
        } else if (side_i || side_j) {
          const dpoint3 a = side_i ? at(i, 0) : at(0, j), b = side_i ? at(i, s.nv) : at(s.nu, j);
          n = m->new_node(p, edge_of(joint_of(a), joint_of(b)));
          m->NODEKIND[n] = edge_node;
        } else {
          n = m->new_node(p, index);
          m->NODEKIND[n] = face_node;
        }
        m->SCALE[n] = size_;
        id[j * (s.nu + 1) + i] = n;
      }
    auto node = [&](int i, int j) { return id[j * (s.nu + 1) + i]; };
    for (int j = 0; j < s.nv; ++j)
      for (int i = 0; i < s.nu; ++i) {
        m->new_tri(node(i, j), node(i + 1, j), node(i + 1, j + 1), 1);
        m->new_tri(node(i, j), node(i + 1, j + 1), node(i, j + 1), 1);
      }
    faces.push_back(std::move(m));
  }

  // A face of one triangle a, b, c (its corners joints), normal (b - a) x (c - a) inward.
  void add_triangle(const dpoint3& a, const dpoint3& b, const dpoint3& c) {
    auto m = std::make_unique<quiet_mesh>(*problem, tri3);
    m->coord_dim = 3;
    int n[3];
    const dpoint3 p[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
      n[k] = m->new_node(p[k], joint_of(p[k]));
      m->NODEKIND[n[k]] = joint_node;
      m->SCALE[n[k]] = size_;
    }
    m->new_tri(n[0], n[1], n[2], 1);
    faces.push_back(std::move(m));
  }

  // The six faces of the box [lo, hi] with n x n squares each.
  void add_box(const dpoint3& lo, const dpoint3& hi, int n) {
    const dpoint3 X{hi.x - lo.x, 0, 0}, Y{0, hi.y - lo.y, 0}, Z{0, 0, hi.z - lo.z};
    add_face({lo, X, Y, n, n});
    add_face({lo + Z, Y, X, n, n});
    add_face({lo, Z, X, n, n});
    add_face({lo + Y, X, Z, n, n});
    add_face({lo, Y, Z, n, n});
    add_face({lo + X, Z, Y, n, n});
  }

  // Makes the front and enters every face, as the layer mesher does before growth.
  void activate() {
    dom->bounds.quanta = dpoint3{1e-9 * size_, 1e-9 * size_, 1e-9 * size_};
    front = std::make_unique<nodefront3>(problem.get(), target.get(), dom.get(), 1e36, 4.0);
    front->feature_nodes.resize(1);
    front->feature_sizes.resize(1);
    for (size_t k = 0; k < faces.size(); ++k) front->activate_face(*faces[k], 0, static_cast<int>(k) + 1, false);
    front->bifurcate(false);
    front->front_mesh->resolve_nabors2();
  }

  // Grows the front as region 1 of layer 1; then, as the layer mesher does, puts every
  // spacing node the front did not reach into the tetrahedron that holds it.
  bool grow(bool queues = true) {
    activate();
    front->use_queues = queues;
    const bool grown = front->growfront3("", 1, 1);
    lvector& left = dom->spacing_nodes;
    for (int k = 1; k <= left.length(); ++k) {
      const int x = left[k];
      for (int c = 1; c <= target->NCELLS; ++c) {
        if (!target->cell_in_use(c)) continue;
        const dpoint3 P = target->POS[x];
        if (intet_points(target->POS[target->NODIX(c, 1)], target->POS[target->NODIX(c, 2)],
                         target->POS[target->NODIX(c, 3)], target->POS[target->NODIX(c, 4)], P) <= 0) {
          target->split_tet_at_node(c, x);
          break;
        }
      }
    }
    left.resize(0);
    return grown;
  }

  // The front node at a place, 0 when none.
  int front_node_at(const dpoint3& p) const {
    const compmesh& f = *front->front_mesh;
    for (int n = 1; n <= f.NODES; ++n)
      if (f.node_in_use(n) && distance(f.POS[n], p) < 1e-12 * (1 + size_)) return n;
    return 0;
  }

  // The target node at a bounding position; -1 when there are two.
  int target_at(const dpoint3& p) const {
    int found = 0;
    for (int n = 1; n <= target->NODES; ++n)
      if (target->node_in_use(n) && distance(target->POS[n], p) < 1e-12) found = found == 0 ? n : -1;
    return found;
  }

  std::unique_ptr<pderec> problem;
  std::unique_ptr<::domain> dom;
  std::unique_ptr<quiet_mesh> target;
  std::vector<std::unique_ptr<quiet_mesh>> faces;
  std::unique_ptr<nodefront3> front;

 private:
  int joint_of(const dpoint3& p) {
    auto key = std::make_tuple(std::llround(p.x * 1e9), std::llround(p.y * 1e9), std::llround(p.z * 1e9));
    auto it = joints_.find(key);
    if (it != joints_.end()) return it->second;
    const int id = static_cast<int>(joints_.size()) + 1;
    joints_[key] = id;
    return id;
  }
  int edge_of(int a, int b) {
    auto key = std::make_pair(std::min(a, b), std::max(a, b));
    auto it = edges_.find(key);
    if (it != edges_.end()) return it->second;
    const int id = static_cast<int>(edges_.size()) + 1;
    edges_[key] = id;
    return id;
  }

  double size_;
  std::map<std::tuple<long long, long long, long long>, int> joints_;
  std::map<std::pair<int, int>, int> edges_;
};

// Quality of the live tetrahedra: the smallest dihedral angle in degrees and the
// quartiles of the radius ratio 3 r / R (1 for the regular tetrahedron).
struct quality {
  double worst_dihedral = 180;
  double ratio[5] = {0, 0, 0, 0, 0};
};

inline quality measure(const coremesh& t) {
  quality q;
  std::vector<double> ratios;
  for (int c = 1; c <= t.NCELLS; ++c) {
    if (!t.cell_in_use(c)) continue;
    dpoint3 p[4];
    for (int k = 0; k < 4; ++k) p[k] = t.POS[t.NODIX(c, k + 1)];
    // Face normals (outward up to sign) and areas.
    dpoint3 n[4];
    double area = 0;
    for (int f = 0; f < 4; ++f) {
      const dpoint3 &a = p[(f + 1) % 4], &b = p[(f + 2) % 4], &d = p[(f + 3) % 4];
      n[f] = cross(b - a, d - a);
      double len = n[f].magnitude();
      area += 0.5 * len;
      if (dot(n[f], p[f] - a) > 0) n[f] = -n[f];
      n[f] = n[f] / len;
    }
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) {
        double angle = 180 - std::acos(std::max(-1.0, std::min(1.0, dot(n[i], n[j])))) * 57.29577951308232;
        q.worst_dihedral = std::min(q.worst_dihedral, angle);
      }
    const double v = std::fabs(::tet_volume(p[0], p[1], p[2], p[3]));
    const double r = 3 * v / area;
    // Circumradius from the Cayley-Menger form: |a|^2 (b x c) + |b|^2 (c x a) + |c|^2 (a x b) over 12 V.
    const dpoint3 a = p[1] - p[0], b = p[2] - p[0], d = p[3] - p[0];
    const dpoint3 num = dot(a, a) * cross(b, d) + dot(b, b) * cross(d, a) + dot(d, d) * cross(a, b);
    const double R = num.magnitude() / (12 * v);
    ratios.push_back(3 * r / R);
  }
  std::sort(ratios.begin(), ratios.end());
  if (!ratios.empty())
    for (int k = 0; k <= 4; ++k) q.ratio[k] = ratios[static_cast<size_t>(k * (ratios.size() - 1) / 4)];
  return q;
}

}  // namespace front3
