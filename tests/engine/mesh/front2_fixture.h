// Test fixture of the 2-D front: a problem record, a target mesh and a front without a
// domain, with loops of boundary nodes entered by hand and checks of the mesh made.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/expr/basisinfo.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/node_hash.h"
#include "engine/mesh/nodefront2.h"
#include "engine/record/pderec.h"
#include "support/problem_stand_ins.h"
#include "support/recording_frontend.h"
#include "support/tree_build.h"

// A vector expression of three component trees.
inline tree* vector_tree(tree* x, tree* y, tree* z) {
  tree* v = new tree(vector, 0);
  v->arity = 3;
  v->child1 = x;
  v->child2 = y;
  v->child3 = z;
  return v;
}

class Front2 : public testing::Test {
 protected:
  Front2()
      : rec(std::make_unique<pderec>(&owner, bstring("front"), bstring("."), 1, false)),
        target(std::make_unique<compmesh>(*rec, tri3, true, true)),
        front(std::make_unique<nodefront2>(rec.get(), target.get(), nullptr, 1.0, 4.0)) {}

  // A target node at (x, y) with its size.
  int node(double x, double y, double size = 1.0) {
    int n = target->new_node(dpoint3{x, y, 0}, 0);
    target->NODEKIND[n] = edge_node;
    target->SCALE[n] = size;
    return n;
  }
  // Enters the closed loop of target nodes, in the order given.
  void loop(std::initializer_list<int> nodes) {
    std::vector<int> v(nodes);
    for (size_t i = 0; i < v.size(); ++i) front->activate(v[i], v[(i + 1) % v.size()], found, 0);
  }
  // Target nodes along the sides of the box, `per_side` segments a side, counter-clockwise.
  std::vector<int> box(double x0, double y0, double x1, double y1, int per_side, double size) {
    std::vector<int> v;
    auto side = [&](double ax, double ay, double bx, double by) {
      for (int k = 0; k < per_side; ++k) {
        double t = static_cast<double>(k) / per_side;
        v.push_back(node(ax + t * (bx - ax), ay + t * (by - ay), size));
      }
    };
    side(x0, y0, x1, y0);
    side(x1, y0, x1, y1);
    side(x1, y1, x0, y1);
    side(x0, y1, x0, y0);
    for (size_t i = 0; i < v.size(); ++i) front->activate(v[i], v[(i + 1) % v.size()], found, 0);
    return v;
  }
  // Pairs the segments at every node and links them, as a region's entry does.
  void enter() {
    ASSERT_TRUE(front->bifurcate());
    front->front_mesh->resolve_nabors1();
  }
  // The live front node that stands for target node g (the first, 0 when none).
  int fnode(int g) const {
    const compmesh& f = *front->front_mesh;
    for (int i = 1; i <= f.NODES; ++i)
      if (f.node_in_use(i) && front->mesh_node[i] == g) return i;
    return 0;
  }
  int live_front_nodes() const {
    int n = 0;
    for (int i = 1; i <= front->front_mesh->NODES; ++i) n += front->front_mesh->node_in_use(i);
    return n;
  }
  int live_front_segments() const {
    int n = 0;
    for (int i = 1; i <= front->front_mesh->NCELLS; ++i) n += front->front_mesh->cell_in_use(i);
    return n;
  }
  double tri_area(int c) const {
    const dpoint3 &a = target->POS[target->NODIX(c, 1)], &b = target->POS[target->NODIX(c, 2)],
                  &d = target->POS[target->NODIX(c, 3)];
    return 0.5 * cross(b - a, d - a).z;
  }
  bool has_tri_with(int a, int b) const {
    for (int c = 1; c <= target->NCELLS; ++c) {
      int hits = 0;
      for (int k = 1; k <= 3; ++k) hits += target->NODIX(c, k) == a || target->NODIX(c, k) == b;
      if (hits == 2) return true;
    }
    return false;
  }
  // Every triangle counter-clockwise, their areas summing to `area`, every inner side
  // shared by exactly two of them.
  void expect_sound_mesh(double area) const {
    double sum = 0;
    std::vector<std::pair<int, int>> sides;
    for (int c = 1; c <= target->NCELLS; ++c) {
      if (!target->cell_in_use(c)) continue;
      double a = tri_area(c);
      EXPECT_GT(a, 0) << "cell " << c;
      sum += a;
      for (int k = 1; k <= 3; ++k) {
        int p = target->NODIX(c, k), q = target->NODIX(c, k % 3 + 1);
        sides.emplace_back(std::min(p, q), std::max(p, q));
      }
    }
    EXPECT_NEAR(sum, area, 1e-9 * area);
    std::sort(sides.begin(), sides.end());
    for (size_t i = 0; i < sides.size();) {
      size_t j = i;
      while (j < sides.size() && sides[j] == sides[i]) ++j;
      EXPECT_LE(j - i, 2u) << "side " << sides[i].first << "-" << sides[i].second;
      bool boundary = target->NODEKIND[sides[i].first] != interior_node &&
                      target->NODEKIND[sides[i].second] != interior_node;
      if (!boundary) {
        EXPECT_EQ(j - i, 2u) << "side " << sides[i].first << "-" << sides[i].second;
      }
      i = j;
    }
  }

  test_owner owner;
  RecordingFrontend frontend;
  std::unique_ptr<pderec> rec;
  std::unique_ptr<compmesh> target;
  std::unique_ptr<nodefront2> front;
  // The front mesh's nodes by position, as a region's entry finds its segment ends.
  node_hash found = [] {
    node_hash h;
    h.reset(1e-9);
    return h;
  }();
};
