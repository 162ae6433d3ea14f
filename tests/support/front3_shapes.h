// Shapes for the 3-D front: bounding faces as structured tri3 face meshes whose corner,
// side and inner nodes carry joint, edge and face kinds, fed to a front the way the
// layer mesher does; and the quality figures of the tetrahedra it makes.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/domain/domain.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/nodefront3.h"
#include "engine/record/pderec.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/tet_quality.h"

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
    face_ = index;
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
    face_ = static_cast<int>(faces.size()) + 1;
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

  // A face of any triangulation, each triangle turned so that its normal points toward
  // `inside`. kind_of tells a point's kind (joint, edge or face node) and, for an edge
  // node, the places of the two joints its edge runs between.
  using kind_rule = std::function<int(const dpoint3& p, dpoint3& a, dpoint3& b)>;
  void add_mesh(const std::vector<dpoint3>& points, const std::vector<std::array<int, 3>>& triangles,
                const dpoint3& inside, const kind_rule& kind_of) {
    auto m = std::make_unique<quiet_mesh>(*problem, tri3);
    m->coord_dim = 3;
    const int index = static_cast<int>(faces.size()) + 1;
    face_ = index;
    std::vector<int> id(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      const dpoint3& p = points[i];
      dpoint3 a, b;
      const int kind = kind_of(p, a, b);
      const int kindex = kind == joint_node ? joint_of(p) : kind == edge_node ? edge_of(joint_of(a), joint_of(b)) : index;
      id[i] = m->new_node(p, kindex);
      m->NODEKIND[id[i]] = static_cast<uint8_t>(kind);
      m->SCALE[id[i]] = size_;
    }
    for (const std::array<int, 3>& t : triangles) {
      const dpoint3 &A = points[t[0]], &B = points[t[1]], &C = points[t[2]];
      const bool inward = dot(cross(B - A, C - A), inside - (A + B + C) / 3) > 0;
      m->new_tri(id[t[0]], id[inward ? t[1] : t[2]], id[inward ? t[2] : t[1]], 1);
    }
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

  // One face entered into a front: its number among the faces, and whether its
  // triangles are entered the other way round.
  struct entered {
    int face;
    bool reversed;
  };

  // Runs on the front with its faces entered, before their sheets are matched.
  std::function<void(nodefront3&)> before_bifurcate;

  // Makes the front and enters every face, as the layer mesher does before growth.
  void activate(bool vaporize = false) {
    std::vector<entered> all;
    for (size_t k = 0; k < faces.size(); ++k) all.push_back({static_cast<int>(k) + 1, false});
    activate(all, vaporize);
  }

  // Makes a new front (the last one goes) and enters the listed faces; the region's two
  // surfaces are the faces numbered surface1 and surface2 (0: none).
  void activate(const std::vector<entered>& list, bool vaporize = false, int surface1 = 0, int surface2 = 0) {
    dom->bounds.quanta = dpoint3{1e-9 * size_, 1e-9 * size_, 1e-9 * size_};
    sync_domain();
    front.reset();
    front = std::make_unique<nodefront3>(problem.get(), target.get(), dom.get(), 1e36, 4.0);
    front->surface_face1 = surface1;
    front->surface_face2 = surface2;
    front->feature_nodes.resize(1);
    front->feature_sizes.resize(1);
    for (const entered& e : list) front->activate_face(*faces[e.face - 1], 0, e.face, e.reversed);
    if (before_bifurcate) before_bifurcate(*front);
    front->bifurcate(vaporize);
    front->front_mesh->resolve_nabors2();
  }

  // Grows the front as region 1 of layer 1; then, as the layer mesher does, puts every
  // spacing node the front did not reach into the tetrahedron that holds it.
  bool grow(bool queues = true) {
    activate();
    front->use_queues = queues;
    const bool grown = front->growfront3("", 1, 1);
    take_in_spacing_nodes();
    return grown;
  }

  // Grows a front of the listed faces as the given region and layer.
  bool grow_layer(const std::vector<entered>& list, int region, int layer) {
    activate(list);
    const bool grown = front->growfront3("", region, layer);
    take_in_spacing_nodes();
    return grown;
  }

  void take_in_spacing_nodes() {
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
  // Joints and edges are numbered by position; each notes the faces it lies on, so
  // that the domain tells which nodes share a face.
  int joint_of(const dpoint3& p) {
    auto key = std::make_tuple(std::llround(p.x * 1e9), std::llround(p.y * 1e9), std::llround(p.z * 1e9));
    auto it = joints_.find(key);
    int id;
    if (it != joints_.end()) {
      id = it->second;
    } else {
      id = static_cast<int>(joints_.size()) + 1;
      joints_[key] = id;
      joint_at_.push_back(p);
      joint_faces_.emplace_back();
    }
    if (face_ > 0) joint_faces_[id - 1].push_back(face_);
    return id;
  }
  int edge_of(int a, int b) {
    auto key = std::make_pair(std::min(a, b), std::max(a, b));
    auto it = edges_.find(key);
    int id;
    if (it != edges_.end()) {
      id = it->second;
    } else {
      id = static_cast<int>(edges_.size()) + 1;
      edges_[key] = id;
      edge_ends_.push_back(key);
      edge_faces_.emplace_back();
    }
    if (face_ > 0) edge_faces_[id - 1].push_back(face_);
    return id;
  }

  // The domain's faces, joints and edges, with the faces each joint and edge lies on.
  void sync_domain() {
    while (dom->faces.used < static_cast<int>(faces.size())) dom->faces.new_face(surface_face);
    while (dom->joints.used < static_cast<int>(joint_at_.size())) dom->joints.new_joint(joint_at_[dom->joints.used]);
    while (dom->edges.used < static_cast<int>(edge_ends_.size())) {
      const auto& ends = edge_ends_[dom->edges.used];
      dom->edges.new_edge(ends.first, ends.second);
    }
    for (size_t j = 0; j < joint_faces_.size(); ++j)
      for (int f : joint_faces_[j]) dom->joints(static_cast<int>(j) + 1).faces.push_unique(f);
    for (size_t e = 0; e < edge_faces_.size(); ++e)
      for (int f : edge_faces_[e]) dom->edges(static_cast<int>(e) + 1).faces.push_unique(f);
  }

  int face_ = 0;
  std::vector<dpoint3> joint_at_;
  std::vector<std::vector<int>> joint_faces_;
  std::vector<std::pair<int, int>> edge_ends_;
  std::vector<std::vector<int>> edge_faces_;

  double size_;
  std::map<std::tuple<long long, long long, long long>, int> joints_;
  std::map<std::pair<int, int>, int> edges_;
};

// A triangulated polygon of `outer` corners on the unit circle in the plane z = 0:
// rings at radii k / rings, ring k with about outer k / rings corners, each strip
// between two rings cut by walking both rings around in step.
inline void disk(int rings, int outer, std::vector<dpoint3>& points, std::vector<std::array<int, 3>>& triangles) {
  points.assign(1, dpoint3{0, 0, 0});
  triangles.clear();
  std::vector<int> first{0}, count{1};
  for (int k = 1; k <= rings; ++k) {
    const int n = k == rings ? outer : std::max(3, static_cast<int>(std::lround(double(outer) * k / rings)));
    first.push_back(static_cast<int>(points.size()));
    count.push_back(n);
    const double r = double(k) / rings;
    for (int i = 0; i < n; ++i) {
      const double t = 2 * 3.141592653589793 * i / n;
      points.push_back(dpoint3{r * std::cos(t), r * std::sin(t), 0});
    }
  }
  for (int k = 1; k <= rings; ++k) {
    const int na = count[k - 1], nb = count[k];
    auto A = [&](int i) { return first[k - 1] + i % na; };
    auto B = [&](int i) { return first[k] + i % nb; };
    if (na == 1) {
      for (int i = 0; i < nb; ++i) triangles.push_back({A(0), B(i), B(i + 1)});
      continue;
    }
    int ia = 0, ib = 0;
    while (ia < na || ib < nb) {
      const double ta = double(ia + 1) / na, tb = double(ib + 1) / nb;
      if (ib == nb || (ia < na && ta < tb)) {
        triangles.push_back({A(ia), A(ia + 1), B(ib)});
        ++ia;
      } else {
        triangles.push_back({A(ia), B(ib), B(ib + 1)});
        ++ib;
      }
    }
  }
}

// The volume the faces' triangles enclose, their normals pointing inward.
inline double enclosed_volume(const shape& s) {
  double v = 0;
  for (const auto& m : s.faces)
    for (int c = 1; c <= m->NCELLS; ++c) {
      const dpoint3 &a = m->POS[m->NODIX(c, 1)], &b = m->POS[m->NODIX(c, 2)], &d = m->POS[m->NODIX(c, 3)];
      v -= dot(a, cross(b, d)) / 6;
    }
  return v;
}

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
    double area = 0;
    for (int f = 0; f < 4; ++f)
      area += 0.5 * cross(p[(f + 2) % 4] - p[(f + 1) % 4], p[(f + 3) % 4] - p[(f + 1) % 4]).magnitude();
    q.worst_dihedral = std::min(q.worst_dihedral, tetq::smallest_dihedral(p));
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
